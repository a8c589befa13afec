// The windows of the colour, switch, slider and flip pages.

#include "pages/windows/settings_window.h"

#include <commctrl.h>

#include <iterator>
#include <optional>
#include <string>

#include "pages/windows/controls.h"
#include "pages/windows/modal_box.h"

namespace orvex::pages {
namespace {

/// The index of the item whose control is `id`.
template <typename Items>
std::optional<size_t> IndexOfControl(const Items& items, int id) {
  for (size_t index = 0; index < std::size(items); ++index) {
    if (items[index].id == id) return index;
  }
  return std::nullopt;
}

// Controls of the colour pages.
constexpr int kIdOnce = 1055, kIdContinuous = 1102, kIdWbOptions = 1061;
constexpr int kSliderRow = 26;
/// The value texts of a slider page, one after the other.
constexpr int kIdFirstValue = 2100;

/// A slider under its label and value, at `y`, which moves on to the next row.
void AddSliderRow(std::vector<ControlSpec>& controls, const char* label, int valueId, int sliderId, int& y) {
  controls.push_back({-1, ControlKind::Label, label, 4, y, 80, 10});
  controls.push_back({valueId, ControlKind::Value, "0", 123, y, 53, 10});
  controls.push_back({sliderId, ControlKind::Slider, "", 2, y + 10, 174, 12});
  y += kSliderRow;
}

/// The Defaults button of each kind of colour page; the colour page's groups each have their own.
int DefaultsIdOf(ColourPageKind kind) {
  switch (kind) {
    case ColourPageKind::TempTint: return 1060;
    case ColourPageKind::WhiteBalanceRgb: return 1004;
    case ColourPageKind::BlackBalanceRgb:
    case ColourPageKind::BlackBalanceMono: return 1099;
    case ColourPageKind::HueSaturation: return 1010;
    case ColourPageKind::Colour:
    case ColourPageKind::ContrastGamma: return 1023;
  }
  return 1023;
}

/// The interval of the continuous white balance, as the "White Balance" dialog edits it.
struct IntervalBox {
  int interval;
};

INT_PTR CALLBACK IntervalBoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
  constexpr int kIdInterval = 1044, kIdIntervalArrows = 1447;
  auto* state = BoxState<IntervalBox>(box, message, lParam);
  if (message == WM_INITDIALOG) {
    const auto make = [box](const wchar_t* kind, const wchar_t* text, DWORD style, int id, RECT area) {
      return MakeBoxControl(box, kind, text, style, id, area);
    };
    make(L"BUTTON", L"Continuous mode", BS_GROUPBOX, -1, {7, 4, 207, 30});
    make(L"STATIC", L"Time interval:", 0, -1, {14, 16, 80, 26});
    const HWND edit = make(L"EDIT", std::to_wstring(state->interval).c_str(),
                           WS_BORDER | WS_TABSTOP | ES_NUMBER | ES_RIGHT, kIdInterval, {84, 14, 160, 27});
    // The edit holds the digits of the longest interval and no more.
    SendMessageW(edit, EM_LIMITTEXT, std::to_string(kIntervalMax).size(), 0);
    const HWND arrows = CreateWindowExW(
        0, UPDOWN_CLASSW, L"",
        WS_CHILD | WS_VISIBLE | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_NOTHOUSANDS, 0, 0, 0, 0, box,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(kIdIntervalArrows)), nullptr, nullptr);
    SendMessageW(arrows, UDM_SETBUDDY, reinterpret_cast<WPARAM>(edit), 0);
    SendMessageW(arrows, UDM_SETRANGE32, kIntervalMin, kIntervalMax);
    SendMessageW(arrows, UDM_SETPOS32, 0, state->interval);
    make(L"STATIC", L"ms", 0, -1, {166, 16, 200, 26});
    make(L"BUTTON", L"OK", WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, {100, 36, 150, 50});
    make(L"BUTTON", L"Cancel", WS_TABSTOP | BS_PUSHBUTTON, IDCANCEL, {157, 36, 207, 50});
    return TRUE;
  }
  if (message != WM_COMMAND || !state) return FALSE;
  if (LOWORD(wParam) == IDCANCEL) EndDialog(box, IDCANCEL);
  if (LOWORD(wParam) == IDOK) {
    if (const auto interval = ParseInterval(EditText(box, kIdInterval))) {
      state->interval = *interval;
      EndDialog(box, IDOK);
    } else {
      SetFocus(GetDlgItem(box, kIdInterval));
      MessageBoxW(box, L"The input value is invalid.", L"Error", MB_OK | MB_ICONWARNING);
    }
  }
  return TRUE;
}

class ColourView final : public PageView {
 public:
  ColourView(ColourPort& port, ColourPageKind kind) : page_(port, kind), defaultsId_(DefaultsIdOf(kind)) {}

  std::vector<ControlSpec> Controls() const override {
    std::vector<ControlSpec> controls;
    const bool white = page_.Kind() == ColourPageKind::TempTint || page_.Kind() == ColourPageKind::WhiteBalanceRgb;
    int y = 2;
    if (white) {
      controls.push_back({kIdContinuous, ControlKind::CheckBox, "Continuous mode", 4, y, 163, 12});
      y += 16;
    }
    for (const SliderSpec& spec : page_.Specs()) AddSliderRow(controls, spec.label, spec.valueId, spec.sliderId, y);
    y += 2;
    if (white) {
      controls.push_back({kIdOnce, ControlKind::PushButton, "Once", 4, y, 54, 15});
      controls.push_back({defaultsId_, ControlKind::PushButton, "Defaults", 63, y, 54, 15});
      controls.push_back({kIdWbOptions, ControlKind::PushButton, "Options...", 122, y, 54, 15});
    } else if (page_.Kind() == ColourPageKind::BlackBalanceRgb || page_.Kind() == ColourPageKind::BlackBalanceMono) {
      controls.push_back({kIdOnce, ControlKind::PushButton, "Once", 9, y, 67, 15});
      controls.push_back({defaultsId_, ControlKind::PushButton, "Defaults", 103, y, 67, 15});
    } else {
      controls.push_back({defaultsId_, ControlKind::PushButton, "Defaults", 57, y, 67, 15});
    }
    return controls;
  }
  void OnEvent(int code) override { page_.OnEvent(code); }
  bool OnCommand(HWND page, int id, int notification) override {
    if (notification != BN_CLICKED) return false;
    if (id == defaultsId_) {
      page_.Defaults();
      return true;
    }
    switch (id) {
      case kIdOnce: page_.Once(); return true;
      case kIdContinuous: page_.CheckContinuous(IsDlgButtonChecked(page, kIdContinuous) == BST_CHECKED); return true;
      case kIdWbOptions: AskInterval(page); return true;
      default: return false;
    }
  }
  void OnSlider(int id, int position) override {
    const auto specs = page_.Specs();
    for (size_t slider = 0; slider < specs.size(); ++slider)
      if (specs[slider].sliderId == id) page_.Move(slider, position);
  }
  void Show(HWND page) override {
    const auto& sliders = page_.Sliders();
    const auto specs = page_.Specs();
    for (size_t slider = 0; slider < sliders.size(); ++slider) {
      SetText(page, specs[slider].valueId, sliders[slider].text);
      SetSlider(page, specs[slider].sliderId, sliders[slider].min, sliders[slider].max, sliders[slider].position,
                sliders[slider].enabled);
    }
    Check(page, kIdContinuous, page_.Continuous());
    for (const int id : {defaultsId_, kIdOnce, kIdContinuous, kIdWbOptions}) Enable(page, id, page_.Enabled());
  }

 private:
  void AskInterval(HWND page) {
    const int before = page_.OptionsInterval();
    IntervalBox box{before};
    if (RunModalBox(page, L"White Balance", 214, 57, IntervalBoxProc, &box) == IDOK)
      page_.SetOptions(before, box.interval);
  }

  ColourPage page_;
  const int defaultsId_;
};

class RadioView final : public PageView {
 public:
  RadioView(SettingPort& port, RadioPageKind kind) : page_(port, kind) {}

  std::vector<ControlSpec> Controls() const override {
    std::vector<ControlSpec> controls;
    const auto& radios = page_.Spec().radios;
    const int width = 172 / static_cast<int>(radios.size());
    for (size_t radio = 0; radio < radios.size(); ++radio)
      controls.push_back({radios[radio].id, ControlKind::RadioButton, radios[radio].text,
                          4 + static_cast<int>(radio) * width, 3, width - 4, 12});
    return controls;
  }
  void OnEvent(int code) override { page_.OnEvent(code); }
  bool OnCommand(HWND, int id, int notification) override {
    if (notification != BN_CLICKED) return false;
    const std::optional<size_t> radio = IndexOfControl(page_.Spec().radios, id);
    if (radio) page_.Click(*radio);
    return radio.has_value();
  }
  void Show(HWND page) override {
    const auto& radios = page_.Spec().radios;
    for (size_t radio = 0; radio < radios.size(); ++radio) {
      Check(page, radios[radio].id, static_cast<int>(radio) == page_.Checked());
      Enable(page, radios[radio].id, page_.Enabled());
    }
  }

 private:
  RadioPage page_;
};

class SliderView final : public PageView {
 public:
  SliderView(SettingPort& port, SliderPageKind kind) : page_(port, kind) {}

  std::vector<ControlSpec> Controls() const override {
    std::vector<ControlSpec> controls;
    int y = 2;
    const auto& sliders = page_.Spec().sliders;
    for (size_t slider = 0; slider < sliders.size(); ++slider) {
      AddSliderRow(controls, sliders[slider].label, kIdFirstValue + static_cast<int>(slider), sliders[slider].id, y);
    }
    const auto& buttons = page_.Spec().buttons;
    for (size_t button = 0; button < buttons.size(); ++button)
      controls.push_back({buttons[button].id, ControlKind::PushButton, buttons[button].text,
                          9 + static_cast<int>(button) * 94, y + 2, 67, 15});
    return controls;
  }
  void OnEvent(int code) override { page_.OnEvent(code); }
  bool OnCommand(HWND, int id, int notification) override {
    if (notification != BN_CLICKED) return false;
    const std::optional<size_t> button = IndexOfControl(page_.Spec().buttons, id);
    if (button) page_.Press(*button);
    return button.has_value();
  }
  void OnSlider(int id, int position) override {
    if (const std::optional<size_t> slider = IndexOfControl(page_.Spec().sliders, id)) page_.Move(*slider, position);
  }
  void Show(HWND page) override {
    const auto& sliders = page_.Spec().sliders;
    for (size_t slider = 0; slider < sliders.size(); ++slider) {
      SetText(page, kIdFirstValue + static_cast<int>(slider), page_.Fields()[slider].text);
      SetSlider(page, sliders[slider].id, sliders[slider].min, sliders[slider].max, page_.Fields()[slider].position,
                page_.Enabled());
    }
    for (const SliderButton& button : page_.Spec().buttons) Enable(page, button.id, page_.Enabled());
  }

 private:
  SliderPage page_;
};

class FlipView final : public PageView {
 public:
  explicit FlipView(SettingPort& port) : page_(port, kFlipBoxes) {}

  std::vector<ControlSpec> Controls() const override {
    return {{kFlipBoxes[0].id, ControlKind::CheckBox, kFlipBoxes[0].text, 4, 3, 80, 12},
            {kFlipBoxes[1].id, ControlKind::CheckBox, kFlipBoxes[1].text, 92, 3, 80, 12}};
  }
  void OnEvent(int code) override { page_.OnEvent(code); }
  bool OnCommand(HWND page, int id, int notification) override {
    if (notification != BN_CLICKED) return false;
    const std::optional<size_t> box = IndexOfControl(kFlipBoxes, id);
    if (box) page_.Check(*box, IsDlgButtonChecked(page, id) == BST_CHECKED);
    return box.has_value();
  }
  void Show(HWND page) override {
    for (size_t box = 0; box < kFlipBoxes.size(); ++box) {
      Check(page, kFlipBoxes[box].id, page_.States()[box].checked);
      Enable(page, kFlipBoxes[box].id, page_.States()[box].enabled);
    }
  }

 private:
  CheckPage page_;
};

}  // namespace

std::unique_ptr<PageView> MakeColourView(ColourPort& port, ColourPageKind kind) {
  return std::make_unique<ColourView>(port, kind);
}
std::unique_ptr<PageView> MakeRadioView(SettingPort& port, RadioPageKind kind) {
  return std::make_unique<RadioView>(port, kind);
}
std::unique_ptr<PageView> MakeSliderView(SettingPort& port, SliderPageKind kind) {
  return std::make_unique<SliderView>(port, kind);
}
std::unique_ptr<PageView> MakeFlipView(SettingPort& port) { return std::make_unique<FlipView>(port); }

}  // namespace orvex::pages
