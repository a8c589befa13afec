/*
 * Puts the sensor, cooling and frame rate pages on screen, one small view for each page object.
 * The views share one shape: Controls returns a fixed table, commands and slider moves are matched
 * by id and passed to the page, and Show writes the page's state back to the controls. Camera
 * events go to the page by OnEvent. The cooling and status views also start a timer for figures
 * that change by themselves. The functions at the end are the way in from outside, as the classes
 * are local.
 */
#include "pages/windows/sensor_views.h"

#include <commctrl.h>

#include <algorithm>

#include "pages/cooling_pages.h"
#include "pages/frame_rate_pages.h"
#include "pages/misc_pages.h"
#include "pages/windows/controls.h"

namespace orvex::pages {
namespace {

/// The timer of the pages that refresh their figures once a second.
constexpr UINT_PTR kSecondTimer = 1;
/// The notification that Enter in the cooler's target box sends.
constexpr int kTargetEntered = 0x8003;

// Copies a table of fixed size into the vector that Controls must return, whatever the number of
// its entries.
template <size_t N>
std::vector<ControlSpec> Table(const std::array<ControlSpec, N>& table) {
  return {table.begin(), table.end()};
}

// Gives CB_ERR, which is -1, when nothing is selected.
int Selected(HWND page, int id) { return static_cast<int>(SendDlgItemMessageW(page, id, CB_GETCURSEL, 0, 0)); }

// Serves three kinds of page with two kinds of input: the list page has a combo box, the other
// kinds have radio buttons. The kind is asked for wherever the two differ, so a command never
// reaches the wrong control type.
class PixelFormatView final : public PageView {
 public:
  PixelFormatView(SensorPort& port, PixelFormatPageKind kind) : page_(port, kind) {}

  std::vector<ControlSpec> Controls() const override {
    switch (page_.Kind()) {
      case PixelFormatPageKind::BitDepth: return Table(kBitDepthControls);
      case PixelFormatPageKind::ThreeWay: return Table(kThreeWayControls);
      default: return Table(kFormatListControls);
    }
  }
  void OnEvent(int code) override { page_.OnEvent(code); }
  bool OnCommand(HWND page, int id, int notification) override {
    if (page_.Kind() == PixelFormatPageKind::List) {
      if (id != kIdFormatList || notification != CBN_SELCHANGE) return false;
      page_.Select(Selected(page, id));
      return true;
    }
    if (notification != BN_CLICKED) return false;
    // The position in kRadioIds is the number that the page knows the button by, so the order of
    // that array must match the page's radios.
    for (size_t radio = 0; radio < kRadioIds.size(); ++radio)
      if (kRadioIds[radio] == id) {
        page_.Click(radio);
        return true;
      }
    return false;
  }
  void Show(HWND page) override {
    if (page_.Kind() == PixelFormatPageKind::List) {
      FillList(page, kIdFormatList, page_.Formats());
      return;
    }
    // Keeps the texts last written, so that a button is given its text and drawn again only when
    // the text changed. The page may have no more radios than the three ids.
    shown_.resize(page_.Radios().size());
    for (size_t radio = 0; radio < page_.Radios().size(); ++radio) {
      if (shown_[radio] != page_.Radios()[radio]) {
        shown_[radio] = page_.Radios()[radio];
        SetText(page, kRadioIds[radio], shown_[radio]);
        // A button that takes a new text draws it whole again, its background included.
        InvalidateRect(GetDlgItem(page, kRadioIds[radio]), nullptr, TRUE);
      }
      Check(page, kRadioIds[radio], static_cast<int>(radio) == page_.Checked());
      Enable(page, kRadioIds[radio], page_.Enabled());
    }
  }

 private:
  static constexpr std::array kRadioIds{kIdEightBits, kIdDeepBits, kIdHdrBits};
  PixelFormatPage page_;
  std::vector<std::string> shown_;
};

// Shows the cooler's switch, target, fan and power. The target can reach the page in two ways, by
// Enter in its box or by Apply, and both go through EnterTarget, which may refuse the text.
class CoolView final : public PageView {
 public:
  explicit CoolView(SensorPort& port) : page_(port) {}

  std::vector<ControlSpec> Controls() const override { return Table(kCoolPageControls); }
  void Created(HWND page) override {
    // Apply is given no window, so the page's window is kept for it here.
    window_ = page;
    // Enter in the target box comes back to OnCommand as the notification kTargetEntered, which
    // the member enter_ was made with.
    NotifyOnEnter(GetDlgItem(page, kIdCoolerTarget), enter_);
    SetTimer(page, kSecondTimer, 1000, nullptr);
  }
  // A front end that applies its pages writes the typed target then, as Enter does.
  int Apply() override {
    // Before the page was created there is nothing typed to write, and that counts as success. A
    // refused target puts the user back in the box and returns a failure code.
    if (!window_ || page_.EnterTarget(EditText(window_, kIdCoolerTarget))) return 0;
    SetFocus(GetDlgItem(window_, kIdCoolerTarget));
    return static_cast<int>(E_UNEXPECTED);
  }
  void OnEvent(int code) override { page_.OnEvent(code); }
  bool OnCommand(HWND page, int id, int notification) override {
    // Switch gets true for the On button and false for Off, so one branch serves both.
    if ((id == kIdCoolerOn || id == kIdCoolerOff) && notification == BN_CLICKED) {
      page_.Switch(id == kIdCoolerOn);
    } else if (id == kIdCoolerTarget && notification == kTargetEntered) {
      // The box keeps what was typed until the values are read again.
      if (!page_.EnterTarget(EditText(page, kIdCoolerTarget))) SetFocus(GetDlgItem(page, kIdCoolerTarget));
    } else {
      return false;
    }
    return true;
  }
  void OnSlider(int id, int position) override {
    if (id == kIdFan) page_.MoveFan(position);
  }
  void OnTimer() override { page_.Tick(); }
  void Show(HWND page) override {
    // Checked is 0 for on and 1 for off; another value leaves both buttons clear.
    Check(page, kIdCoolerOn, page_.Checked() == 0);
    Check(page, kIdCoolerOff, page_.Checked() == 1);
    Enable(page, kIdCoolerOn, page_.RadiosEnabled());
    Enable(page, kIdCoolerOff, page_.RadiosEnabled());
    Enable(page, kIdCoolerTarget, page_.TargetEnabled());
    // Compared with the text last written, not with the box. While the page's target stays the
    // same, repeated calls leave the box alone and do not wipe out what is being typed.
    if (shownTarget_ != page_.TargetText()) {
      shownTarget_ = page_.TargetText();
      SetText(page, kIdCoolerTarget, shownTarget_);
    }
    SetSlider(page, kIdFan, page_.Fan());
    SetText(page, kIdLine2, page_.PowerText());
  }

 private:
  CoolPage page_;
  HWND window_ = nullptr;
  // Belongs to the view, since the hook on the target box is set up with it in Created.
  EnterSubclass enter_{kTargetEntered};
  std::string shownTarget_;
};

// Holds a single slider, so clicks and selections are left unhandled and only the slider's own id
// moves the heater.
class HeatView final : public PageView {
 public:
  explicit HeatView(SensorPort& port) : page_(port) {}

  std::vector<ControlSpec> Controls() const override { return Table(kHeatPageControls); }
  void OnEvent(int code) override { page_.OnEvent(code); }
  bool OnCommand(HWND, int, int) override { return false; }
  void OnSlider(int id, int position) override {
    if (id == kIdHeater) page_.Move(position);
  }
  void Show(HWND page) override { SetSlider(page, kIdHeater, page_.Heater()); }

 private:
  HeatPage page_;
};

// Only displays: it takes no commands, and its lines change by camera events and by the timer's
// ticks.
class StatusView final : public PageView {
 public:
  explicit StatusView(SensorPort& port) : page_(port) {}

  std::vector<ControlSpec> Controls() const override { return Table(kStatusPageControls); }
  // Fires every 1000 milliseconds and ends with the window it was set on.
  void Created(HWND page) override { SetTimer(page, kSecondTimer, 1000, nullptr); }
  void OnEvent(int code) override { page_.OnEvent(code); }
  bool OnCommand(HWND, int, int) override { return false; }
  void OnTimer() override { page_.Tick(); }
  void Show(HWND page) override {
    constexpr std::array kLines{kIdLine1, kIdLine2, kIdLine3};
    // Each line goes to the control at the same position in kLines, so the page must supply at
    // least three.
    for (size_t line = 0; line < kLines.size(); ++line) SetText(page, kLines[line], page_.Lines()[line]);
  }

 private:
  StatusPage page_;
};

// Like the heater's view, one slider in both directions: Move takes the user's position and Slider
// gives the one to show.
class SpeedView final : public PageView {
 public:
  explicit SpeedView(SensorPort& port) : page_(port) {}

  std::vector<ControlSpec> Controls() const override { return Table(kSpeedPageControls); }
  void OnEvent(int code) override { page_.OnEvent(code); }
  bool OnCommand(HWND, int, int) override { return false; }
  void OnSlider(int id, int position) override {
    if (id == kIdSpeed) page_.Move(position);
  }
  void Show(HWND page) override { SetSlider(page, kIdSpeed, page_.Slider()); }

 private:
  SpeedPage page_;
};

class PreciseView final : public PageView {
 public:
  explicit PreciseView(SensorPort& port) : page_(port) {}

  std::vector<ControlSpec> Controls() const override { return Table(kPrecisePageControls); }
  void OnEvent(int code) override { page_.OnEvent(code); }
  bool OnCommand(HWND, int, int) override { return false; }
  // The ids differ, so at most one of the two calls is made for a move.
  void OnSlider(int id, int position) override {
    if (id == kIdBandwidth) page_.MoveBandwidth(position);
    if (id == kIdPreciseRate) page_.MoveRate(position);
  }
  // Writes the sliders together with their texts, so a change of one that affects the other's
  // value or range is seen at once.
  void Show(HWND page) override {
    SetSlider(page, kIdBandwidth, page_.Bandwidth());
    SetSlider(page, kIdPreciseRate, page_.Rate());
    SetText(page, kIdBandwidthText, page_.BandwidthText());
    SetText(page, kIdRateText, page_.RateText());
    SetText(page, kIdRateRange, page_.RangeText());
  }

 private:
  PrecisePage page_;
};

// One slider with its value and maximum as text, and two buttons that act at once. The buttons are
// enabled together, by the same state of the page.
class CdsView final : public PageView {
 public:
  explicit CdsView(SensorPort& port) : page_(port) {}

  std::vector<ControlSpec> Controls() const override { return Table(kCdsPageControls); }
  void OnEvent(int code) override { page_.OnEvent(code); }
  bool OnCommand(HWND, int id, int notification) override {
    // Other notifications stop here, so the ids below are compared for clicks only.
    if (notification != BN_CLICKED) return false;
    if (id == kIdCdsDisable)
      page_.Disable();
    else if (id == kIdCdsDefaults)
      page_.Defaults();
    else
      return false;
    return true;
  }
  void OnSlider(int id, int position) override {
    if (id == kIdCds) page_.Move(position);
  }
  void Show(HWND page) override {
    SetSlider(page, kIdCds, page_.Slider());
    SetText(page, kIdCdsValue, page_.ValueText());
    SetText(page, kIdCdsMax, page_.MaxText());
    Enable(page, kIdCdsDisable, page_.Enabled());
    Enable(page, kIdCdsDefaults, page_.Enabled());
  }

 private:
  CdsPage page_;
};

// Gathers check boxes and drop-down lists. The boxes run through the table kBoxes in both
// directions, while each list has its own call on the page.
class MiscView final : public PageView {
 public:
  explicit MiscView(SensorPort& port) : page_(port) {}

  std::vector<ControlSpec> Controls() const override { return Table(kMiscPageControls); }
  void OnEvent(int code) override { page_.OnEvent(code); }
  bool OnCommand(HWND page, int id, int notification) override {
    // Splits the boxes from the lists by notification; a click on an id outside the table is left
    // to others.
    if (notification == BN_CLICKED) {
      for (const auto& [boxId, box] : kBoxes)
        if (boxId == id) {
          // The state is read from the control and passed on as it is, so the page gets the wanted
          // value and not a toggle.
          page_.Check(box, IsDlgButtonChecked(page, id) == BST_CHECKED);
          return true;
        }
      return false;
    }
    if (notification != CBN_SELCHANGE) return false;
    // Read before the id is known to be one of the lists; for other ids the value is dropped by
    // the default case.
    const int item = Selected(page, id);
    switch (id) {
      case kIdDemosaic: page_.SelectDemosaic(item); return true;
      case kIdToneMapping: page_.SelectToneMapping(item); return true;
      case kIdShutterMode: page_.SelectShutter(item); return true;
      case kIdReadoutMode: page_.SelectReadout(item); return true;
      default: return false;
    }
  }
  void Show(HWND page) override {
    // The same pairs that OnCommand searches, so a box in the table is both shown and obeyed.
    for (const auto& [id, box] : kBoxes) {
      Check(page, id, page_.State(box).checked);
      Enable(page, id, page_.State(box).enabled);
    }
    FillList(page, kIdDemosaic, page_.Demosaic());
    FillList(page, kIdToneMapping, page_.ToneMapping());
    FillList(page, kIdShutterMode, page_.Shutter());
    FillList(page, kIdReadoutMode, page_.Readout());
  }

 private:
  // Ties each control id to the page's own name for the box. A further check box needs a pair here
  // and a larger array size, besides its entry in the control table.
  static constexpr std::array<std::pair<int, MiscPage::Box>, 4> kBoxes{{{kIdLowNoise, MiscPage::Box::LowNoise},
                                                                        {kIdLowPower, MiscPage::Box::LowPower},
                                                                        {kIdNegative, MiscPage::Box::Negative},
                                                                        {kIdAntiShutter, MiscPage::Box::AntiShutter}}};
  MiscPage page_;
};

}  // namespace

// The kind is fixed for the life of the view and decides which control table it returns.
std::unique_ptr<PageView> MakePixelFormatView(SensorPort& port, PixelFormatPageKind kind) {
  return std::make_unique<PixelFormatView>(port, kind);
}
std::unique_ptr<PageView> MakeCoolView(SensorPort& port) { return std::make_unique<CoolView>(port); }
std::unique_ptr<PageView> MakeHeatView(SensorPort& port) { return std::make_unique<HeatView>(port); }
std::unique_ptr<PageView> MakeStatusView(SensorPort& port) { return std::make_unique<StatusView>(port); }
std::unique_ptr<PageView> MakeSpeedView(SensorPort& port) { return std::make_unique<SpeedView>(port); }
std::unique_ptr<PageView> MakePreciseView(SensorPort& port) { return std::make_unique<PreciseView>(port); }
std::unique_ptr<PageView> MakeCdsView(SensorPort& port) { return std::make_unique<CdsView>(port); }
std::unique_ptr<PageView> MakeMiscView(SensorPort& port) { return std::make_unique<MiscView>(port); }

}  // namespace orvex::pages
