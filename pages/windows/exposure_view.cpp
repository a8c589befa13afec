// The exposure page's window, with its boxes for the exposure time and the automatic exposure options.

#include "pages/windows/settings_window.h"

#include <commctrl.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <limits>
#include <string>

#include "pages/camera_page.h"
#include "pages/windows/controls.h"
#include "pages/windows/modal_box.h"

namespace orvex::pages {
namespace {

// Controls of the exposure page.
constexpr int kIdAuto = 1046, kIdTargetValue = 1052, kIdTarget = 1048, kIdTimeButton = 1054, kIdTime = 1051,
              kIdGainValue = 1058, kIdGain = 1053, kIdOptions = 1092, kIdDefaults = 1006;

/// The exposure-time button reads as a flat, right-aligned value until the mouse is over it, and then as a push
/// button.
class ValueButton {
 public:
  // Stores this object's address in a window property and then swaps the window procedure, in that
  // order, since Proc finds the object through the property. The object must therefore stay at its
  // address for as long as the button lives. A missing button is ignored.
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

  // Switches the button between two looks by changing its style: owner-drawn while the mouse is
  // away, and an ordinary push button while it is over it. Messages other than the value's
  // painting still reach the button's previous procedure, so clicks and keys work as usual.
  static LRESULT CALLBACK Proc(HWND button, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = static_cast<ValueButton*>(GetPropW(button, kProperty));
    if (!self) return DefWindowProcW(button, message, wParam, lParam);
    const WNDPROC previous = self->previous_;
    switch (message) {
      case WM_MOUSEMOVE:
        // Mouse moves come in a stream; only the first one after entry changes the style and asks
        // for the leave message.
        if (!self->hovered_) {
          self->hovered_ = true;
          // The button type sits in the low bits of the style. Clearing them leaves type 0,
          // BS_PUSHBUTTON, and the system draws the button again.
          SetWindowLongPtrW(button, GWL_STYLE, GetWindowLongPtrW(button, GWL_STYLE) & ~kOwnerDrawBits);
          InvalidateRect(button, nullptr, TRUE);
          TRACKMOUSEEVENT leave{sizeof leave, TME_LEAVE, button, 0};
          // A request for WM_MOUSELEAVE is used up once the message has come, so it is made anew
          // at each entry. Without it the button would stay in its push-button look.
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
        // The enabled state is tested as well, so a disabled button reads as a grey value even
        // while hovered_ is set.
        if (!self->hovered_ || !IsWindowEnabled(button)) {
          self->PaintValue();
          // BeginPaint and EndPaint have already dealt with the invalid area, so the message must
          // not go on to the button's own painting.
          return 0;
        }
        break;
      case WM_NCDESTROY:
        // Undoes Attach in the button's last message. The saved pointer in previous still passes
        // that message on after the property is gone.
        SetWindowLongPtrW(button, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
        RemovePropW(button, kProperty);
        break;
      default: break;
    }
    return CallWindowProcW(previous, button, message, wParam, lParam);
  }

  // Draws the button's text flat on the dialog colour. It runs only inside WM_PAINT, as BeginPaint
  // requires.
  void PaintValue() const {
    PAINTSTRUCT paint;
    const HDC dc = BeginPaint(button_, &paint);
    RECT area;
    GetClientRect(button_, &area);
    FillRect(dc, &area, GetSysColorBrush(COLOR_BTNFACE));
    wchar_t text[64] = {};
    GetWindowTextW(button_, text, 64);
    // The page's font is borrowed, so the value matches the labels around it. The page may have
    // none set, and then the device context keeps its default font.
    const auto font = reinterpret_cast<HFONT>(SendMessageW(GetParent(button_), WM_GETFONT, 0, 0));
    const HGDIOBJ before = font ? SelectObject(dc, font) : nullptr;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(IsWindowEnabled(button_) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    DrawTextW(dc, text, -1, &area, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    // The borrowed font must leave the device context before painting ends.
    if (before) SelectObject(dc, before);
    EndPaint(button_, &paint);
  }

  HWND button_ = nullptr;
  WNDPROC previous_ = nullptr;
  bool hovered_ = false;
};

// Connects the exposure page's logic with its window. Clicks and slider moves go to page_, which
// holds the values and decides what is enabled; Show then copies that state into the controls. The
// two boxes differ: the time box works through page_, while the options box talks to the port
// directly and page_ is told to read again afterwards.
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
    // The buttons follow the last slider. With gain, that slider ends at 87 + 12 = 99 and the
    // buttons start at 106; without it, the time slider ends at 59 + 12 = 71 and they start at 80.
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
  // The button exists only once the page's window has been made, so it cannot be attached in the
  // constructor.
  void Created(HWND page) override { timeButton_.Attach(GetDlgItem(page, kIdTimeButton)); }
  void OnEvent(int code) override { page_.OnEvent(code); }
  // Returns true only for a click on one of the four controls handled here, and false for
  // everything else, so the caller can tell what was taken.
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
    // The text is compared here as well as in SetText, because the repaint below would otherwise
    // run on each refresh and make the button flicker.
    if (shownTime_ != page_.RealTimeText()) {
      shownTime_ = page_.RealTimeText();
      SetText(page, kIdTimeButton, shownTime_);
      // Drawn as a value, the button shows a new text only when it paints again.
      InvalidateRect(GetDlgItem(page, kIdTimeButton), nullptr, TRUE);
    }
    Enable(page, kIdTimeButton, page_.TimeEnabled());
    // The upper end is never below the lower one: if Last were smaller than First, the range would
    // shrink to the single position First.
    SetSlider(page, kIdTime, page_.Slider().First(), std::max(page_.Slider().First(), page_.Slider().Last()),
              page_.TimePosition(), page_.TimeEnabled());
    // Without gain, Controls made no gain row, so there is nothing to fill.
    if (page_.HasGain()) {
      SetText(page, kIdGainValue, page_.GainText());
      SetSlider(page, kIdGain, page_.GainMin(), page_.GainMax(), page_.GainPosition(), page_.GainEnabled());
    }
  }

 private:
  // Lives on the stack of AskTime, which is enough because the box is modal.
  struct TimeBox {
    ExposurePage* page;
  };

  /// A time in microseconds as a position of the arrows, which count in signed 32 bits.
  static int ArrowPosition(unsigned microseconds) {
    // Larger times stop at the highest position: 3,000,000,000 microseconds becomes 2,147,483,647.
    // The minimum is taken in unsigned arithmetic, before the cast, so the result is never
    // negative.
    return static_cast<int>(std::min<unsigned>(microseconds, std::numeric_limits<int>::max()));
  }

  // Runs the box that takes an exposure time in milliseconds. The edit's text is what counts; the
  // arrows only follow it or rewrite it. The camera side hears of the time on OK, through
  // EnterTime.
  static INT_PTR CALLBACK TimeBoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
    constexpr int kIdTimeEdit = 1041, kIdRange = 1446, kIdTimeArrows = 1447;
    auto* state = BoxState<TimeBox>(box, message, lParam);
    if (message == WM_INITDIALOG) {
      const auto make = [box](const wchar_t* kind, const wchar_t* text, DWORD style, int id, RECT area) {
        return MakeBoxControl(box, kind, text, style, id, area);
      };
      const TimeSlider& slider = state->page->Slider();
      char range[64];
      // The slider's limits are in microseconds, so 244 is shown as 0.244.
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
      // The buddy relation places the arrows at the edit's right edge. UDS_SETBUDDYINT is left
      // out, so they do not write their raw microseconds into it.
      SendMessageW(arrows, UDM_SETBUDDY, reinterpret_cast<WPARAM>(edit), 0);
      SendMessageW(arrows, UDM_SETRANGE32, static_cast<WPARAM>(ArrowPosition(slider.min)),
                   static_cast<LPARAM>(ArrowPosition(slider.max)));
      // Follows the range, because arrows keep a position only within the range they have at that
      // time.
      SendMessageW(arrows, UDM_SETPOS32, 0, static_cast<LPARAM>(ArrowPosition(exposed)));
      make(L"STATIC", L"ms", 0, -1, {144, 16, 160, 26});
      make(L"STATIC", Wide(range).c_str(), SS_CENTER, kIdRange, {7, 36, 207, 46});
      make(L"BUTTON", L"OK", WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, {50, 62, 100, 76});
      make(L"BUTTON", L"Cancel", WS_TABSTOP | BS_PUSHBUTTON, IDCANCEL, {114, 62, 164, 76});
      SetFocus(edit);
      // FALSE tells the dialog manager that the focus has been set here; TRUE would let it choose
      // a control itself.
      return FALSE;
    }
    // A dialog procedure is called before WM_INITDIALOG too, with WM_SETFONT for one, when there
    // is no state to work with yet.
    if (!state) return FALSE;
    if (message == WM_VSCROLL && lParam && GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) == kIdTimeArrows) {
      // Read with the 32-bit message, since the position packed into WM_VSCROLL has only 16 bits.
      // A position of 12345 is written as 12.345.
      const auto position = static_cast<int>(SendDlgItemMessageW(box, kIdTimeArrows, UDM_GETPOS32, 0, 0));
      char time[32];
      std::snprintf(time, sizeof time, "%.3f", position / 1000.0);
      // Setting the text raises EN_CHANGE, which sets the arrows' position below. The arrows do
      // not write the edit in return, so the exchange ends there.
      SetDlgItemTextW(box, kIdTimeEdit, Wide(time).c_str());
      return TRUE;
    }
    if (message != WM_COMMAND) return FALSE;
    if (LOWORD(wParam) == kIdTimeEdit && HIWORD(wParam) == EN_CHANGE) {
      // A time that the page would take moves the arrows with it.
      const TimeSlider& slider = state->page->Slider();
      // Half-typed or refused text yields no time and leaves the arrows where they were. No
      // message is shown while typing; errors wait for OK.
      if (const TimeEntry entry = ParseExposureTime(EditText(box, kIdTimeEdit), slider.min, slider.max);
          entry.microseconds)
        SendDlgItemMessageW(box, kIdTimeArrows, UDM_SETPOS32, 0,
                            static_cast<LPARAM>(ArrowPosition(*entry.microseconds)));
      return TRUE;
    }
    if (LOWORD(wParam) == IDCANCEL) EndDialog(box, IDCANCEL);
    if (LOWORD(wParam) == IDOK) {
      // EnterTime returns an error text when it refuses the entry, and nothing when it takes it.
      // After an error the box stays open with the typed text. The focus moves before the message
      // appears, so the user is back in the edit once it closes.
      if (const auto error = state->page->EnterTime(EditText(box, kIdTimeEdit))) {
        SetFocus(GetDlgItem(box, kIdTimeEdit));
        MessageBoxW(box, Wide(*error).c_str(), L"Error", MB_OK | MB_ICONINFORMATION);
      } else {
        EndDialog(box, IDOK);
      }
    }
    return TRUE;
  }

  // Carries the port and not the page, because the options are read and applied without going
  // through ExposurePage.
  struct OptionsBox {
    ExposurePort* port;
    bool hasGain;
  };
  // Control ids need to be unique only within their own box: 1041 is also the time box's edit, and
  // the two never share a window.
  static constexpr int kIdPolicy = 1452, kIdMaxTime = 1041, kIdMaxGain = 1449, kIdThreshold = 1097, kIdPeakOn = 1221,
                       kIdPeakOff = 1209, kIdPercent = 1057, kIdOptionDefaults = 1099;

  // Builds the automatic exposure options box from the values read through the port, and hands the
  // entries back as raw text on OK. Nothing is applied before that, so Cancel has nothing to undo.
  static INT_PTR CALLBACK OptionsProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* state = BoxState<OptionsBox>(box, message, lParam);
    if (message == WM_INITDIALOG) {
      const auto make = [box](const wchar_t* kind, const wchar_t* text, DWORD style, int id, RECT area) {
        return MakeBoxControl(box, kind, text, style, id, area);
      };
      // The stored percent is passed in beside the port, because it comes from the front end's
      // settings and not from a camera option.
      const AutoExposureOptions options =
          ReadAutoExposureOptions(*state->port, state->hasGain, state->port->StoredPercent());
      make(L"STATIC", L"Policy:", 0, -1, {7, 9, 110, 19});
      const HWND policy =
          make(L"COMBOBOX", L"", WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, kIdPolicy, {112, 7, 327, 80});
      // Without gain, exposure is all that automatic exposure can change.
      constexpr std::array<const wchar_t*, 4> kPolicies{L"Exposure Only", L"Exposure Preferred (Default)", L"Gain Only",
                                                        L"Gain Preferred"};
      // An item's place in the list is its policy value: the selected index goes straight into the
      // result, so the order of kPolicies must not change. Without gain only item 0 is offered.
      for (size_t item = 0; item < (state->hasGain ? kPolicies.size() : 1); ++item)
        SendMessageW(policy, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kPolicies[item]));
      SendMessageW(policy, CB_SETCURSEL, state->hasGain ? options.policy : 0, 0);
      EnableWindow(policy, state->hasGain);
      // The range text is merely shown, while low and high limit the arrows; a changed limit has
      // to be changed in both. A typed number is not held to them by the edit and is checked when
      // the options are applied.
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
        // Rows start at 26, 43 and 60. The last edit ends at 73, just above the group box at 78.
        const int top = 26 + static_cast<int>(row) * 17;
        make(L"STATIC", rows[row].label, 0, -1, {7, top + 2, 110, top + 12});
        const HWND edit = make(L"EDIT", rows[row].value.c_str(), WS_TABSTOP | WS_BORDER | ES_NUMBER | ES_RIGHT,
                               rows[row].id, {112, top, 152, top + 13});
        // Limits the digits, not the value: two are enough for a threshold of up to 15, and five
        // still let 99999 be typed.
        SendMessageW(edit, EM_LIMITTEXT, rows[row].id == kIdThreshold ? 2 : 5, 0);
        AttachUpDown(box, rows[row].id, rows[row].arrows, rows[row].low, rows[row].high);
        make(L"STATIC", rows[row].range, 0, -1, {156, top + 2, 327, top + 12});
        // Without gain the row is still made, only disabled, so its text can be read on OK like
        // the others.
        if (rows[row].id == kIdMaxGain) {
          EnableWindow(edit, state->hasGain);
          EnableWindow(GetDlgItem(box, rows[row].arrows), state->hasGain);
        }
      }
      make(L"BUTTON", L"Peak mode of brightness calculation method", BS_GROUPBOX, -1, {7, 78, 327, 112});
      // WS_GROUP starts a new radio group here, so Enable and Disable switch each other off.
      make(L"BUTTON", L"Enable", WS_TABSTOP | BS_AUTORADIOBUTTON | WS_GROUP, kIdPeakOn, {14, 92, 64, 104});
      make(L"BUTTON", L"Disable", BS_AUTORADIOBUTTON, kIdPeakOff, {70, 92, 120, 104});
      make(L"STATIC", L"Percent:", 0, -1, {150, 94, 190, 104});
      const HWND percent = make(L"EDIT", std::to_wstring(options.percent).c_str(),
                                WS_TABSTOP | WS_BORDER | ES_NUMBER | ES_RIGHT, kIdPercent, {192, 92, 222, 105});
      // Two digits fit the arrows' range of 1 to 99.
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
    // BN_CLICKED is 0, and Enter and Escape arrive with 0 in that word as well, so they pass.
    // Changes in the edits and the list stop here.
    if (message != WM_COMMAND || !state || HIWORD(wParam) != BN_CLICKED) return FALSE;
    if (LOWORD(wParam) == IDCANCEL) EndDialog(box, IDCANCEL);
    if (LOWORD(wParam) == kIdOptionDefaults) {
      // The factory values, shown only: the camera hears of them with OK.
      const AutoExposureOptions defaults;
      // Without gain the list holds a single policy and the gain row is disabled, so both keep
      // what they show.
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
    // EndDialog only marks the box for closing and returns, so a Cancel also comes through here
    // and must leave before anything is applied. Clicks on the radio buttons end here too.
    if (LOWORD(wParam) != IDOK) return TRUE;
    const auto text = [box](int id) { return EditText(box, id); };
    // The entries go over as typed, in the order time, gain, threshold, percent; kFields below
    // relies on the same order.
    AutoExposureTexts texts{text(kIdMaxTime),
                            text(kIdMaxGain),
                            text(kIdThreshold),
                            text(kIdPercent),
                            static_cast<int>(SendDlgItemMessageW(box, kIdPolicy, CB_GETCURSEL, 0, 0)),
                            IsDlgButtonChecked(box, kIdPeakOn) == BST_CHECKED};
    const AutoExposureResult result = ApplyAutoExposureOptions(*state->port, state->hasGain, texts);
    // A field number of 0 or more names the refused entry. The box then stays open, so the user
    // can correct it.
    if (result.badField >= 0) {
      // Turns the field number into the edit to focus: 0 is the maximum time, 3 the percent.
      constexpr std::array kFields{kIdMaxTime, kIdMaxGain, kIdThreshold, kIdPercent};
      SetFocus(GetDlgItem(box, kFields[static_cast<size_t>(result.badField)]));
      MessageBoxW(box, L"The input value is invalid.", L"Error", MB_OK | MB_ICONWARNING);
      return TRUE;
    }
    // The percent is kept also while peak mode is off, for the next time it is turned on.
    if (result.percentToStore && state->port->IsOpen()) state->port->StorePercent(*result.percentToStore);
    // Reached only when no field was refused. IDOK is what makes AskOptions refresh the page.
    EndDialog(box, IDOK);
    return TRUE;
  }

  // Shows the options box and waits for it, so its state can live on this stack. After OK the page
  // reads its values again, because the box changed them behind the page's back through the port;
  // after Cancel there is nothing new to read.
  void AskOptions(HWND page) {
    OptionsBox box{&port_, page_.HasGain()};
    if (RunModalBox(page, L"Auto Exposure", 334, 181, OptionsProc, &box) == IDOK) page_.OnEvent(kReadValues);
  }

  // The box's result is not needed: on OK, EnterTime has already given the time to the page.
  void AskTime(HWND page) {
    TimeBox box{&page_};
    RunModalBox(page, L"Exposure Time", 214, 84, TimeBoxProc, &box);
  }

  // Held by reference and also used by page_, so the port must outlive the view.
  ExposurePort& port_;
  ExposurePage page_;
  // The button's window property points at this member, so the view must not go away before the
  // button does.
  ValueButton timeButton_;
  // The time text last put on the button; empty at first, so the first real text is always
  // written.
  std::string shownTime_;
};

}  // namespace

// Whether there is gain is settled here for the view's whole life: it decides both the controls
// that are made and the policies on offer. The caller owns the view.
std::unique_ptr<PageView> MakeExposureView(ExposurePort& port, bool hasGain) {
  return std::make_unique<ExposureView>(port, hasGain);
}

}  // namespace orvex::pages
