/*
 * Builds the controls of the camera and global pages from tables of specs and carries user input
 * to the page objects. State flows one way: a selection goes through OnCommand into the page, and
 * Refresh then writes the page's whole state back into the controls. The zoom box also takes typed
 * text, so its inner edit is subclassed to catch Enter. Both windows keep references to their
 * pages, which must outlive them.
 */
#include "pages/windows/page_window.h"

#include <commctrl.h>

#include <string>

namespace orvex::pages {
namespace {

// Finds the page of a subclassed edit.
constexpr wchar_t kPageProperty[] = L"{5554140C-FFA2-4E7C-90FE-D8C2DE197C63}";
constexpr int kComboEditId = 1001;

// Widens char by char without decoding, so the text must be ASCII for the result to read the same.
std::wstring Wide(const std::string& text) { return {text.begin(), text.end()}; }

}  // namespace

void CreateControls(HWND parent, HINSTANCE module, std::span<const ControlSpec> table, POINT origin, HWND units) {
  if (!units) units = parent;
  const HFONT font = reinterpret_cast<HFONT>(SendMessageW(units, WM_GETFONT, 0, 0));
  for (const ControlSpec& spec : table) {
    // Origin and spec are added while both are still dialog units: an origin of 10 with x 4 and
    // width 54 spans 14 to 68, and only then is the rectangle turned into pixels.
    RECT box{origin.x + spec.x, origin.y + spec.y, origin.x + spec.x + spec.width, origin.y + spec.y + spec.height};
    // MapDialogRect needs a real dialog box, which is why the measuring window can differ from the
    // parent.
    MapDialogRect(units, &box);
    const wchar_t* windowClass = L"STATIC";
    DWORD style = WS_CHILD | WS_VISIBLE;
    switch (spec.kind) {
      case ControlKind::Label: break;
      case ControlKind::DropDownList:
        windowClass = L"COMBOBOX";
        style |= CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
        break;
      case ControlKind::EditCombo:
        windowClass = L"COMBOBOX";
        style |= CBS_DROPDOWN | WS_VSCROLL | WS_TABSTOP;
        break;
      case ControlKind::PushButton:
        windowClass = L"BUTTON";
        style |= BS_PUSHBUTTON | WS_TABSTOP;
        break;
      case ControlKind::CheckBox:
        windowClass = L"BUTTON";
        style |= BS_AUTOCHECKBOX | BS_MULTILINE | WS_TABSTOP;
        break;
      case ControlKind::Value: style |= SS_RIGHT; break;
      case ControlKind::Slider:
        windowClass = TRACKBAR_CLASSW;
        style |= TBS_HORZ | TBS_NOTICKS | TBS_BOTH | WS_TABSTOP;
        break;
      case ControlKind::RadioButton:
        windowClass = L"BUTTON";
        style |= BS_AUTORADIOBUTTON | WS_TABSTOP;
        break;
      case ControlKind::Edit:
        windowClass = L"EDIT";
        style |= ES_RIGHT | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
        break;
    }
    // For a child window the menu argument carries the control id, by which GetDlgItem and
    // WM_COMMAND know it later.
    const HWND control = CreateWindowExW(0, windowClass, Wide(spec.text).c_str(), style, box.left, box.top,
                                         box.right - box.left, box.bottom - box.top, parent,
                                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(spec.id)), module, nullptr);
    // Controls made by hand start with the system font. The font stays the dialog's and must not
    // be deleted here.
    if (control && font) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  }
}

void ShowList(HWND parent, int id, const ListState& state) {
  const HWND list = GetDlgItem(parent, id);
  if (!list) return;
  SendMessageW(list, CB_RESETCONTENT, 0, 0);
  for (const std::string& item : state.items)
    SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(item).c_str()));
  // A selection of -1 leaves the list without a chosen item. Selecting by message sends no
  // CBN_SELCHANGE, so refilling does not come back as a user's choice.
  SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(state.selected), 0);
  EnableWindow(list, state.enabled);
}

CameraPageWindow::CameraPageWindow(HWND parent, HINSTANCE module, CameraPage& page, POINT origin, HWND units)
    : parent_(parent), page_(page) {
  CreateControls(parent, module, kCameraPageControls, origin, units);
  const HWND zoom = GetDlgItem(parent, kIdZoom);
  // The items follow kZoomSteps, then the two fixed entries, so the index handed to SelectZoom
  // counts in this same order.
  for (const int step : kZoomSteps)
    SendMessageW(zoom, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>((std::to_wstring(step) + L"%").c_str()));
  SendMessageW(zoom, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"Fit to Window"));
  SendMessageW(zoom, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"Full Screen"));
  zoomEdit_ = GetDlgItem(zoom, kComboEditId);
  // When no child has the expected id, the first edit inside the combo box is taken instead.
  if (!zoomEdit_) zoomEdit_ = FindWindowExW(zoom, nullptr, L"EDIT", nullptr);
  if (zoomEdit_) {
    // The property goes in before the procedure is swapped, because ZoomEditProc finds its object
    // and the previous procedure through it.
    SetPropW(zoomEdit_, kPageProperty, this);
    previousEditProc_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(zoomEdit_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CameraPageWindow::ZoomEditProc)));
  }
  Refresh();
}

CameraPageWindow::~CameraPageWindow() {
  // The parent may have destroyed its controls already, so the edit is put back only while it
  // still exists.
  if (zoomEdit_ && IsWindow(zoomEdit_)) {
    SetWindowLongPtrW(zoomEdit_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previousEditProc_));
    RemovePropW(zoomEdit_, kPageProperty);
  }
}

LRESULT CALLBACK CameraPageWindow::ZoomEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = static_cast<CameraPageWindow*>(GetPropW(edit, kPageProperty));
  if (!self) return DefWindowProcW(edit, message, wParam, lParam);
  // Without this flag the dialog manager would take Enter for the default button and the edit
  // would never see it.
  if (message == WM_GETDLGCODE)
    return CallWindowProcW(self->previousEditProc_, edit, message, wParam, lParam) | DLGC_WANTALLKEYS;
  if (message == WM_KEYDOWN && wParam == VK_RETURN) {
    wchar_t text[64] = {};
    GetWindowTextW(edit, text, 64);
    std::string narrow;
    // Characters beyond ASCII become '?', so the page gets one char for each one typed, at most
    // 63.
    for (const wchar_t* c = text; *c; ++c) narrow += static_cast<char>(*c < 0x80 ? *c : '?');
    self->page_.EnterZoom(narrow);
    return 0;
  }
  return CallWindowProcW(self->previousEditProc_, edit, message, wParam, lParam);
}

bool CameraPageWindow::OnCommand(WPARAM wParam, Resolution frame, Resolution client) {
  const int id = LOWORD(wParam);
  // Button clicks carry another notification code and so end here unhandled.
  if (HIWORD(wParam) != CBN_SELCHANGE) return false;
  const int index = static_cast<int>(SendMessageW(GetDlgItem(parent_, id), CB_GETCURSEL, 0, 0));
  switch (id) {
    case kIdCameraList: page_.SelectCamera(index); break;
    case kIdLiveList: page_.SelectLive(index); break;
    case kIdSnapList: page_.SelectSnap(index); break;
    case kIdZoom: page_.SelectZoom(index, frame, client); break;
    default: return false;
  }
  Refresh();
  return true;
}

void CameraPageWindow::Refresh() {
  ShowList(parent_, kIdCameraList, page_.Cameras());
  ShowList(parent_, kIdLiveList, page_.Live());
  ShowList(parent_, kIdSnapList, page_.Snap());
  const HWND zoom = GetDlgItem(parent_, kIdZoom);
  // A listed zoom is selected by index, another one is written as text. With neither, the box
  // keeps what it shows.
  if (page_.ZoomItem() >= 0)
    SendMessageW(zoom, CB_SETCURSEL, static_cast<WPARAM>(page_.ZoomItem()), 0);
  else if (!page_.ZoomText().empty())
    SetWindowTextW(zoom, Wide(page_.ZoomText()).c_str());
  EnableWindow(zoom, page_.ZoomEnabled());
  EnableWindow(GetDlgItem(parent_, kIdSnapButton), page_.SnapButtonEnabled());
}

GlobalPageWindow::GlobalPageWindow(HWND parent, HINSTANCE module, GlobalPage& page, POINT origin, HWND units)
    : parent_(parent), page_(page) {
  CreateControls(parent, module, kGlobalPageControls, origin, units);
  CheckDlgButton(parent, kIdSwapRedBlue, page_.SwapRedBlue() ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(parent, kIdWhiteBalanceRgb, page_.WhiteBalanceRgb() ? BST_CHECKED : BST_UNCHECKED);
}

bool GlobalPageWindow::OnCommand(WPARAM wParam) {
  if (HIWORD(wParam) != BN_CLICKED) return false;
  const int id = LOWORD(wParam);
  // BN_CLICKED arrives after an automatic check box has flipped, so this reads the new state.
  const bool checked = IsDlgButtonChecked(parent_, id) == BST_CHECKED;
  if (id == kIdSwapRedBlue)
    page_.CheckSwapRedBlue(checked);
  else if (id == kIdWhiteBalanceRgb)
    page_.CheckWhiteBalanceRgb(checked);
  else
    return false;
  return true;
}

}  // namespace orvex::pages
