#include "pages/windows/settings_window.h"

#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <limits>
#include <string>

#include "pages/windows/controls.h"
#include "pages/windows/page_window.h"

namespace orvex::pages {
namespace {

constexpr wchar_t kPageClass[] = L"OrvexSettingsPage";
/// What the settings list posts to a page that it expanded or collapsed, and the page event that it becomes.
constexpr UINT kMsgPageToggled = WM_APP + 103;
constexpr int kPageToggled = 15;
constexpr int kPageWidthUnits = 180;

// Controls of the exposure page.
constexpr int kIdAuto = 1046, kIdTargetValue = 1052, kIdTarget = 1048, kIdTimeButton = 1054, kIdTime = 1051,
              kIdGainValue = 1058, kIdGain = 1053, kIdOptions = 1092, kIdDefaults = 1006;

/// The exposure-time button reads as a flat, right-aligned value until the mouse is over it, and then as a push
/// button.
class ValueButton {
 public:
  void Attach(HWND button) {
    if (!button) return;
    button_ = button;
    SetWindowLongPtrW(button, GWL_STYLE, GetWindowLongPtrW(button, GWL_STYLE) | BS_OWNERDRAW);
    SetPropW(button, kProperty, this);
    previous_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(button, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ValueButton::Proc)));
  }

 private:
  static constexpr wchar_t kProperty[] = L"{02B45186-1647-4e16-8E77-A9BA99703F1D}";
  // The low bits of a button's style that make it owner-drawn.
  static constexpr LONG_PTR kOwnerDrawBits = BS_OWNERDRAW;

  static LRESULT CALLBACK Proc(HWND button, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = static_cast<ValueButton*>(GetPropW(button, kProperty));
    if (!self) return DefWindowProcW(button, message, wParam, lParam);
    const WNDPROC previous = self->previous_;
    switch (message) {
      case WM_MOUSEMOVE:
        if (!self->hovered_) {
          self->hovered_ = true;
          SetWindowLongPtrW(button, GWL_STYLE, GetWindowLongPtrW(button, GWL_STYLE) & ~kOwnerDrawBits);
          InvalidateRect(button, nullptr, TRUE);
          TRACKMOUSEEVENT leave{sizeof leave, TME_LEAVE, button, 0};
          TrackMouseEvent(&leave);
        }
        break;
      case WM_MOUSELEAVE:
        if (self->hovered_) {
          self->hovered_ = false;
          SetWindowLongPtrW(button, GWL_STYLE, GetWindowLongPtrW(button, GWL_STYLE) | kOwnerDrawBits);
          InvalidateRect(button, nullptr, TRUE);
        }
        break;
      case WM_PAINT:
        if (!self->hovered_ || !IsWindowEnabled(button)) {
          self->PaintValue();
          return 0;
        }
        break;
      case WM_NCDESTROY:
        SetWindowLongPtrW(button, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
        RemovePropW(button, kProperty);
        break;
      default: break;
    }
    return CallWindowProcW(previous, button, message, wParam, lParam);
  }

  void PaintValue() const {
    PAINTSTRUCT paint;
    const HDC dc = BeginPaint(button_, &paint);
    RECT area;
    GetClientRect(button_, &area);
    FillRect(dc, &area, GetSysColorBrush(COLOR_BTNFACE));
    wchar_t text[64] = {};
    GetWindowTextW(button_, text, 64);
    const auto font = reinterpret_cast<HFONT>(SendMessageW(GetParent(button_), WM_GETFONT, 0, 0));
    const HGDIOBJ before = font ? SelectObject(dc, font) : nullptr;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(IsWindowEnabled(button_) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    DrawTextW(dc, text, -1, &area, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    if (before) SelectObject(dc, before);
    EndPaint(button_, &paint);
  }

  HWND button_ = nullptr;
  WNDPROC previous_ = nullptr;
  bool hovered_ = false;
};

class ExposureView final : public PageView {
 public:
  ExposureView(ExposurePort& port, bool hasGain) : port_(port), page_(port, hasGain) {}

  std::vector<ControlSpec> Controls() const override {
    std::vector<ControlSpec> controls{
        {kIdAuto, ControlKind::CheckBox, "Auto Exposure", 4, 2, 163, 13},
        {-1, ControlKind::Label, "Exposure Target:", 4, 19, 60, 10},
        {kIdTargetValue, ControlKind::Value, "0", 123, 19, 53, 8},
        {kIdTarget, ControlKind::Slider, "", 2, 29, 174, 12},
        {-1, ControlKind::Label, "Exposure Time:", 3, 44, 60, 10},
        {kIdTimeButton, ControlKind::PushButton, "0", 122, 42, 54, 14},
        {kIdTime, ControlKind::Slider, "", 2, 59, 174, 12},
    };
    const int buttons = page_.HasGain() ? 106 : 80;
    if (page_.HasGain()) {
      controls.push_back({-1, ControlKind::Label, "Gain:", 4, 74, 60, 10});
      controls.push_back({kIdGainValue, ControlKind::Value, "0", 123, 78, 53, 8});
      controls.push_back({kIdGain, ControlKind::Slider, "", 2, 87, 174, 12});
    }
    controls.push_back({kIdOptions, ControlKind::PushButton, "Options...", 9, buttons, 67, 15});
    controls.push_back({kIdDefaults, ControlKind::PushButton, "Defaults", 103, buttons, 67, 15});
    return controls;
  }
  void Created(HWND page) override { timeButton_.Attach(GetDlgItem(page, kIdTimeButton)); }
  void OnEvent(int code) override { page_.OnEvent(code); }
  bool OnCommand(HWND page, int id, int notification) override {
    if (notification != BN_CLICKED) return false;
    if (id == kIdAuto)
      page_.CheckAuto(IsDlgButtonChecked(page, kIdAuto) == BST_CHECKED);
    else if (id == kIdDefaults)
      page_.Defaults();
    else if (id == kIdTimeButton)
      AskTime(page);
    else if (id == kIdOptions)
      AskOptions(page);
    else
      return false;
    return true;
  }
  void OnSlider(int id, int position) override {
    if (id == kIdTarget) page_.MoveTarget(position);
    if (id == kIdTime) page_.MoveTime(position);
    if (id == kIdGain) page_.MoveGain(position);
  }
  void Show(HWND page) override {
    const bool on = page_.Enabled();
    Check(page, kIdAuto, page_.Auto());
    Enable(page, kIdAuto, on);
    Enable(page, kIdDefaults, on);
    Enable(page, kIdOptions, on);
    SetText(page, kIdTargetValue, std::to_string(page_.Target()));
    SetSlider(page, kIdTarget, kTargetMin, kTargetMax, page_.Target(), page_.TargetEnabled());
    if (shownTime_ != page_.RealTimeText()) {
      shownTime_ = page_.RealTimeText();
      SetText(page, kIdTimeButton, shownTime_);
      // Drawn as a value, the button shows a new text only when it paints again.
      InvalidateRect(GetDlgItem(page, kIdTimeButton), nullptr, TRUE);
    }
    Enable(page, kIdTimeButton, page_.TimeEnabled());
    SetSlider(page, kIdTime, page_.Slider().First(), std::max(page_.Slider().First(), page_.Slider().Last()),
              page_.TimePosition(), page_.TimeEnabled());
    if (page_.HasGain()) {
      SetText(page, kIdGainValue, page_.GainText());
      SetSlider(page, kIdGain, page_.GainMin(), page_.GainMax(), page_.GainPosition(), page_.GainEnabled());
    }
  }

 private:
  struct TimeBox {
    ExposurePage* page;
  };

  /// A time in microseconds as a position of the arrows, which count in signed 32 bits.
  static int ArrowPosition(unsigned microseconds) {
    return static_cast<int>(std::min<unsigned>(microseconds, std::numeric_limits<int>::max()));
  }

  static INT_PTR CALLBACK TimeBoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
    constexpr int kIdTimeEdit = 1041, kIdRange = 1446, kIdTimeArrows = 1447;
    auto* state = reinterpret_cast<TimeBox*>(GetWindowLongPtrW(box, DWLP_USER));
    if (message == WM_INITDIALOG) {
      SetWindowLongPtrW(box, DWLP_USER, lParam);
      state = reinterpret_cast<TimeBox*>(lParam);
      const HFONT font = reinterpret_cast<HFONT>(SendMessageW(box, WM_GETFONT, 0, 0));
      const auto make = [&](const wchar_t* kind, const wchar_t* text, DWORD style, int id, RECT area) {
        MapDialogRect(box, &area);
        const HWND control = CreateWindowExW(0, kind, text, WS_CHILD | WS_VISIBLE | style, area.left, area.top,
                                             area.right - area.left, area.bottom - area.top, box,
                                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        return control;
      };
      const TimeSlider& slider = state->page->Slider();
      char range[64];
      std::snprintf(range, sizeof range, "Range: [%.3f, %.3f] ms", slider.min / 1000.0, slider.max / 1000.0);
      const unsigned exposed = state->page->ExposedTime();
      char time[32];
      std::snprintf(time, sizeof time, "%.3f", exposed / 1000.0);
      const HWND edit = make(L"EDIT", Wide(time).c_str(), WS_BORDER | WS_TABSTOP | ES_RIGHT | ES_AUTOHSCROLL,
                             kIdTimeEdit, {60, 14, 140, 28});
      // The arrows step the time in microseconds; the edit shows milliseconds, so the arrows do not write it
      // themselves. Their range is that of a signed position: the longest exposures lie beyond it.
      const HWND arrows =
          CreateWindowExW(0, UPDOWN_CLASSW, L"", WS_CHILD | WS_VISIBLE | UDS_ALIGNRIGHT | UDS_ARROWKEYS, 0, 0, 0, 0,
                          box, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kIdTimeArrows)), nullptr, nullptr);
      SendMessageW(arrows, UDM_SETBUDDY, reinterpret_cast<WPARAM>(edit), 0);
      SendMessageW(arrows, UDM_SETRANGE32, static_cast<WPARAM>(ArrowPosition(slider.min)),
                   static_cast<LPARAM>(ArrowPosition(slider.max)));
      SendMessageW(arrows, UDM_SETPOS32, 0, static_cast<LPARAM>(ArrowPosition(exposed)));
      make(L"STATIC", L"ms", 0, -1, {144, 16, 160, 26});
      make(L"STATIC", Wide(range).c_str(), SS_CENTER, kIdRange, {7, 36, 207, 46});
      make(L"BUTTON", L"OK", WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, {50, 62, 100, 76});
      make(L"BUTTON", L"Cancel", WS_TABSTOP | BS_PUSHBUTTON, IDCANCEL, {114, 62, 164, 76});
      SetFocus(edit);
      return FALSE;
    }
    if (!state) return FALSE;
    if (message == WM_VSCROLL && lParam && GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) == kIdTimeArrows) {
      const auto position = static_cast<int>(SendDlgItemMessageW(box, kIdTimeArrows, UDM_GETPOS32, 0, 0));
      char time[32];
      std::snprintf(time, sizeof time, "%.3f", position / 1000.0);
      SetDlgItemTextW(box, kIdTimeEdit, Wide(time).c_str());
      return TRUE;
    }
    if (message != WM_COMMAND) return FALSE;
    if (LOWORD(wParam) == kIdTimeEdit && HIWORD(wParam) == EN_CHANGE) {
      // A time that the page would take moves the arrows with it.
      const TimeSlider& slider = state->page->Slider();
      if (const TimeEntry entry = ParseExposureTime(EditText(box, kIdTimeEdit), slider.min, slider.max);
          entry.microseconds)
        SendDlgItemMessageW(box, kIdTimeArrows, UDM_SETPOS32, 0,
                            static_cast<LPARAM>(ArrowPosition(*entry.microseconds)));
      return TRUE;
    }
    if (LOWORD(wParam) == IDCANCEL) EndDialog(box, IDCANCEL);
    if (LOWORD(wParam) == IDOK) {
      wchar_t text[257] = {};
      GetDlgItemTextW(box, kIdTimeEdit, text, 257);
      std::string narrow;
      for (const wchar_t* c = text; *c; ++c) narrow += static_cast<char>(*c < 0x80 ? *c : '?');
      if (const auto error = state->page->EnterTime(narrow)) {
        SetFocus(GetDlgItem(box, kIdTimeEdit));
        MessageBoxW(box, Wide(*error).c_str(), L"Error", MB_OK | MB_ICONINFORMATION);
      } else {
        EndDialog(box, IDOK);
      }
    }
    return TRUE;
  }

  struct OptionsBox {
    ExposurePort* port;
    bool hasGain;
  };
  static constexpr int kIdPolicy = 1452, kIdMaxTime = 1041, kIdMaxGain = 1449, kIdThreshold = 1097, kIdPeakOn = 1221,
                       kIdPeakOff = 1209, kIdPercent = 1057, kIdOptionDefaults = 1099;

  static INT_PTR CALLBACK OptionsProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* state = reinterpret_cast<OptionsBox*>(GetWindowLongPtrW(box, DWLP_USER));
    if (message == WM_INITDIALOG) {
      SetWindowLongPtrW(box, DWLP_USER, lParam);
      state = reinterpret_cast<OptionsBox*>(lParam);
      const HFONT font = reinterpret_cast<HFONT>(SendMessageW(box, WM_GETFONT, 0, 0));
      const auto make = [&](const wchar_t* kind, const wchar_t* text, DWORD style, int id, RECT area) {
        MapDialogRect(box, &area);
        const HWND control = CreateWindowExW(0, kind, text, WS_CHILD | WS_VISIBLE | style, area.left, area.top,
                                             area.right - area.left, area.bottom - area.top, box,
                                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        return control;
      };
      const AutoExposureOptions options =
          ReadAutoExposureOptions(*state->port, state->hasGain, state->port->StoredPercent());
      make(L"STATIC", L"Policy:", 0, -1, {7, 9, 110, 19});
      const HWND policy =
          make(L"COMBOBOX", L"", WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, kIdPolicy, {112, 7, 327, 80});
      // Without gain, exposure is all that automatic exposure can change.
      constexpr std::array<const wchar_t*, 4> kPolicies{L"Exposure Only", L"Exposure Preferred (Default)", L"Gain Only",
                                                        L"Gain Preferred"};
      for (size_t item = 0; item < (state->hasGain ? kPolicies.size() : 1); ++item)
        SendMessageW(policy, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kPolicies[item]));
      SendMessageW(policy, CB_SETCURSEL, state->hasGain ? options.policy : 0, 0);
      EnableWindow(policy, state->hasGain);
      struct Row {
        const wchar_t* label;
        int id;
        std::wstring value;
        const wchar_t* range;
        int arrows, low, high;
      };
      const std::array<Row, 3> rows{{
          {L"Maximum Exposure Time:", kIdMaxTime, std::to_wstring(options.maxTimeMs),
           L"(Range:[10, 5000], Default:350ms)", 1447, 10, 5000},
          {L"Maximum Gain:", kIdMaxGain, std::to_wstring(options.maxGain), L"(Range:[100, 5000], Default:500)", 1448,
           100, 5000},
          {L"Threshold:", kIdThreshold, std::to_wstring(options.threshold), L"(Range:[2, 15], Default:5)", 1109, 2, 15},
      }};
      for (size_t row = 0; row < rows.size(); ++row) {
        const int top = 26 + static_cast<int>(row) * 17;
        make(L"STATIC", rows[row].label, 0, -1, {7, top + 2, 110, top + 12});
        const HWND edit = make(L"EDIT", rows[row].value.c_str(), WS_TABSTOP | WS_BORDER | ES_NUMBER | ES_RIGHT,
                               rows[row].id, {112, top, 152, top + 13});
        SendMessageW(edit, EM_LIMITTEXT, rows[row].id == kIdThreshold ? 2 : 5, 0);
        AttachUpDown(box, rows[row].id, rows[row].arrows, rows[row].low, rows[row].high);
        make(L"STATIC", rows[row].range, 0, -1, {156, top + 2, 327, top + 12});
        if (rows[row].id == kIdMaxGain) {
          EnableWindow(edit, state->hasGain);
          EnableWindow(GetDlgItem(box, rows[row].arrows), state->hasGain);
        }
      }
      make(L"BUTTON", L"Peak mode of brightness calculation method", BS_GROUPBOX, -1, {7, 78, 327, 112});
      make(L"BUTTON", L"Enable", WS_TABSTOP | BS_AUTORADIOBUTTON | WS_GROUP, kIdPeakOn, {14, 92, 64, 104});
      make(L"BUTTON", L"Disable", BS_AUTORADIOBUTTON, kIdPeakOff, {70, 92, 120, 104});
      make(L"STATIC", L"Percent:", 0, -1, {150, 94, 190, 104});
      const HWND percent = make(L"EDIT", std::to_wstring(options.percent).c_str(),
                                WS_TABSTOP | WS_BORDER | ES_NUMBER | ES_RIGHT, kIdPercent, {192, 92, 222, 105});
      SendMessageW(percent, EM_LIMITTEXT, 2, 0);
      AttachUpDown(box, kIdPercent, 1354, 1, 99);
      CheckDlgButton(box, options.peak ? kIdPeakOn : kIdPeakOff, BST_CHECKED);
      make(L"STATIC",
           L"Tips: Calculate the average brightness of specified percentage top brightest pixels in interest area. "
           L"Enable the peak mode option when the background is dark and the target is overexposed in average mode. "
           L"Frame rate may be affected when this option is enabled due to higher CPU consumption.",
           0, -1, {7, 116, 327, 152});
      make(L"BUTTON", L"Defaults", WS_TABSTOP | BS_PUSHBUTTON, kIdOptionDefaults, {7, 158, 57, 172});
      make(L"BUTTON", L"OK", WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, {213, 158, 263, 172});
      make(L"BUTTON", L"Cancel", WS_TABSTOP | BS_PUSHBUTTON, IDCANCEL, {270, 158, 320, 172});
      return TRUE;
    }
    if (message != WM_COMMAND || !state || HIWORD(wParam) != BN_CLICKED) return FALSE;
    if (LOWORD(wParam) == IDCANCEL) EndDialog(box, IDCANCEL);
    if (LOWORD(wParam) == kIdOptionDefaults) {
      // The factory values, shown only: the camera hears of them with OK.
      const AutoExposureOptions defaults;
      if (state->hasGain) {
        SendDlgItemMessageW(box, kIdPolicy, CB_SETCURSEL, defaults.policy, 0);
        SetDlgItemInt(box, kIdMaxGain, static_cast<UINT>(defaults.maxGain), FALSE);
      }
      SetDlgItemInt(box, kIdMaxTime, defaults.maxTimeMs, FALSE);
      SetDlgItemInt(box, kIdThreshold, static_cast<UINT>(defaults.threshold), FALSE);
      CheckRadioButton(box, kIdPeakOn, kIdPeakOff, kIdPeakOff);
      SetDlgItemInt(box, kIdPercent, static_cast<UINT>(defaults.percent), FALSE);
      return TRUE;
    }
    if (LOWORD(wParam) != IDOK) return TRUE;
    const auto text = [box](int id) {
      wchar_t typed[16] = {};
      GetDlgItemTextW(box, id, typed, 16);
      std::string narrow;
      for (const wchar_t* c = typed; *c; ++c) narrow += static_cast<char>(*c < 0x80 ? *c : '?');
      return narrow;
    };
    AutoExposureTexts texts{text(kIdMaxTime),
                            text(kIdMaxGain),
                            text(kIdThreshold),
                            text(kIdPercent),
                            static_cast<int>(SendDlgItemMessageW(box, kIdPolicy, CB_GETCURSEL, 0, 0)),
                            IsDlgButtonChecked(box, kIdPeakOn) == BST_CHECKED};
    const AutoExposureResult result = ApplyAutoExposureOptions(*state->port, state->hasGain, texts);
    if (result.badField >= 0) {
      constexpr std::array kFields{kIdMaxTime, kIdMaxGain, kIdThreshold, kIdPercent};
      SetFocus(GetDlgItem(box, kFields[static_cast<size_t>(result.badField)]));
      MessageBoxW(box, L"The input value is invalid.", L"Error", MB_OK | MB_ICONWARNING);
      return TRUE;
    }
    // The percent is kept also while peak mode is off, for the next time it is turned on.
    if (result.percentToStore && state->port->IsOpen()) state->port->StorePercent(*result.percentToStore);
    EndDialog(box, IDOK);
    return TRUE;
  }

  void AskOptions(HWND page) {
    struct {
      DLGTEMPLATE header;
      WORD menu = 0, windowClass = 0;
      wchar_t title[14] = L"Auto Exposure";
      WORD pointSize = 8;
      wchar_t font[14] = L"MS Shell Dlg";
    } layout{};
    layout.header.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | DS_SETFONT;
    layout.header.cx = 334;
    layout.header.cy = 181;
    OptionsBox box{&port_, page_.HasGain()};
    if (DialogBoxIndirectParamW(reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(page, GWLP_HINSTANCE)), &layout.header,
                                page, OptionsProc, reinterpret_cast<LPARAM>(&box)) == IDOK)
      page_.OnEvent(7);
  }

  void AskTime(HWND page) {
    struct {
      DLGTEMPLATE header;
      WORD menu = 0, windowClass = 0;
      wchar_t title[14] = L"Exposure Time";
      WORD pointSize = 8;
      wchar_t font[14] = L"MS Shell Dlg";
    } layout{};
    layout.header.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | DS_SETFONT;
    layout.header.cx = 214;
    layout.header.cy = 84;
    TimeBox box{&page_};
    DialogBoxIndirectParamW(reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(page, GWLP_HINSTANCE)), &layout.header, page,
                            TimeBoxProc, reinterpret_cast<LPARAM>(&box));
  }

  ExposurePort& port_;
  ExposurePage page_;
  ValueButton timeButton_;
  std::string shownTime_;
};

// Controls of the colour pages.
constexpr int kIdOnce = 1055, kIdContinuous = 1102, kIdWbOptions = 1061;
constexpr int kSliderRow = 26;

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
  auto* state = reinterpret_cast<IntervalBox*>(GetWindowLongPtrW(box, DWLP_USER));
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrW(box, DWLP_USER, lParam);
    state = reinterpret_cast<IntervalBox*>(lParam);
    const HFONT font = reinterpret_cast<HFONT>(SendMessageW(box, WM_GETFONT, 0, 0));
    const auto make = [&](const wchar_t* kind, const wchar_t* text, DWORD style, int id, RECT area) {
      MapDialogRect(box, &area);
      const HWND control = CreateWindowExW(0, kind, text, WS_CHILD | WS_VISIBLE | style, area.left, area.top,
                                           area.right - area.left, area.bottom - area.top, box,
                                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
      SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
      return control;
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
    for (const SliderSpec& spec : page_.Specs()) {
      controls.push_back({-1, ControlKind::Label, spec.label, 4, y, 80, 10});
      controls.push_back({spec.valueId, ControlKind::Value, "0", 123, y, 53, 10});
      controls.push_back({spec.sliderId, ControlKind::Slider, "", 2, y + 10, 174, 12});
      y += kSliderRow;
    }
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
    struct {
      DLGTEMPLATE header;
      WORD menu = 0, windowClass = 0;
      wchar_t title[14] = L"White Balance";
      WORD pointSize = 8;
      wchar_t font[14] = L"MS Shell Dlg";
    } layout{};
    layout.header.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | DS_SETFONT;
    layout.header.cx = 214;
    layout.header.cy = 57;
    const int before = page_.OptionsInterval();
    IntervalBox box{before};
    if (DialogBoxIndirectParamW(reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(page, GWLP_HINSTANCE)), &layout.header,
                                page, IntervalBoxProc, reinterpret_cast<LPARAM>(&box)) == IDOK)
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
    const auto& radios = page_.Spec().radios;
    for (size_t radio = 0; radio < radios.size(); ++radio)
      if (radios[radio].id == id) {
        page_.Click(radio);
        return true;
      }
    return false;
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

/// The value texts of a slider page, one after the other.
constexpr int kIdFirstValue = 2100;

class SliderView final : public PageView {
 public:
  SliderView(SettingPort& port, SliderPageKind kind) : page_(port, kind) {}

  std::vector<ControlSpec> Controls() const override {
    std::vector<ControlSpec> controls;
    int y = 2;
    const auto& sliders = page_.Spec().sliders;
    for (size_t slider = 0; slider < sliders.size(); ++slider) {
      controls.push_back({-1, ControlKind::Label, sliders[slider].label, 4, y, 80, 10});
      controls.push_back({kIdFirstValue + static_cast<int>(slider), ControlKind::Value, "0", 123, y, 53, 10});
      controls.push_back({sliders[slider].id, ControlKind::Slider, "", 2, y + 10, 174, 12});
      y += kSliderRow;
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
    const auto& buttons = page_.Spec().buttons;
    for (size_t button = 0; button < buttons.size(); ++button)
      if (buttons[button].id == id) {
        page_.Press(button);
        return true;
      }
    return false;
  }
  void OnSlider(int id, int position) override {
    const auto& sliders = page_.Spec().sliders;
    for (size_t slider = 0; slider < sliders.size(); ++slider)
      if (sliders[slider].id == id) page_.Move(slider, position);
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
    for (size_t box = 0; box < kFlipBoxes.size(); ++box)
      if (kFlipBoxes[box].id == id) {
        page_.Check(box, IsDlgButtonChecked(page, id) == BST_CHECKED);
        return true;
      }
    return false;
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

// Controls of the calibration pages.
constexpr int kIdCalibrationEnable = 1102, kIdCalibrationCapture = 1092, kIdQuantity = 1041, kIdProgress = 1453,
              kIdImport = 1101, kIdExport = 1131, kIdQuantityArrows = 1447;

std::wstring WideOf(const char* text) { return Wide(text); }

class CalibrationView final : public PageView {
 public:
  CalibrationView(CalibrationPort& port, Calibration calibration) : page_(port, calibration) {}

  std::vector<ControlSpec> Controls() const override {
    const char* notice = page_.Kind().calibration == Calibration::FlatField
                             ? "Remove the samples from the field of view. Click the \"Capture\" button to obtain the "
                               "background for flat field correction. Check \"Enable\" button to perform the flat "
                               "field correction function."
                             : "Cover the lens, and then push the \"Capture\" button to capture the dark field. Check "
                               "the \"Enable\" button to enable \"Dark Field Correction\".";
    return {{-1, ControlKind::Label, notice, 4, 2, 172, 34},
            {kIdCalibrationEnable, ControlKind::CheckBox, "Enable", 4, 39, 60, 12},
            {-1, ControlKind::Label, "Quantity:", 70, 41, 40, 10},
            {kIdQuantity, ControlKind::Edit, "", 112, 39, 24, 12},
            {kIdProgress, ControlKind::Value, "", 138, 41, 38, 10},
            {kIdCalibrationCapture, ControlKind::PushButton, "Capture", 4, 55, 54, 15},
            {kIdImport, ControlKind::PushButton, "Import...", 63, 55, 54, 15},
            {kIdExport, ControlKind::PushButton, "Export...", 122, 55, 54, 15}};
  }
  void Created(HWND page) override {
    SendDlgItemMessageW(page, kIdQuantity, EM_LIMITTEXT, 2, 0);
    SetDlgItemInt(page, kIdQuantity, static_cast<UINT>(page_.InitialQuantity()), FALSE);
    AttachUpDown(page, kIdQuantity, kIdQuantityArrows, 1, 99);
  }
  void OnEvent(int code) override { page_.OnEvent(code); }
  bool OnCommand(HWND page, int id, int notification) override {
    if (notification != BN_CLICKED) return false;
    switch (id) {
      case kIdCalibrationCapture: page_.Capture(EditText(page, kIdQuantity)); return true;
      case kIdCalibrationEnable:
        page_.CheckEnable(IsDlgButtonChecked(page, kIdCalibrationEnable) == BST_CHECKED);
        return true;
      case kIdImport:
      case kIdExport: {
        const std::string path = AskPath(page, id == kIdImport);
        if (path.empty()) return true;
        if (id == kIdImport)
          page_.Import(path);
        else
          page_.Export(path);
        return true;
      }
      default: return false;
    }
  }
  void Show(HWND page) override {
    const bool on = page_.Enabled();
    for (const int id : {kIdCalibrationCapture, kIdImport, kIdQuantity, kIdQuantityArrows}) Enable(page, id, on);
    Check(page, kIdCalibrationEnable, page_.EnableChecked());
    Enable(page, kIdCalibrationEnable, page_.EnableEnabled());
    Enable(page, kIdExport, page_.ExportEnabled());
    SetText(page, kIdProgress, page_.Progress());
  }

 private:
  std::string AskPath(HWND page, bool open) const {
    const CalibrationKind& kind = page_.Kind();
    std::wstring filter =
        WideOf(kind.filterName) + L'\0' + WideOf(kind.pattern) + L'\0' + L"All Files (*.*)" + L'\0' + L"*.*" + L'\0';
    const std::wstring extension = WideOf(kind.extension);
    wchar_t file[MAX_PATH] = {};
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = page;
    dialog.lpstrFilter = filter.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = file;
    dialog.nMaxFile = MAX_PATH;
    dialog.lpstrDefExt = extension.c_str();
    dialog.Flags = OFN_EXPLORER | OFN_ENABLESIZING | OFN_HIDEREADONLY |
                   (open ? OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST : OFN_OVERWRITEPROMPT);
    if (!(open ? GetOpenFileNameW(&dialog) : GetSaveFileNameW(&dialog))) return {};
    const int length = WideCharToMultiByte(CP_UTF8, 0, file, -1, nullptr, 0, nullptr, nullptr);
    std::string path(length > 0 ? length - 1 : 0, '\0');
    if (length > 1) WideCharToMultiByte(CP_UTF8, 0, file, -1, path.data(), length, nullptr, nullptr);
    return path;
  }

  CalibrationPage page_;
};

// Controls of the preset page and its name box.
constexpr int kIdPresetList = 1452, kIdPresetSave = 1112, kIdPresetLoad = 1114, kIdPresetOverwrite = 1117,
              kIdPresetName = 1041;

constexpr int kIdPresetManagement = 1122;

class PresetView final : public PageView {
 public:
  PresetView(PresetPort& port, PresetFiles files) : port_(port), files_(std::move(files)), page_(port) {}

  std::vector<ControlSpec> Controls() const override {
    return {{kIdPresetList, ControlKind::DropDownList, "", 2, 2, 176, 100},
            {kIdPresetSave, ControlKind::PushButton, "Save...", 4, 19, 54, 15},
            {kIdPresetLoad, ControlKind::PushButton, "Load", 63, 19, 54, 15},
            {kIdPresetOverwrite, ControlKind::PushButton, "Overwrite", 122, 19, 54, 15},
            {kIdPresetManagement, ControlKind::PushButton, "Management...", 63, 37, 54, 15}};
  }
  void OnEvent(int code) override { page_.OnEvent(code); }
  bool OnCommand(HWND page, int id, int notification) override {
    if (id == kIdPresetList && notification == CBN_SELCHANGE) {
      page_.Select(static_cast<int>(SendDlgItemMessageW(page, id, CB_GETCURSEL, 0, 0)));
      return true;
    }
    if (notification != BN_CLICKED) return false;
    switch (id) {
      case kIdPresetSave: {
        std::u16string name;
        if (AskPresetName(page, name)) page_.Save(name);
        return true;
      }
      case kIdPresetLoad: page_.Load(); return true;
      case kIdPresetOverwrite: page_.Overwrite(); return true;
      case kIdPresetManagement:
        if (RunPresetManagement(page, port_, files_)) page_.Managed();
        return true;
      default: return false;
    }
  }
  void Show(HWND page) override {
    const HWND list = GetDlgItem(page, kIdPresetList);
    SendMessageW(list, CB_RESETCONTENT, 0, 0);
    for (const std::u16string& item : page_.Items()) {
      const std::wstring wide(item.begin(), item.end());
      SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide.c_str()));
    }
    SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(page_.Selected()), 0);
    for (const int id : {kIdPresetList, kIdPresetSave, kIdPresetLoad, kIdPresetManagement})
      Enable(page, id, page_.Enabled());
    Enable(page, kIdPresetOverwrite, page_.OverwriteEnabled());
  }

 private:
  PresetPort& port_;
  PresetFiles files_;
  PresetPage page_;
};

struct NameBox {
  std::u16string* name;
};

INT_PTR CALLBACK NameBoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
  const auto update = [box] {
    wchar_t text[PresetRecord::kNameChars] = {};
    GetDlgItemTextW(box, kIdPresetName, text, PresetRecord::kNameChars);
    const std::u16string typed(text, text + wcslen(text));
    EnableWindow(GetDlgItem(box, IDOK), ConfirmPresetName(typed).has_value());
    return typed;
  };
  switch (message) {
    case WM_INITDIALOG: {
      SetWindowLongPtrW(box, DWLP_USER, lParam);
      const HFONT font = reinterpret_cast<HFONT>(SendMessageW(box, WM_GETFONT, 0, 0));
      const auto make = [&](const wchar_t* kind, const wchar_t* text, DWORD style, int id, RECT area) {
        MapDialogRect(box, &area);
        const HWND control = CreateWindowExW(0, kind, text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, area.left,
                                             area.top, area.right - area.left, area.bottom - area.top, box,
                                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        return control;
      };
      const HWND edit = make(L"EDIT", L"", WS_BORDER | ES_AUTOHSCROLL, kIdPresetName, {7, 7, 193, 21});
      // The name field of a preset holds this many characters and its end.
      SendMessageW(edit, EM_LIMITTEXT, PresetRecord::kMaxName, 0);
      make(L"BUTTON", L"OK", BS_DEFPUSHBUTTON, IDOK, {89, 28, 139, 42});
      make(L"BUTTON", L"Cancel", BS_PUSHBUTTON, IDCANCEL, {143, 28, 193, 42});
      update();
      SetFocus(edit);
      return FALSE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == kIdPresetName && HIWORD(wParam) == EN_CHANGE) {
        update();
      } else if (LOWORD(wParam) == IDOK) {
        if (const auto name = ConfirmPresetName(update())) {
          *reinterpret_cast<NameBox*>(GetWindowLongPtrW(box, DWLP_USER))->name = *name;
          EndDialog(box, IDOK);
        }
      } else if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(box, IDCANCEL);
      }
      return TRUE;
    default: return FALSE;
  }
}

// Controls of the preset management.
constexpr int kIdManagementList = 1005, kIdRename = 1123, kIdRemove = 1124, kIdDown = 1121, kIdUp = 1120,
              kIdExportPresets = 1119, kIdImportPresets = 1118;

struct ManagementBox {
  PresetManagement management;
  const PresetFiles& files;
  bool stored = false;
};

std::string AskPresetFile(HWND owner, bool open) {
  static constexpr wchar_t kFilter[] = L"Preset Files (*.pgt)\0*.pgt\0All Files (*.*)\0*.*\0";
  wchar_t file[MAX_PATH] = {};
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner;
  dialog.lpstrFilter = kFilter;
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = file;
  dialog.nMaxFile = MAX_PATH;
  dialog.lpstrDefExt = L"pgt";
  dialog.lpstrTitle = open ? L"Import" : L"Export";
  dialog.Flags = OFN_EXPLORER | OFN_ENABLESIZING | (open ? OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST : OFN_OVERWRITEPROMPT);
  if (!(open ? GetOpenFileNameW(&dialog) : GetSaveFileNameW(&dialog))) return {};
  const int length = WideCharToMultiByte(CP_UTF8, 0, file, -1, nullptr, 0, nullptr, nullptr);
  std::string path(length > 0 ? length - 1 : 0, '\0');
  if (length > 1) WideCharToMultiByte(CP_UTF8, 0, file, -1, path.data(), length, nullptr, nullptr);
  return path;
}

void FillManagement(HWND box, ManagementBox& state) {
  const HWND list = GetDlgItem(box, kIdManagementList);
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  const auto& records = state.management.Records();
  for (size_t index = 0; index < records.size(); ++index) {
    const std::u16string name = records[index].Name();
    const std::wstring row = std::to_wstring(index + 1) + L"\t" + std::wstring(name.begin(), name.end());
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.c_str()));
  }
  for (const int row : state.management.Selection()) SendMessageW(list, LB_SETSEL, TRUE, row);
}

void UpdateManagementButtons(HWND box, ManagementBox& state) {
  const HWND list = GetDlgItem(box, kIdManagementList);
  std::vector<int> rows(static_cast<size_t>(std::max<LRESULT>(SendMessageW(list, LB_GETSELCOUNT, 0, 0), 0)));
  if (!rows.empty()) SendMessageW(list, LB_GETSELITEMS, rows.size(), reinterpret_cast<LPARAM>(rows.data()));
  state.management.SelectRows(rows);
  const PresetManagement& management = state.management;
  EnableWindow(GetDlgItem(box, kIdRename), management.RenameEnabled());
  EnableWindow(GetDlgItem(box, kIdRemove), management.RemoveEnabled());
  EnableWindow(GetDlgItem(box, kIdUp), management.UpEnabled());
  EnableWindow(GetDlgItem(box, kIdDown), management.DownEnabled());
  EnableWindow(GetDlgItem(box, kIdExportPresets), management.ExportEnabled());
}

INT_PTR CALLBACK ManagementProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* state = reinterpret_cast<ManagementBox*>(GetWindowLongPtrW(box, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      SetWindowLongPtrW(box, DWLP_USER, lParam);
      state = reinterpret_cast<ManagementBox*>(lParam);
      const HFONT font = reinterpret_cast<HFONT>(SendMessageW(box, WM_GETFONT, 0, 0));
      const auto make = [&](const wchar_t* kind, const wchar_t* text, DWORD style, int id, RECT area) {
        MapDialogRect(box, &area);
        const HWND control = CreateWindowExW(0, kind, text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, area.left,
                                             area.top, area.right - area.left, area.bottom - area.top, box,
                                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
      };
      make(L"LISTBOX", L"",
           WS_BORDER | WS_VSCROLL | LBS_EXTENDEDSEL | LBS_NOTIFY | LBS_USETABSTOPS | LBS_NOINTEGRALHEIGHT,
           kIdManagementList, {7, 7, 160, 150});
      const std::array<std::pair<int, const wchar_t*>, 8> buttons{{{kIdRename, L"Rename..."},
                                                                   {kIdRemove, L"Remove"},
                                                                   {kIdUp, L"Up"},
                                                                   {kIdDown, L"Down"},
                                                                   {kIdImportPresets, L"Import..."},
                                                                   {kIdExportPresets, L"Export..."},
                                                                   {IDOK, L"OK"},
                                                                   {IDCANCEL, L"Cancel"}}};
      for (size_t button = 0; button < buttons.size(); ++button) {
        const int top = 7 + static_cast<int>(button) * 18 + (button >= 6 ? 10 : 0);
        make(L"BUTTON", buttons[button].second, buttons[button].first == IDOK ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON,
             buttons[button].first, {166, top, 226, top + 15});
      }
      FillManagement(box, *state);
      UpdateManagementButtons(box, *state);
      return TRUE;
    }
    case WM_COMMAND: {
      if (!state) return FALSE;
      const int id = LOWORD(wParam);
      if (id == kIdManagementList) {
        if (HIWORD(wParam) == LBN_SELCHANGE) UpdateManagementButtons(box, *state);
        return TRUE;
      }
      PresetManagement& management = state->management;
      switch (id) {
        case kIdRename: {
          if (!management.RenameEnabled()) return TRUE;
          std::u16string name = management.Records()[management.Selection()[0]].Name();
          if (AskPresetName(box, name)) management.Rename(name);
          break;
        }
        case kIdRemove: management.Remove(); break;
        case kIdUp: management.Up(); break;
        case kIdDown: management.Down(); break;
        case kIdImportPresets:
          if (const std::string path = AskPresetFile(box, true); !path.empty())
            management.Import(path, state->files.read);
          break;
        case kIdExportPresets:
          if (const std::string path = AskPresetFile(box, false); !path.empty())
            management.Export(path, state->files.make, state->files.write);
          break;
        case IDOK:
          // A store that refuses the list keeps the box open, so that nothing the user did is lost unseen.
          if (management.Ok()) {
            state->stored = true;
            EndDialog(box, IDOK);
          }
          return TRUE;
        case IDCANCEL: EndDialog(box, IDCANCEL); return TRUE;
        default: return FALSE;
      }
      FillManagement(box, *state);
      UpdateManagementButtons(box, *state);
      return TRUE;
    }
    default: return FALSE;
  }
}

}  // namespace

bool RunPresetManagement(HWND owner, PresetPort& port, const PresetFiles& files) {
  struct {
    DLGTEMPLATE header;
    WORD menu = 0, windowClass = 0;
    wchar_t title[11] = L"Management";
    WORD pointSize = 8;
    wchar_t font[14] = L"MS Shell Dlg";
  } layout{};
  layout.header.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | DS_SETFONT;
  layout.header.cx = 233;
  layout.header.cy = 157;
  ManagementBox box{PresetManagement(port), files};
  DialogBoxIndirectParamW(reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(owner, GWLP_HINSTANCE)), &layout.header, owner,
                          ManagementProc, reinterpret_cast<LPARAM>(&box));
  return box.stored;
}

bool AskPresetName(HWND owner, std::u16string& name) {
  struct {
    DLGTEMPLATE header;
    WORD menu = 0, windowClass = 0;
    wchar_t title[5] = L"Name";
    WORD pointSize = 8;
    wchar_t font[14] = L"MS Shell Dlg";
  } layout{};
  layout.header.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | DS_SETFONT;
  layout.header.cx = 200;
  layout.header.cy = 49;
  NameBox box{&name};
  return DialogBoxIndirectParamW(reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(owner, GWLP_HINSTANCE)), &layout.header,
                                 owner, NameBoxProc, reinterpret_cast<LPARAM>(&box)) == IDOK;
}

PageWindow::PageWindow(HWND parent, HWND units, HINSTANCE module, std::unique_ptr<PageView> view, int width)
    : view_(std::move(view)), units_(units) {
  static const ATOM registered = [module] {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = &PageWindow::WindowProc;
    windowClass.hInstance = module;
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kPageClass;
    return RegisterClassW(&windowClass);
  }();
  (void)registered;
  const std::vector<ControlSpec> controls = view_->Controls();
  int bottom = 0;
  for (const ControlSpec& control : controls)
    if (control.kind != ControlKind::DropDownList && control.kind != ControlKind::EditCombo)
      bottom = std::max(bottom, control.y + control.height);
    else
      bottom = std::max(bottom, control.y + 14);
  RECT box{0, 0, kPageWidthUnits, bottom + 3};
  MapDialogRect(units, &box);
  height_ = box.bottom;
  window_ = CreateWindowExW(WS_EX_CONTROLPARENT, kPageClass, L"", WS_CHILD | WS_CLIPSIBLINGS, 0, 0, width, height_,
                            parent, nullptr, module, this);
  if (!window_) return;
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SendMessageW(window_, WM_SETFONT, SendMessageW(units, WM_GETFONT, 0, 0), FALSE);
  CreateControls(window_, module, controls, POINT{0, 0}, units);
  view_->Created(window_);
  view_->OnEvent(18);
  view_->Show(window_);
}

PageWindow::~PageWindow() {
  if (window_ && IsWindow(window_)) {
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
}

void PageWindow::OnEvent(int code) {
  view_->OnEvent(code);
  if (window_) view_->Show(window_);
}

LRESULT CALLBACK PageWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<PageWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!self) return DefWindowProcW(window, message, wParam, lParam);
  switch (message) {
    case WM_COMMAND:
      if (self->view_->OnCommand(window, LOWORD(wParam), HIWORD(wParam))) {
        self->view_->Show(window);
        return 0;
      }
      // What the page does not take, such as the Snap button, is the dialog's.
      return SendMessageW(self->units_, message, wParam, lParam);
    case WM_HSCROLL:
      if (lParam) {
        const HWND slider = reinterpret_cast<HWND>(lParam);
        self->view_->OnSlider(GetDlgCtrlID(slider), static_cast<int>(SendMessageW(slider, TBM_GETPOS, 0, 0)));
        self->view_->Show(window);
      }
      return 0;
    case WM_VSCROLL:
      // Arrows beside an edit step its number, which the page takes as when the user leaves the edit.
      if (const int edit = lParam ? UpDownBuddy(reinterpret_cast<HWND>(lParam)) : 0) {
        if (LOWORD(wParam) == SB_THUMBPOSITION) {
          self->view_->OnCommand(window, edit, EN_KILLFOCUS);
          self->view_->Show(window);
        }
        return 0;
      }
      return DefWindowProcW(window, message, wParam, lParam);
    case WM_TIMER:
      self->view_->OnTimer();
      self->view_->Show(window);
      return 0;
    case kMsgPageToggled:
      self->view_->OnEvent(kPageToggled);
      self->view_->Show(window);
      return 0;
    case WM_GETFONT: return SendMessageW(self->units_, WM_GETFONT, 0, 0);
    default: return DefWindowProcW(window, message, wParam, lParam);
  }
}

std::unique_ptr<PageView> MakeExposureView(ExposurePort& port, bool hasGain) {
  return std::make_unique<ExposureView>(port, hasGain);
}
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
std::unique_ptr<PageView> MakePresetView(PresetPort& port, PresetFiles files) {
  return std::make_unique<PresetView>(port, std::move(files));
}
std::unique_ptr<PageView> MakeCalibrationView(CalibrationPort& port, Calibration calibration) {
  return std::make_unique<CalibrationView>(port, calibration);
}

}  // namespace orvex::pages
