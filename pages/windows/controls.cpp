/*
 * Brings Win32 controls into line with a page's state and touches them as little as possible.
 * SetText and FillList read back what a control shows and rewrite it only on a difference, so they
 * can be called again and again. NotifyOnEnter and EnterEditProc work as a pair through a window
 * property that carries the edit's EnterSubclass.
 */
#include "pages/windows/controls.h"

#include <commctrl.h>

namespace orvex::pages {

// Each char becomes one wide character without any decoding, so the text has to be ASCII.
std::wstring Wide(const std::string& text) { return {text.begin(), text.end()}; }

void SetText(HWND page, int id, const std::string& text) {
  const HWND control = GetDlgItem(page, id);
  if (!control) return;
  // Room for 127 characters; a longer text never compares equal and is simply set again.
  wchar_t shown[128] = {};
  GetWindowTextW(control, shown, 128);
  const std::wstring wide = Wide(text);
  if (wide != shown) SetWindowTextW(control, wide.c_str());
}

void SetSlider(HWND page, int id, int min, int max, int position, bool enabled) {
  const HWND slider = GetDlgItem(page, id);
  if (!slider) return;
  const bool newRange =
      SendMessageW(slider, TBM_GETRANGEMIN, 0, 0) != min || SendMessageW(slider, TBM_GETRANGEMAX, 0, 0) != max;
  SendMessageW(slider, TBM_SETRANGEMIN, FALSE, min);
  SendMessageW(slider, TBM_SETRANGEMAX, TRUE, max);
  // Some trackbars place their thumb anew only when the position moves, not when the range changes around it: a
  // position of 0 kept from before would stay drawn at the left end of a range from -180 to 180.
  if (newRange && min != max) SendMessageW(slider, TBM_SETPOS, TRUE, position == min ? max : min);
  // The real position comes last, after the range that bounds it. With a new range of -180 to 180
  // and position 0, the thumb goes to -180 and then to 0.
  SendMessageW(slider, TBM_SETPOS, TRUE, position);
  EnableWindow(slider, enabled);
}

void Enable(HWND page, int id, bool on) {
  if (const HWND control = GetDlgItem(page, id)) EnableWindow(control, on);
}

void Check(HWND page, int id, bool on) { CheckDlgButton(page, id, on ? BST_CHECKED : BST_UNCHECKED); }

std::string EditText(HWND page, int id) {
  wchar_t text[257] = {};
  GetDlgItemTextW(page, id, text, 257);
  std::string narrow;
  for (const wchar_t* c = text; *c; ++c) narrow += static_cast<char>(*c < 0x80 ? *c : '?');
  return narrow;
}

void FillList(HWND page, int id, const std::vector<std::string>& items, int selected, bool enabled) {
  const HWND list = GetDlgItem(page, id);
  if (!list) return;
  const int count = static_cast<int>(SendMessageW(list, CB_GETCOUNT, 0, 0));
  // The count is compared first, so the loop never indexes past either list.
  bool same = count == static_cast<int>(items.size());
  for (int item = 0; same && item < count; ++item) {
    const LRESULT length = SendMessageW(list, CB_GETLBTEXTLEN, item, 0);
    // The length excludes the terminator; the null that CB_GETLBTEXT adds lands on the string's
    // own.
    std::wstring text(length > 0 ? static_cast<size_t>(length) : 0, L'\0');
    if (length > 0) SendMessageW(list, CB_GETLBTEXT, item, reinterpret_cast<LPARAM>(text.data()));
    same = Wide(items[item]) == text;
  }
  if (!same) {
    SendMessageW(list, CB_RESETCONTENT, 0, 0);
    for (const std::string& item : items)
      SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(item).c_str()));
  }
  // Comes after the refill, because CB_RESETCONTENT also drops the selection. An index of -1
  // selects nothing.
  SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
  EnableWindow(list, enabled);
}

namespace {

constexpr wchar_t kEnterProperty[] = L"{0DC45DC8-27AD-4415-BB1B-8749A159A200}";

LRESULT CALLBACK EnterEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
  const auto* subclass = static_cast<const EnterSubclass*>(GetPropW(edit, kEnterProperty));
  if (!subclass) return DefWindowProcW(edit, message, wParam, lParam);
  const WNDPROC previous = subclass->previous;
  switch (message) {
    case WM_GETDLGCODE:
      // Only Enter is claimed, so Tab and Escape keep their meaning in the dialog.
      if (lParam && reinterpret_cast<const MSG*>(lParam)->wParam == VK_RETURN) return DLGC_WANTALLKEYS;
      break;
    case WM_KEYDOWN:
      if (wParam == VK_RETURN) {
        SendMessageW(GetParent(edit), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(edit), subclass->notification),
                     reinterpret_cast<LPARAM>(edit));
        return 0;
      }
      break;
    case WM_CHAR:
      // No beep for the Enter that was taken.
      if (wParam == '\r') return 0;
      break;
    case WM_NCDESTROY:
      // The last message of a window: the old procedure is put back, then still gets this message
      // below.
      SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
      RemovePropW(edit, kEnterProperty);
      break;
    default: break;
  }
  return CallWindowProcW(previous, edit, message, wParam, lParam);
}

}  // namespace

void AttachUpDown(HWND page, int editId, int id, int low, int high) {
  const HWND edit = GetDlgItem(page, editId);
  if (!edit) return;
  // UDS_SETBUDDYINT lets the arrows write the number themselves, and UDS_NOTHOUSANDS keeps it
  // plain digits: 5000, not 5,000.
  const HWND arrows = CreateWindowExW(
      0, UPDOWN_CLASSW, L"", WS_CHILD | WS_VISIBLE | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_NOTHOUSANDS,
      0, 0, 0, 0, page, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  SendMessageW(arrows, UDM_SETBUDDY, reinterpret_cast<WPARAM>(edit), 0);
  SendMessageW(arrows, UDM_SETRANGE32, static_cast<WPARAM>(low), static_cast<LPARAM>(high));
}

int UpDownBuddy(HWND control) {
  wchar_t kind[32] = {};
  GetClassNameW(control, kind, 32);
  // Messages from WM_USER upwards mean something else in each window class, so UDM_GETBUDDY may go
  // only to real arrows.
  if (lstrcmpiW(kind, UPDOWN_CLASSW) != 0) return 0;
  const auto buddy = reinterpret_cast<HWND>(SendMessageW(control, UDM_GETBUDDY, 0, 0));
  return buddy ? GetDlgCtrlID(buddy) : 0;
}

void NotifyOnEnter(HWND edit, EnterSubclass& subclass) {
  // A second call must do nothing: it would store EnterEditProc as its own predecessor, and the
  // procedure would call itself without end.
  if (!edit || GetPropW(edit, kEnterProperty)) return;
  // Set before the procedure is swapped, because EnterEditProc looks the property up on each
  // message.
  SetPropW(edit, kEnterProperty, &subclass);
  subclass.previous =
      reinterpret_cast<WNDPROC>(SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&EnterEditProc)));
}

}  // namespace orvex::pages
