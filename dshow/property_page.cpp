/*
 * Builds the filter's COM property pages from a table that pairs a class id and a title with a
 * function making the page's presenters; a single host class serves the entries. OfferPages turns
 * page names into class ids, and NewPropertyPage makes the host for one entry. SetObjects connects
 * the camera, Activate creates the dialog and its presenters, and Deactivate must come before the
 * camera is let go. News from the camera arrives as window messages, which one page receives and
 * posts through its frame, and the hosts hand them to their presenters as event codes.
 */
#include "dshow/property_page.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

#include "dshow/advanced.h"
#include "dshow/camera_face.h"
#include "dshow/com_object.h"
#include "dshow/filter.h"
#include "include/orvex/constants.h"
#include "include/orvex/options.h"
#include "pages/camera_page.h"
#include "pages/global_page.h"
#include "pages/misc_pages.h"
#include "pages/windows/controls.h"
#include "pages/windows/resolution_window.h"
#include "pages/windows/roi_window.h"
#include "pages/windows/sensor_views.h"

namespace orvex::dshow {
namespace {

// Setting bit 0x20 turns an upper-case letter into its lower-case form, so 'F' and 'f' both give
// 15. The character must be a hexadecimal digit, as nothing here checks it.
constexpr int kHexDigit(char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }

/// A class id from its registry text, "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
constexpr CLSID ClassId(const char (&text)[39]) {
  // Reads a run of digits from a fixed position, where 0 is the opening brace; the positions used
  // below step over the dashes. The array size in the parameter, 38 characters and the terminator,
  // keeps a text of another length from compiling.
  const auto hex = [&text](int from, int digits) {
    unsigned long long value = 0;
    for (int i = 0; i < digits; ++i) value = value << 4 | static_cast<unsigned>(kHexDigit(text[from + i]));
    return value;
  };
  CLSID id{static_cast<unsigned long>(hex(1, 8)),
           static_cast<unsigned short>(hex(10, 4)),
           static_cast<unsigned short>(hex(15, 4)),
           {}};
  // Positions of the last eight bytes: 20 and 22 are the fourth group, the dash at 24 is skipped,
  // and 25 to 35 are the last group.
  constexpr int kBytes[8] = {20, 22, 25, 27, 29, 31, 33, 35};
  for (int i = 0; i < 8; ++i) id.Data4[i] = static_cast<unsigned char>(hex(kBytes[i], 2));
  return id;
}

using Views = std::vector<std::unique_ptr<pages::PageView>>;

// Calls the makers at once, in the order of the arguments, which is also the order in which
// Activate places the presenters. The vector is filled by push_back because an initializer list
// would have to copy the unique pointers.
template <typename... Makers>
Views Make(Makers&&... makers) {
  Views views;
  (views.push_back(makers()), ...);
  return views;
}

/// The filter-wide check box of the global page; it takes effect when a camera is opened next.
class GlobalView final : public pages::PageView, private pages::GlobalPort {
 public:
  GlobalView() : page_(*this) {}

  std::vector<pages::ControlSpec> Controls() const override {
    return {{pages::kIdWhiteBalanceRgb, pages::ControlKind::CheckBox,
             "White balance RGB mode (Take effect after reopening the camera)", 4, 3, 172, 20}};
  }
  // The box mirrors a stored setting, not a value of the open camera, so camera events change
  // nothing here.
  void OnEvent(int) override {}
  bool OnCommand(HWND page, int id, int notification) override {
    if (id != pages::kIdWhiteBalanceRgb || notification != BN_CLICKED) return false;
    page_.CheckWhiteBalanceRgb(IsDlgButtonChecked(page, id) == BST_CHECKED);
    return true;
  }
  void Show(HWND page) override {
    CheckDlgButton(page, pages::kIdWhiteBalanceRgb, page_.WhiteBalanceRgb() ? BST_CHECKED : BST_UNCHECKED);
  }

 private:
  // This page needs only the stored booleans of its port; the other members give fixed answers or
  // drop what they are given.
  bool SwapRedBlue() const override { return false; }
  void SetSwapRedBlue(bool) override {}
  std::wstring HostName() const override { return {}; }
  bool ReadBool(const std::wstring& name, bool fallback) const override { return store_.ReadBool(name, fallback); }
  void WriteBool(const std::wstring& name, bool value) override { store_.WriteBool(name, value); }

  // Must stay above page_: members are built in the order of declaration, so the store exists
  // before the page that reads and writes through this object.
  pages::SettingsStore store_{L"dshow"};
  pages::GlobalPage page_;
};

/// The low-noise check box of the miscellaneous pages; a camera that cannot read the mode shows none. The mono
/// family's pages also hold the high full-well box, hidden, and keep its check with the camera's.
class LowNoiseView final : public pages::PageView {
 public:
  LowNoiseView(pages::SettingPort& port, bool fullWell) : port_(port), fullWell_(fullWell) {}

  std::vector<pages::ControlSpec> Controls() const override {
    std::vector<pages::ControlSpec> controls{{kIdLowNoise, pages::ControlKind::CheckBox,
                                              "Low Noise (Higher signal noise ratio, lower frame rate)", 4, 3, 172,
                                              20}};
    if (fullWell_)
      controls.push_back({kIdFullWell, pages::ControlKind::CheckBox, "High Fullwell Capacity", 4, 25, 172, 12});
    return controls;
  }
  void Created(HWND page) override {
    if (fullWell_) ShowWindow(GetDlgItem(page, kIdFullWell), SW_HIDE);
  }
  void OnEvent(int code) override {
    if (code != pages::kOpened && code != pages::kReadValues) return;
    mode_ = port_.IsOpen() ? port_.Get(kLowNoise) : std::nullopt;
    // A failed read after the first keeps the box as it was.
    if (code == pages::kOpened) present_ = mode_.has_value();
    // A failed read leaves fullWellOn_ at its last value, so the hidden box keeps its check.
    if (fullWell_ && port_.IsOpen())
      if (const auto on = port_.Get(kFullWell)) fullWellOn_ = *on != 0;
  }
  bool OnCommand(HWND page, int id, int notification) override {
    if (id != kIdLowNoise || notification != BN_CLICKED) return false;
    const bool on = IsDlgButtonChecked(page, id) == BST_CHECKED;
    // mode_ follows the click without reading the camera back; the next kReadValues replaces it
    // with what the camera reports.
    port_.Set(kLowNoise, on ? 1 : 0);
    mode_ = on ? 1 : 0;
    // Models whose frame rate follows the low-noise mode tell the other pages of a change.
    if (port_.ModelFlags() & ORVEX_FLAG_PRECISE_FRAMERATE) port_.Announce(pages::kLowNoiseChanged);
    return true;
  }
  void Show(HWND page) override {
    ShowWindow(GetDlgItem(page, kIdLowNoise), present_ ? SW_SHOWNA : SW_HIDE);
    if (mode_) CheckDlgButton(page, kIdLowNoise, *mode_ ? BST_CHECKED : BST_UNCHECKED);
    if (fullWell_) CheckDlgButton(page, kIdFullWell, fullWellOn_ ? BST_CHECKED : BST_UNCHECKED);
  }

 private:
  static constexpr int kIdLowNoise = 1472;
  static constexpr int kIdFullWell = 1469;
  static constexpr pages::Setting kLowNoise = pages::OptionSetting(ORVEX_OPTION_LOW_NOISE);
  static constexpr pages::Setting kFullWell = pages::OptionSetting(ORVEX_OPTION_HIGH_FULLWELL);

  pages::SettingPort& port_;
  const bool fullWell_;
  // Empty while the camera is closed or after a failed read; Show then leaves the check mark
  // alone.
  std::optional<int> mode_;
  // Settled when the camera is opened and not touched by later reads, so the box does not come and
  // go while the page is up.
  bool present_ = false;
  bool fullWellOn_ = false;
};

/// A presenter as a group of the page: its caption above it, and a note below it when it has one.
class GroupView final : public pages::PageView {
 public:
  GroupView(const char* caption, std::unique_ptr<pages::PageView> inner, const char* note = nullptr)
      : caption_(caption), note_(note), inner_(std::move(inner)) {}

  std::vector<pages::ControlSpec> Controls() const override {
    std::vector<pages::ControlSpec> controls{{-1, pages::ControlKind::Label, caption_, 4, 2, 172, 10}};
    // Tracks the lowest edge of the inner controls so that the note lands below them. A control at
    // y 3 with height 20 moves down to 15 and ends at 35, which puts the note at 38.
    int bottom = kCaptionUnits;
    for (pages::ControlSpec control : inner_->Controls()) {
      control.y += kCaptionUnits;
      bottom = std::max(bottom, control.y + control.height);
      controls.push_back(control);
    }
    if (note_) controls.push_back({-1, pages::ControlKind::Label, note_, 4, bottom + 3, 172, kNoteUnits});
    return controls;
  }
  // The inner controls keep their ids and sit on the same page window, so the calls can go through
  // to the inner presenter unchanged.
  void Created(HWND page) override { inner_->Created(page); }
  void OnEvent(int code) override { inner_->OnEvent(code); }
  bool OnCommand(HWND page, int id, int notification) override { return inner_->OnCommand(page, id, notification); }
  void OnSlider(int id, int position) override { inner_->OnSlider(id, position); }
  void OnTimer() override { inner_->OnTimer(); }
  void Show(HWND page) override { inner_->Show(page); }
  int Apply() override { return inner_->Apply(); }

 private:
  static constexpr int kCaptionUnits = 12;
  // Three lines of the pages' font.
  static constexpr int kNoteUnits = 27;

  // Both texts are kept as pointers, not copied, so they must outlive the group; the callers here
  // pass string literals.
  const char* caption_;
  const char* note_;
  std::unique_ptr<pages::PageView> inner_;
};

// Gives back a maker and not a view, so that a group can stand among the arguments of Make. Where
// a view is wanted at once, the caller adds a second pair of parentheses, as MiscViews does.
template <typename Maker>
auto Group(const char* caption, Maker&& maker, const char* note = nullptr) {
  return [caption, note, maker = std::forward<Maker>(maker)] {
    return std::unique_ptr<pages::PageView>(std::make_unique<GroupView>(caption, maker(), note));
  };
}

/// The demosaicing method of the advanced page; a mono sensor shows "NA" in a list that cannot be changed.
class DebayerView final : public pages::PageView {
 public:
  explicit DebayerView(pages::SettingPort& port) : port_(port) {}

  std::vector<pages::ControlSpec> Controls() const override {
    return {{-1, pages::ControlKind::Label, "Debayer:", 4, 5, 40, 10},
            {kIdDebayer, pages::ControlKind::DropDownList, "", 46, 3, 130, 80}};
  }
  void OnEvent(int code) override {
    if (code != pages::kOpened && code != pages::kReadValues) return;
    // The list is rebuilt from nothing on each of these events, so a closed camera leaves it empty
    // and disabled.
    list_.Clear();
    list_.enabled = false;
    if (!port_.IsOpen()) return;
    if (port_.IsMono()) {
      list_.Add("NA", 0);
      list_.selected = 0;
      return;
    }
    for (const auto& [text, method] : pages::kDemosaicItems) list_.Add(text, method);
    const int method = port_.Get(kDemosaic).value_or(0);
    // The camera's value is looked up among the methods, since a method's number need not equal
    // its place in the list. A method that is not listed selects the first entry.
    const auto found = std::find(list_.data.begin(), list_.data.end(), method);
    list_.selected = found == list_.data.end() ? 0 : static_cast<int>(found - list_.data.begin());
    list_.enabled = true;
  }
  bool OnCommand(HWND page, int id, int notification) override {
    if (id != kIdDebayer || notification != CBN_SELCHANGE) return false;
    const int item = static_cast<int>(SendDlgItemMessageW(page, id, CB_GETCURSEL, 0, 0));
    // CB_GETCURSEL gives -1 when nothing is selected. The test of enabled keeps the "NA" entry of
    // a mono sensor, whose data is 0, from being written to the camera as a method.
    if (list_.enabled && item >= 0 && item < static_cast<int>(list_.data.size())) {
      list_.selected = item;
      port_.Set(kDemosaic, list_.data[static_cast<size_t>(item)]);
    }
    return true;
  }
  void Show(HWND page) override { pages::FillList(page, kIdDebayer, list_); }

 private:
  static constexpr int kIdDebayer = 1108;
  static constexpr pages::Setting kDemosaic = pages::OptionSetting(18);

  pages::SettingPort& port_;
  pages::ChoiceList list_;
};

/// The sensor's temperature on the cooling page, read once a second; empty while the camera cannot tell.
class TemperatureView final : public pages::PageView {
 public:
  explicit TemperatureView(pages::SensorPort& port) : port_(port) {}

  std::vector<pages::ControlSpec> Controls() const override {
    return {{kIdTemperature, pages::ControlKind::Label, "", 4, 3, 172, 10}};
  }
  // No callback is given, so the ticks reach the page window as WM_TIMER messages.
  void Created(HWND page) override { SetTimer(page, kSecondTimer, 1000, nullptr); }
  void OnEvent(int code) override {
    if (code == pages::kOpened || code == pages::kReadValues) Read();
  }
  bool OnCommand(HWND, int, int) override { return false; }
  void OnTimer() override { Read(); }
  void Show(HWND page) override { pages::SetText(page, kIdTemperature, text_); }

 private:
  static constexpr int kIdTemperature = 1450;
  static constexpr UINT_PTR kSecondTimer = 1;

  void Read() {
    // The port reports tenths of a degree: 253 is shown as 25.3. The text is cleared before the
    // test, so a reading that fails blanks the label and does not leave an old temperature
    // standing.
    const auto temperature = port_.IsOpen() ? port_.Temperature() : std::nullopt;
    text_.clear();
    if (!temperature) return;
    char line[64];
    std::snprintf(line, sizeof line, "Current Temperature: %.1f", *temperature / 10.0);
    text_ = line;
  }

  pages::SensorPort& port_;
  std::string text_;
};

// The kind is a template argument because the class table holds plain function pointers, which
// have no room for captured data; every kind thus becomes a function of its own.
template <pages::ResolutionPageKind kKind>
Views SizeViews(PageContext& context) {
  return Make([&] { return pages::MakeResolutionView(context.ports, kKind); });
}

Views RoiViews(PageContext& context) {
  return Make([&] { return pages::MakeRoiView(context.ports); });
}

// The host recognises the exposure page by comparing the table's function pointer with this
// function. The table entry must therefore name it directly; a wrapper around it would lose the
// camera callback and the renewed auto-exposure setting.
Views ExposureViews(PageContext& context) {
  // A camera without analogue gain shows no gain row.
  const bool gain = context.camera.query_Capability("issupportgain") != 0;
  return Make([&] { return pages::MakeExposureView(context.ports, gain); });
}

/// The exposure page cannot be shown without the camera's ranges of time and gain.
HRESULT ExposureRanges(ICam& camera) {
  // The ranges themselves are dropped; what counts is whether the camera can report them, because
  // a failure here makes SetObjects refuse the camera.
  unsigned time[3] = {};
  if (const HRESULT result = camera.get_ExpTimeRange(&time[0], &time[1], &time[2]); FAILED(result)) return result;
  unsigned short gain[3] = {};
  // Failure codes are negative and pass through, while a positive success code such as S_FALSE, 1,
  // is brought down to S_OK, 0.
  return std::min<HRESULT>(camera.get_ExpoAGainRange(&gain[0], &gain[1], &gain[2]), S_OK);
}

/// A page with a capture group needs the still interface of its pin.
HRESULT StillInterface(ICam& camera) {
  IStillImage* still = Query<IStillImage>(camera);
  if (!still) return E_NOINTERFACE;
  // The query was only a test for the interface, so its reference is given back at once.
  still->Release();
  return S_OK;
}

Views ColourViews(PageContext& context, pages::ColourPageKind balance) {
  using pages::ColourPageKind;
  return Make(
      Group(
          "White Balance", [&] { return pages::MakeColourView(context.ports, balance); },
          "Move the ROI (marked by a red or blinking rectangle) to the blank part of the sample before you "
          "click the \"Once\" button."),
      Group("Hue/Saturation/Brightness",
            [&] { return pages::MakeColourView(context.ports, ColourPageKind::HueSaturation); }),
      Group("Contrast/Gamma", [&] { return pages::MakeColourView(context.ports, ColourPageKind::ContrastGamma); }));
}
// This function and RgbViews stay apart although they differ in one argument: OnPageMessage
// compares the page's function pointer with them to decide which white-balance event the page
// follows.
Views TempTintViews(PageContext& context) { return ColourViews(context, pages::ColourPageKind::TempTint); }
Views RgbViews(PageContext& context) { return ColourViews(context, pages::ColourPageKind::WhiteBalanceRgb); }

Views HistogramViews(PageContext& context) {
  return Make([&] { return pages::MakeLevelView(context.ports, &context.ports); });
}

Views PresetViews(PageContext& context) {
  return Make([&] { return pages::MakePresetView(context.ports, pages::PresetFilesOnDisk()); });
}

Views GlobalViews(PageContext&) {
  return Make([] { return std::make_unique<GlobalView>(); });
}

Views AdvancedViews(PageContext& context) {
  const uint64_t flags = context.ports.ModelFlags();
  // The first matching flag wins, so a model with both flags gets the ConversionGainHml kind. The
  // choice has an effect only if ORVEX_FLAG_CG is set as well; a model with ORVEX_FLAG_CG_HDR
  // alone gets no gain buttons.
  const pages::RadioPageKind gain = flags & ORVEX_FLAG_QELVO    ? pages::RadioPageKind::ConversionGainHml
                                    : flags & ORVEX_FLAG_CG_HDR ? pages::RadioPageKind::ConversionGainHdr
                                                                : pages::RadioPageKind::ConversionGain;
  Views views;
  if (flags & ORVEX_FLAG_CG) views.push_back(pages::MakeRadioView(context.ports, gain));
  views.push_back(std::make_unique<DebayerView>(context.ports));
  for (const auto kind :
       {pages::SliderPageKind::Sharpening, pages::SliderPageKind::NoiseReduction, pages::SliderPageKind::DynamicDefect})
    views.push_back(pages::MakeSliderView(context.ports, kind));
  return views;
}

/// The groups of the three families of miscellaneous pages, and the pixel-format group of their variants.
struct MiscGroups {
  // `contrast` swaps one group for another: with it the page has Contrast/Gamma, without it Tone
  // Mapping. The struct serves as a template argument, so its members must stay public and of
  // simple types.
  bool mode, sampling, contrast;
  /// Carries the high full-well box, which stays hidden.
  bool fullWell;
};

template <MiscGroups kGroups, pages::PixelFormatPageKind kFormat>
Views MiscViews(PageContext& context) {
  using pages::RadioPageKind;
  pages::CameraPorts& ports = context.ports;
  // Builds the finished group at once, through the call at the end of the next line; the presenter
  // keeps working on the ports of the page after this function has returned.
  const auto radios = [&ports](const char* caption, RadioPageKind kind) {
    return Group(caption, [&ports, kind] { return pages::MakeRadioView(ports, kind); })();
  };
  Views views;
  views.push_back(Group("Flip", [&] { return pages::MakeFlipView(ports); })());
  views.push_back(radios("Anti-flicker (Power Frequency)", RadioPageKind::Frequency));
  if (!kGroups.contrast) views.push_back(radios("Tone Mapping", RadioPageKind::ToneMapping));
  if (kGroups.mode) views.push_back(radios("Mode", RadioPageKind::ColourMode));
  if (kGroups.sampling) views.push_back(radios("Sampling", RadioPageKind::Sampling));
  if (kGroups.contrast)
    views.push_back(
        Group("Contrast/Gamma", [&] { return pages::MakeColourView(ports, pages::ColourPageKind::ContrastGamma); })());
  // The pixel-format group acts only on a page of the camera's own kind.
  ports.SetFormatPageKind(static_cast<int>(kFormat));
  // The kind is recorded for None too, and before the presenter is made, so the ports do not keep
  // a kind from an earlier activation.
  if (kFormat != pages::PixelFormatPageKind::None)
    views.push_back(Group(kFormat == pages::PixelFormatPageKind::BitDepth ? "Bit Depth" : "Pixel Format",
                          [&] { return pages::MakePixelFormatView(ports, kFormat); })());
  views.push_back(std::make_unique<LowNoiseView>(ports, kGroups.fullWell));
  return views;
}
// The values go by position: mode, sampling, contrast, fullWell. This family has neither Mode nor
// Sampling, shows Contrast/Gamma in place of Tone Mapping, and carries the hidden box.
constexpr MiscGroups kMisc2{false, false, true, true};
constexpr MiscGroups kMisc4{true, false, false, false};
constexpr MiscGroups kMisc5{true, true, false, false};
using Format = pages::PixelFormatPageKind;

Views CoolingViews(PageContext& context) {
  return Make([&] { return pages::MakeCoolView(context.ports); },
              Group("Heating", [&] { return pages::MakeHeatView(context.ports); }),
              [&] { return std::make_unique<TemperatureView>(context.ports); });
}
Views SpeedViews(PageContext& context) {
  return Make([&] { return pages::MakeSpeedView(context.ports); });
}
Views PreciseViews(PageContext& context) {
  return Make([&] { return pages::MakePreciseView(context.ports); });
}

// The order is that of the module's class table.
const PageClass kPageClasses[] = {
    {L"OrVexSize10Page", ClassId("{FF24C393-90B8-4B93-902F-26ED543F4D08}"), L"Size",
     SizeViews<pages::ResolutionPageKind::Size10>, false, Applying::Always},
    {L"OrVexSize20Page", ClassId("{4DB58A7B-0CBA-4AEB-8B41-996493B80B26}"), L"Size",
     SizeViews<pages::ResolutionPageKind::Size20>, false, Applying::Always},
    {L"OrVexSize30Page", ClassId("{5713FF49-45A6-4DF9-BE88-045D93819ACF}"), L"Size",
     SizeViews<pages::ResolutionPageKind::Size30>, false, Applying::Always},
    {L"OrVexSize40Page", ClassId("{A07DAC99-B80A-4A95-98D4-E86ABCCC7B0E}"), L"Size",
     SizeViews<pages::ResolutionPageKind::Size40>, false, Applying::Always},
    {L"OrVexSize50Page", ClassId("{FB00A854-74AC-4030-B4F8-5F8021B3D57A}"), L"Size",
     SizeViews<pages::ResolutionPageKind::Size50>, false, Applying::Always},
    {L"OrVexSize60Page", ClassId("{268815E2-4C69-4EB4-9213-2F5403127027}"), L"Size",
     SizeViews<pages::ResolutionPageKind::Size60>, false, Applying::Always},
    {L"OrVexSize70Page", ClassId("{4E2D5BB5-CC6D-48A7-9A02-A7538173414C}"), L"Size",
     SizeViews<pages::ResolutionPageKind::Size70>, false, Applying::Always},
    {L"OrVexSize22Page", ClassId("{8C046962-37C8-4639-8940-94C572522CF5}"), L"Size",
     SizeViews<pages::ResolutionPageKind::Size22>, false, Applying::Always, StillInterface},
    {L"OrVexSize33Page", ClassId("{87501857-1F69-43FE-819E-1A8871C60706}"), L"Size",
     SizeViews<pages::ResolutionPageKind::Size33>, false, Applying::Always, StillInterface},
    {L"OrVexSize88Page", ClassId("{017B6921-A8FD-4AE5-BD63-17A683B87B11}"), L"Size",
     SizeViews<pages::ResolutionPageKind::Size88>, false, Applying::Always, StillInterface},
    {L"OrVexHistogramPage", ClassId("{2AAD6264-9EC8-4FB5-9DC5-028A67FFFD0F}"), L"Histogram", HistogramViews, true},
    {L"OrVexExposurePage", ClassId("{437833AF-61D9-436C-BA69-B81F2BEEE6F8}"), L"Exposure", ExposureViews, true,
     Applying::AtOnce, ExposureRanges},
    {L"OrVexMisc2Page", ClassId("{09FF28C0-F5C6-4534-9FFA-8B4A7401D947}"), L"Misc", MiscViews<kMisc2, Format::None>,
     true},
    {L"OrVexMisc2BitDepthPage", ClassId("{258A7368-51C1-4155-B090-930F1E3265DD}"), L"Misc",
     MiscViews<kMisc2, Format::BitDepth>, true},
    {L"OrVexMisc2HdrPage", ClassId("{ACC741E3-B2BA-4C7F-B065-77C043C86AFA}"), L"Misc",
     MiscViews<kMisc2, Format::ThreeWay>, true},
    {L"OrVexMisc2FormatPage", ClassId("{08F7047B-0420-428D-B43B-4CF410845986}"), L"Misc",
     MiscViews<kMisc2, Format::List>, true},
    {L"OrVexColorTemptintPage", ClassId("{C8B25F5E-240C-4B57-BDB9-6F260E113A93}"), L"Color", TempTintViews, true},
    {L"OrVexColorRgbPage", ClassId("{EE483E22-9CD7-44AE-8D7B-F658F1D4D155}"), L"Color", RgbViews, true},
    {L"OrVexMisc4Page", ClassId("{60E1F271-1A67-41AD-9824-A7F0AA8C5657}"), L"Misc", MiscViews<kMisc4, Format::None>,
     true},
    {L"OrVexMisc4BitDepthPage", ClassId("{64D4DE96-A455-41E4-B863-A1376B8ADC90}"), L"Misc",
     MiscViews<kMisc4, Format::BitDepth>, true},
    {L"OrVexMisc4HdrPage", ClassId("{C73E2DAB-A30B-4E8E-B58A-C430D3055511}"), L"Misc",
     MiscViews<kMisc4, Format::ThreeWay>, true},
    {L"OrVexMisc4FormatPage", ClassId("{DE951228-C003-463E-911E-F611BDFAC989}"), L"Misc",
     MiscViews<kMisc4, Format::List>, true},
    {L"OrVexMisc5Page", ClassId("{5B4F4408-0958-471A-801B-3CC471E584AB}"), L"Misc", MiscViews<kMisc5, Format::None>,
     true},
    {L"OrVexMisc5BitDepthPage", ClassId("{07FCA0CC-7787-464D-916D-CD5971312224}"), L"Misc",
     MiscViews<kMisc5, Format::BitDepth>, true},
    {L"OrVexMisc5HdrPage", ClassId("{7423DD49-97F9-437D-BA24-F4CD50047DA6}"), L"Misc",
     MiscViews<kMisc5, Format::ThreeWay>, true},
    {L"OrVexMisc5FormatPage", ClassId("{7807AD8B-F7C2-4C0A-AFBB-E48BBA5068E7}"), L"Misc",
     MiscViews<kMisc5, Format::List>, true},
    {L"OrVexGlobalPage", ClassId("{A69323A2-972C-49A5-BD9C-9BFC6E255452}"), L"Global", GlobalViews, true},
    {L"OrVexAdvancedPage", ClassId("{FE543156-66DD-4B2B-827E-DFFEC7350AE7}"), L"Advanced", AdvancedViews, true},
    {L"OrVexROIPage", ClassId("{CBF28142-805A-4C2A-9768-3904066BB15E}"), L"ROI", RoiViews, true},
    {L"OrVexCoolingPage", ClassId("{E9C04D68-B085-4711-A831-F382868E3BB6}"), L"Cooling", CoolingViews, true,
     Applying::WhenEdited},
    {L"OrVexPresetPage", ClassId("{6B3453CB-F2BD-4EF9-8236-4733E08CC3FF}"), L"Preset", PresetViews, true},
    {L"OrVexSpeedPage", ClassId("{4F828746-A860-4E54-AC37-5FD0128DBACB}"), L"Frame Rate", SpeedViews, true},
    {L"OrVexPrecisePage", ClassId("{2D710A2B-3646-40DC-BFCD-84DA75799F8E}"), L"Frame Rate", PreciseViews, true},
};

// The page window's size in dialog units: two columns of presenters, each as wide as the shared pages are drawn.
constexpr int kPageWidthUnits = 360;
constexpr int kPageHeightUnits = 240;
// Half the page's width. The controls laid out above start at 4 and are at most 172 wide, so they
// end at 176 and leave a margin of 4 before the next column.
constexpr int kColumnUnits = 180;

/// The auto-exposure box of the exposure page.
constexpr int kIdAutoExposure = 1046;

/// The camera events that the pages follow, as the presenters' own event codes.
int PresenterEventOf(WPARAM event) {
  // A result of -1 means that no presenter follows the event, and the callers test for it. Both
  // white-balance events give the same code, so a page that cares which one it was must look at
  // the event before converting it.
  switch (event) {
    case ORVEX_EVENT_EXPOSURE: return pages::kExposureChanged;
    case ORVEX_EVENT_TEMPTINT:
    case ORVEX_EVENT_WB_GAIN: return pages::kWhiteBalanceChanged;
    case ORVEX_EVENT_CHROME: return pages::kChromeChanged;
    case ORVEX_EVENT_LEVEL_RANGE: return pages::kLevelRangeChanged;
    default: return -1;
  }
}

/// The pages' own notices and the messages that carry them between the pages of a frame.
constexpr struct {
  // The table is read in both directions: Announce looks up the message for a code, and
  // OnPageMessage the code for a message. A code that is not listed travels in the wParam of
  // kMsgPageNotice.
  int code;
  UINT message;
} kNotices[] = {{pages::kReadValues, kMsgPagesReload},
                {pages::kRealTimeChanged, kMsgExposureLabel},
                {pages::kFormatChanged, kMsgPixelFormatChanged}};

/// The camera events that are relayed to the pages of a frame, as kMsgPageEvent + the event: only the few that a page
/// acts on, so that no relayed message lands outside the range of the pages' own messages.
constexpr UINT kLastRelayedEvent = ORVEX_EVENT_FPNC;

// Hosts the presenters of one table entry between a property frame and the camera. It has three
// states: without a camera, connected after SetObjects, and showing after Activate. The presenters
// work on ports_, which reaches the camera through this object, so they are torn down in the
// reverse order: presenters and dialog, then ports, then camera.
class PropertyPage final : public ComObject<PropertyPage, IPropertyPage>, public pages::CameraSource {
 public:
  explicit PropertyPage(const PageClass& page) : class_(page) { ++liveObjects; }

  HRESULT STDMETHODCALLTYPE SetPageSite(IPropertyPageSite* site) override {
    // The new site gains its reference before the old one loses its own, so passing the same site
    // again cannot destroy it. A null site just releases the old one, which the destructor relies
    // on.
    if (site) site->AddRef();
    if (site_) site_->Release();
    site_ = site;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Activate(HWND parent, LPCRECT rect, BOOL) override;
  HRESULT STDMETHODCALLTYPE Deactivate() override;
  HRESULT STDMETHODCALLTYPE GetPageInfo(PROPPAGEINFO* info) override;
  HRESULT STDMETHODCALLTYPE SetObjects(ULONG count, IUnknown** objects) override;
  HRESULT STDMETHODCALLTYPE Show(UINT command) override {
    if (dialog_) ShowWindow(dialog_, command);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Move(LPCRECT rect) override {
    if (!rect) return E_POINTER;
    // The rectangle holds edges while MoveWindow takes a size: edges 10, 20, 370, 260 give a
    // window of 360 by 240 at 10, 20.
    if (dialog_) MoveWindow(dialog_, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, TRUE);
    return S_OK;
  }
  // Most pages write each change at once; the resolution pages write their choice on every Apply.
  HRESULT STDMETHODCALLTYPE IsPageDirty() override {
    // The conditional binds more loosely than the "or", so either condition gives S_OK, dirty;
    // S_FALSE means that nothing waits for Apply.
    return class_.applying == Applying::Always || dirty_ ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Apply() override {
    if (!camera_ || !site_) return E_UNEXPECTED;
    if (class_.applying == Applying::AtOnce || (class_.applying == Applying::WhenEdited && !dirty_)) return S_OK;
    // Stops at the first presenter that reports a negative result and hands that on as the
    // HRESULT. Those before it have been applied already, and dirty_ keeps its value, so an edited
    // page can be applied again.
    for (const auto& window : windows_)
      if (const int result = window->View().Apply(); result < 0) return result;
    dirty_ = false;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Help(LPCOLESTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG*) override { return E_NOTIMPL; }

 private:
  friend class ComObject<PropertyPage, IPropertyPage>;
  // Deactivate comes first because it needs the camera interfaces to unhook the window and the
  // callback, and Disconnect releases them.
  ~PropertyPage() {
    Deactivate();
    Disconnect();
    SetPageSite(nullptr);
    --liveObjects;
  }

  // Lends the pointer without adding a reference; it is null until SetObjects succeeds and again
  // after Disconnect.
  ICam* Camera() const override { return camera_; }
  void Disconnect();
  /// Creates the page window from a template of the pages' font, hidden, as a child of `parent` or as a popup.
  HWND CreatePageDialog(HWND parent);
  void OnPageMessage(UINT message, WPARAM wParam);
  void Announce(int code);
  void PostToPages(UINT message, WPARAM wParam);
  void Broadcast(int code) {
    // What the page shows of the camera is no edit of the user's.
    refreshing_ = true;
    // An edit control sends EN_CHANGE during the call that sets its text, so a flag held around
    // the loop is enough to tell such changes from typing.
    for (const auto& window : windows_) window->OnEvent(code);
    refreshing_ = false;
  }
  /// A control of the page changed; on a page that waits for Apply, an edit of the user's makes the page dirty.
  void OnEdited();
  static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

  // Kept by reference, so the entry must outlive the page; those of the class table last as long
  // as the module.
  const PageClass& class_;
  // This pointer and the two below it each own a reference when not null: SetPageSite releases
  // this one, Disconnect the other two.
  IPropertyPageSite* site_ = nullptr;
  ICam* camera_ = nullptr;
  IAdvanced* advanced_ = nullptr;
  HWND dialog_ = nullptr;
  /// From the end of Activate to Deactivate: what the controls tell before is the page's own doing.
  bool active_ = false;
  bool refreshing_ = false;
  // Set by OnEdited alone, hence only on pages that apply when edited; cleared by Activate and by
  // an Apply that went through.
  bool dirty_ = false;
  // Must stay above windows_, whose presenters refer to it: members are destroyed in reverse
  // order, so the presenters go first.
  std::unique_ptr<pages::CameraPorts> ports_;
  std::vector<std::unique_ptr<pages::PageWindow>> windows_;
};

HWND PropertyPage::CreatePageDialog(HWND parent) {
  // A dialog template in memory, whose fields must keep this order: the header, an empty menu, the
  // default window class, an empty title and, because of DS_SETFONT, the point size and face name.
  // Windows requires the four-byte alignment. The header's count of controls stays 0, since the
  // presenters bring their own windows.
  struct alignas(4) {
    DLGTEMPLATE header;
    WORD menu = 0, windowClass = 0;
    wchar_t title[1] = L"";
    WORD pointSize = 8;
    wchar_t font[13] = L"MS Shell Dlg";
  } layout{};
  layout.header.style = DS_SETFONT | DS_CONTROL | (parent ? WS_CHILD : WS_POPUP);
  layout.header.dwExtendedStyle = WS_EX_CONTROLPARENT;
  layout.header.cx = kPageWidthUnits;
  layout.header.cy = kPageHeightUnits;
  // `this` comes back as the lParam of WM_INITDIALOG, where DialogProc stores it with the window.
  return CreateDialogIndirectParamW(ModuleHandle(), &layout.header, parent, DialogProc, reinterpret_cast<LPARAM>(this));
}

HRESULT PropertyPage::GetPageInfo(PROPPAGEINFO* info) {
  if (!info) return E_POINTER;
  // The size that the page's font gives its dialog units.
  const HWND measure = CreatePageDialog(nullptr);
  // Starts in dialog units and is turned into pixels by MapDialogRect. With base units of 6 by 13,
  // 360 by 240 becomes 540 by 390. If the window could not be made, the unconverted numbers serve
  // as the size.
  RECT size{0, 0, kPageWidthUnits, kPageHeightUnits};
  if (measure) {
    MapDialogRect(measure, &size);
    DestroyWindow(measure);
  }
  const size_t bytes = (wcslen(class_.title) + 1) * sizeof(wchar_t);
  // COM expects the caller to free the title with CoTaskMemFree, so it gets a copy of its own. The
  // size counts the terminator: "Size" takes 10 bytes. The caller's structure is written only once
  // this has succeeded.
  auto* title = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
  if (!title) return E_OUTOFMEMORY;
  std::memcpy(title, class_.title, bytes);
  *info = {};
  info->cb = sizeof *info;
  info->pszTitle = title;
  info->size = {size.right, size.bottom};
  return S_OK;
}

HRESULT PropertyPage::SetObjects(ULONG count, IUnknown** objects) {
  // A count of zero is how a frame tells the page to let go of its object.
  if (count == 0) {
    Disconnect();
    return S_OK;
  }
  if (count > 1) return E_UNEXPECTED;
  if (!objects || !objects[0]) return E_POINTER;
  // The old camera goes before the new one is tried, so a call that fails from here on leaves the
  // page without a camera, and Activate then refuses. The refusals above leave the old connection
  // in place.
  Disconnect();
  void* camera = nullptr;
  if (FAILED(objects[0]->QueryInterface(IidOf<ICam>(), &camera))) return E_NOINTERFACE;
  if (!camera) return E_FAIL;
  if (class_.connect)
    if (const HRESULT result = class_.connect(*static_cast<ICam*>(camera)); FAILED(result)) {
      // The page has not taken over the camera yet, so the reference from the query must be given
      // back here.
      static_cast<ICam*>(camera)->Release();
      return result;
    }
  camera_ = static_cast<ICam*>(camera);
  // Pins have it as well; the resolution pages, on a pin, take no events.
  objects[0]->QueryInterface(kAdvancedId, reinterpret_cast<void**>(&advanced_));
  // The callback may hold `this` because the page owns the ports and destroys them in Disconnect.
  ports_ = std::make_unique<pages::CameraPorts>(*this, L"dshow", [this](int code) { Announce(code); });
  return S_OK;
}

void PropertyPage::Disconnect() {
  // The ports go first, as they reach the camera through this object. The pointers are cleared at
  // the end, so a second call, as from the destructor, does nothing.
  ports_.reset();
  if (advanced_) advanced_->Release();
  if (camera_) camera_->Release();
  advanced_ = nullptr;
  camera_ = nullptr;
}

HRESULT PropertyPage::Activate(HWND parent, LPCRECT rect, BOOL) {
  // Needs a SetObjects that succeeded; the next test refuses a second Activate without a
  // Deactivate between.
  if (!camera_ || !ports_ || !class_.views) return E_UNEXPECTED;
  if (dialog_) return E_UNEXPECTED;
  dialog_ = CreatePageDialog(parent);
  if (!dialog_) return E_OUTOFMEMORY;
  ports_->SetOwner(dialog_);

  PageContext context{*ports_, *camera_};
  Views views = class_.views(context);
  // A page of one presenter may take the whole width; the others share two columns.
  RECT column{0, 0, views.size() == 1 ? kPageWidthUnits : kColumnUnits, kPageHeightUnits};
  // From here on the layout is in pixels: column.right is the width of a column and column.bottom
  // the height of the page.
  MapDialogRect(dialog_, &column);
  POINT at{0, 0};
  for (std::unique_ptr<pages::PageView>& view : views) {
    auto window = std::make_unique<pages::PageWindow>(dialog_, dialog_, ModuleHandle(), std::move(view), column.right);
    // A presenter that does not fit below the last one opens the second column.
    if (at.y > 0 && at.y + window->Height() > column.bottom && at.x == 0) at = {column.right, 0};
    SetWindowPos(window->Handle(), nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
    // With a page height of 390 and presenters of 150 each, the first two stand at 0 and 150; the
    // third would end at 450 and so opens the second column at 0. Past that the presenters simply
    // stack, and one that is taller than the page stays at the top.
    at.y += window->Height();
    windows_.push_back(std::move(window));
  }
  // The first fill of the controls, done once all presenters have their windows. active_ is still
  // false, so it cannot make the page dirty.
  Broadcast(pages::kOpened);
  if (class_.views == ExposureViews) PostMessageW(dialog_, kMsgReapplyAutoExposure, 0, 0);

  // The first page of a frame to come takes the camera's events, and relays them to the others.
  HWND taken = nullptr;
  if (class_.events && advanced_ && SUCCEEDED(advanced_->get_EventWindow(&taken)) && !taken)
    advanced_->put_EventWindow(dialog_, kMsgPageEvent);
  // The callback gets the window handle and not the page, and does no more than post a message.
  // The presenters are thus updated from the dialog's message loop, whichever thread the camera
  // calls on.
  if (class_.views == ExposureViews)
    camera_->put_ExpoCallback([](void* window) { PostMessageW(static_cast<HWND>(window), kMsgCameraCallback, 0, 0); },
                              dialog_);
  if (rect) Move(rect);
  dirty_ = false;
  active_ = true;
  ShowWindow(dialog_, SW_SHOWNORMAL);
  return S_OK;
}

void PropertyPage::OnEdited() {
  // Once dirty_ is set, further edits return here, so the frame is told once per round of edits
  // and not at each keystroke.
  if (!active_ || refreshing_ || dirty_ || class_.applying != Applying::WhenEdited) return;
  dirty_ = true;
  // The frame enables its Apply button.
  if (site_) site_->OnStatusChange(PROPPAGESTATUS_DIRTY);
}

HRESULT PropertyPage::Deactivate() {
  if (!dialog_) return S_OK;
  active_ = false;
  HWND taken = nullptr;
  // Another page of the frame may hold the event window, so it is given up only if it is this
  // dialog.
  if (advanced_ && SUCCEEDED(advanced_->get_EventWindow(&taken)) && taken == dialog_)
    advanced_->put_EventWindow(nullptr, 0);
  // Taken back before the dialog is destroyed, because the callback posts to that handle.
  if (camera_ && class_.views == ExposureViews) camera_->put_ExpoCallback(nullptr, nullptr);
  // The presenters' windows are let go while their parent dialog still exists. ports_ and camera_
  // stay, so the page can be activated again without a new SetObjects.
  windows_.clear();
  DestroyWindow(dialog_);
  dialog_ = nullptr;
  return S_OK;
}

void PropertyPage::Announce(int code) {
  // The notice is posted, not called, even for this page's own presenters: they hear of it through
  // OnPageMessage, after the handler that announced it has returned.
  const auto notice = std::find_if(std::begin(kNotices), std::end(kNotices), [code](auto n) { return n.code == code; });
  if (notice != std::end(kNotices))
    PostToPages(notice->message, 0);
  else
    PostToPages(kMsgPageNotice, static_cast<WPARAM>(code));
}

void PropertyPage::PostToPages(UINT message, WPARAM wParam) {
  if (!dialog_) return;
  // Every window of the frame that holds this page, the page's own included.
  struct Post {
    UINT message;
    WPARAM wParam;
  } post{message, wParam};
  // The outermost window above the dialog; its descendants include the other pages now shown in
  // the same frame.
  const HWND frame = GetAncestor(dialog_, GA_ROOT);
  EnumChildWindows(
      frame,
      [](HWND window, LPARAM context) {
        const auto* what = reinterpret_cast<const Post*>(context);
        // Goes to descendants at every depth, controls included. The values are copied into the
        // queue, so `post` may live on the stack: the enumeration ends before this function
        // returns.
        PostMessageW(window, what->message, what->wParam, 0);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&post));
  // The enumeration leaves out the frame itself, so a dialog that is its own top-level window has
  // to be served separately.
  if (frame == dialog_) PostMessageW(dialog_, message, wParam, 0);
}

void PropertyPage::OnPageMessage(UINT message, WPARAM wParam) {
  // First of two steps: the camera posts this message to the one page that holds the event window,
  // with the event in wParam, and that page passes it on as kMsgPageEvent plus the event. It gets
  // the relayed message itself and acts on that one. An event of 0 is left out because its relayed
  // form would be this same message and would go round again.
  if (message == kMsgPageEvent) {
    // Only the events that some page follows: a frame's event, for one, would flood the frame's windows.
    if (wParam >= 1 && wParam <= kLastRelayedEvent && PresenterEventOf(wParam) >= 0)
      PostToPages(kMsgPageEvent + static_cast<UINT>(wParam), 0);
    return;
  }
  if (message > kMsgPageEvent && message <= kMsgPageEvent + kLastRelayedEvent) {
    const WPARAM event = message - kMsgPageEvent;
    // Each white-balance page follows the event of its own way of balancing.
    if ((event == ORVEX_EVENT_TEMPTINT && class_.views != TempTintViews) ||
        (event == ORVEX_EVENT_WB_GAIN && class_.views != RgbViews))
      return;
    if (const int code = PresenterEventOf(event); code >= 0) Broadcast(code);
    return;
  }
  if (message == kMsgPageNotice) {
    Broadcast(static_cast<int>(wParam));
    return;
  }
  if (message == kMsgCameraCallback) {
    Broadcast(pages::kExposureChanged);
    return;
  }
  // Writes the state of the box on the page to the camera. Windows without such a box give a null
  // handle and are passed over.
  if (message == kMsgReapplyAutoExposure) {
    for (const auto& window : windows_)
      if (const HWND box = GetDlgItem(window->Handle(), kIdAutoExposure); box && camera_)
        camera_->put_AutoExpoEnable(SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0);
    return;
  }
  // Does not return after a match, because a reload must still reach the test below. The
  // auto-exposure message is posted, so it is handled after the presenters have read their values.
  for (const auto& notice : kNotices)
    if (notice.message == message) Broadcast(notice.code);
  if (message == kMsgPagesReload && class_.views == ExposureViews) PostMessageW(dialog_, kMsgReapplyAutoExposure, 0, 0);
}

INT_PTR CALLBACK PropertyPage::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    // FALSE leaves the keyboard focus where it was while the page is being built.
    SetWindowLongPtrW(dialog, DWLP_USER, lParam);
    return FALSE;
  }
  auto* page = reinterpret_cast<PropertyPage*>(GetWindowLongPtrW(dialog, DWLP_USER));
  // Messages that arrive before WM_INITDIALOG find no page. Those sent before Activate has stored
  // the handle, and those of the window that GetPageInfo creates for measuring, fail the
  // comparison, so they never reach the page's state.
  if (!page || page->dialog_ != dialog) return FALSE;
  if (message >= WM_APP || message == kMsgCameraCallback) {
    page->OnPageMessage(message, wParam);
    return TRUE;
  }
  // What the presenters leave, such as a click on a label, needs nothing but the note of an edit.
  if (message != WM_COMMAND) return FALSE;
  if (HIWORD(wParam) == EN_CHANGE) page->OnEdited();
  return TRUE;
}

}  // namespace

// The span and the pointers from FindPageClass refer to the static table, so callers need not copy
// or free anything.
std::span<const PageClass> PageClasses() { return kPageClasses; }

const PageClass* FindPageClass(const CLSID& id) {
  for (const PageClass& page : kPageClasses)
    if (page.id == id) return &page;
  return nullptr;
}

const PageClass* FindPageClass(std::wstring_view name) {
  for (const PageClass& page : kPageClasses)
    if (name == page.name) return &page;
  return nullptr;
}

HRESULT OfferPages(const std::vector<const wchar_t*>& names, CAUUID* pages) {
  if (!pages) return E_POINTER;
  std::vector<CLSID> offered;
  // A name that is not in the table, or an entry without presenters, is passed over without an
  // error: three names of which one is unknown give two ids, in the order of the names.
  for (const wchar_t* name : names)
    if (const PageClass* page = FindPageClass(std::wstring_view(name)); page && page->views)
      offered.push_back(page->id);
  pages->cElems = 0;
  // Asks for room for at least one id, since an allocation of zero bytes might give null and pass
  // for a lack of memory. The count is 0 until the ids are in place, so a failure leaves an empty
  // list. The caller frees the array with CoTaskMemFree.
  pages->pElems = static_cast<GUID*>(CoTaskMemAlloc(std::max<size_t>(offered.size(), 1) * sizeof(GUID)));
  if (!pages->pElems) return E_OUTOFMEMORY;
  std::copy(offered.begin(), offered.end(), pages->pElems);
  pages->cElems = static_cast<ULONG>(offered.size());
  return S_OK;
}

// Null means either an entry without presenters or a lack of memory, as the nothrow form of new
// does not raise an exception.
IPropertyPage* NewPropertyPage(const PageClass& page) {
  if (!page.views) return nullptr;
  return new (std::nothrow) PropertyPage(page);
}

}  // namespace orvex::dshow
