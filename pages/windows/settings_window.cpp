#include "pages/windows/settings_window.h"

#include <commctrl.h>

#include <algorithm>

#include "pages/camera_page.h"
#include "pages/windows/controls.h"
#include "pages/windows/page_window.h"

namespace orvex::pages {
namespace {

constexpr wchar_t kPageClass[] = L"OrvexSettingsPage";
/// What the settings list posts to a page that it expanded or collapsed, and the page event that it becomes.
constexpr UINT kMsgPageToggled = WM_APP + 103;
constexpr int kPageToggled = 15;
constexpr int kPageWidthUnits = 180;
/// The page event of a page whose window was just made: it waits for the camera.
constexpr int kPageMade = kClosed;

}  // namespace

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
  view_->OnEvent(kPageMade);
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

}  // namespace orvex::pages
