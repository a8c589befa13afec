#include "twain/task_pane.h"

#include <algorithm>

#include "twain/device.h"
#include "twain/screen_dpi.h"
#include "twain/settings.h"

namespace orvex::twain {
namespace {

constexpr wchar_t kPaneClass[] = L"OrvexTaskPane";
/// Around a header's caption, in pixels at the design resolution.
constexpr int kHeaderMarginPixels = 2;
/// The lines that a turn of the wheel scrolls when the system asks for a page.
constexpr int kWheelPageLines = 10;
/// The lines of a turn of the wheel when the system does not tell.
constexpr UINT kDefaultWheelLines = 3;
/// A page's width in dialog units, as wide as the shared pages are drawn.
constexpr int kPageWidthUnits = 180;
/// The pane's height until the dialog lays it out.
constexpr int kFirstHeightPixels = 100;

std::wstring Wide(const std::string& text) { return {text.begin(), text.end()}; }

int HeaderHeight(HFONT font, int margin) {
  const HDC dc = GetDC(nullptr);
  const HGDIOBJ keep = SelectObject(dc, font);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, keep);
  ReleaseDC(nullptr, dc);
  return metrics.tmHeight + 2 * margin;
}

int Margin() { return kHeaderMarginPixels * ScreenDpi() / kDesignDpi; }

HFONT MenuFont() {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  return CreateFontIndirectW(&metrics.lfMenuFont);
}

}  // namespace

TaskPaneWindow::TaskPaneWindow(HWND dialog, HINSTANCE module)
    : dialog_(dialog), module_(module), font_(MenuFont()), pane_(HeaderHeight(font_, Margin())) {
  static const ATOM registered = [module] {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = &TaskPaneWindow::WindowProc;
    windowClass.hInstance = module;
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.lpszClassName = kPaneClass;
    return RegisterClassW(&windowClass);
  }();
  (void)registered;
  RECT width{0, 0, kPageWidthUnits, 0};
  MapDialogRect(dialog, &width);
  pageWidth_ = width.right;
  window_ =
      CreateWindowExW(WS_EX_CONTROLPARENT, kPaneClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                      0, 0, pageWidth_, kFirstHeightPixels, dialog, nullptr, module, nullptr);
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

TaskPaneWindow::~TaskPaneWindow() {
  for (const auto& [pageId, expanded] : pane_.Remembered()) WriteBoolSetting(Wide(pageId) + L"SHOW", expanded);
  windows_.clear();
  if (window_ && IsWindow(window_)) {
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
  DeleteObject(font_);
}

void TaskPaneWindow::Append(const char* caption, const char* pageId, std::unique_ptr<pages::PageView> view) {
  auto page = std::make_unique<pages::PageWindow>(window_, dialog_, module_, std::move(view), pageWidth_);
  pane_.Append(caption, pageId, page->Height(), ReadBoolSetting(Wide(pageId) + L"SHOW", false));
  windows_.push_back(std::move(page));
  UpdateScrollBar();
}

void TaskPaneWindow::SetPresent(const char* pageId, bool present) {
  if (pane_.SetPresent(pageId, present)) UpdateScrollBar();
}

bool TaskPaneWindow::Shown(const char* pageId) const {
  const auto& items = pane_.Items();
  return std::any_of(items.begin(), items.end(), [&](const pages::TaskItem& item) {
    return item.pageId == pageId && item.present && item.expanded;
  });
}

void TaskPaneWindow::Notify(int code) {
  for (size_t index = 0; index < windows_.size(); ++index)
    if (pane_.Items()[index].present) windows_[index]->OnEvent(code);
}

void TaskPaneWindow::Move(const RECT& area) {
  MoveWindow(window_, area.left, area.top, area.right - area.left, area.bottom - area.top, TRUE);
  UpdateScrollBar();
}

void TaskPaneWindow::UpdateScrollBar() {
  RECT client;
  GetClientRect(window_, &client);
  // The dialog makes room for the bar, or takes it back.
  if (pane_.Resize(client.bottom)) PostMessageW(dialog_, kMsgPaneScrollBar, 0, 0);
  SCROLLINFO info{sizeof info,
                  SIF_RANGE | SIF_PAGE | SIF_POS,
                  0,
                  std::max(pane_.Total() - 1, 0),
                  static_cast<UINT>(client.bottom),
                  pane_.Position(),
                  0};
  if (!pane_.ScrollBarShown()) info.nMax = 0;
  SetScrollInfo(window_, SB_VERT, &info, TRUE);
  ShowScrollBar(window_, SB_VERT, pane_.ScrollBarShown());
  Position();
}

void TaskPaneWindow::Position() {
  std::vector<bool> shown(windows_.size(), false);
  for (const pages::TaskPane::Place& place : pane_.Layout()) {
    if (!place.pageTop) continue;
    shown[place.item] = true;
    SetWindowPos(windows_[place.item]->Handle(), nullptr, 0, *place.pageTop, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  }
  for (size_t index = 0; index < windows_.size(); ++index)
    if (!shown[index]) ShowWindow(windows_[index]->Handle(), SW_HIDE);
  InvalidateRect(window_, nullptr, TRUE);
}

void TaskPaneWindow::Paint() {
  PAINTSTRUCT paint;
  const HDC dc = BeginPaint(window_, &paint);
  RECT client;
  GetClientRect(window_, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_APPWORKSPACE));
  const HGDIOBJ keep = SelectObject(dc, font_);
  SetBkMode(dc, TRANSPARENT);
  const int margin = Margin();
  const int header = pane_.HeaderHeight();
  for (const pages::TaskPane::Place& place : pane_.Layout()) {
    const pages::TaskItem& item = pane_.Items()[place.item];
    RECT band{0, place.headerTop, client.right, place.headerTop + header};
    FillRect(dc, &band, GetSysColorBrush(COLOR_WINDOW));
    InflateRect(&band, 0, -margin);
    FillRect(dc, &band, GetSysColorBrush(COLOR_BTNFACE));
    RECT text = band;
    text.left += 2 * margin;
    const std::wstring caption = Wide(item.caption);
    DrawTextW(dc, caption.c_str(), -1, &text, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    // The arrow points up on an expanded page, down on a collapsed one.
    const int size = header - margin;
    const int right = band.right - size / 4;
    const int left = right - size / 2;
    const int apex = (left + right) / 2;
    const int third = size / 3;
    POINT arrow[3];
    if (item.expanded)
      arrow[0] = {left, band.bottom - third}, arrow[1] = {right, band.bottom - third},
      arrow[2] = {apex, band.bottom - 2 * third};
    else
      arrow[0] = {left, band.top + third}, arrow[1] = {right, band.top + third},
      arrow[2] = {apex, band.top + 2 * third};
    const HGDIOBJ brush = SelectObject(dc, GetStockObject(BLACK_BRUSH));
    Polygon(dc, arrow, 3);
    SelectObject(dc, brush);
  }
  SelectObject(dc, keep);
  EndPaint(window_, &paint);
}

LRESULT CALLBACK TaskPaneWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<TaskPaneWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!self) return DefWindowProcW(window, message, wParam, lParam);
  switch (message) {
    case WM_PAINT: self->Paint(); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_SIZE:
      if (wParam != SIZE_MINIMIZED) self->UpdateScrollBar();
      return 0;
    case WM_LBUTTONUP:
      if (const auto item = self->pane_.ClickHeader(static_cast<short>(HIWORD(lParam)))) {
        PostMessageW(self->windows_[*item]->Handle(), kMsgPageToggled, 0, 0);
        PostMessageW(self->dialog_, kMsgPageToggled, 0, 0);
        self->UpdateScrollBar();
      }
      return 0;
    case WM_VSCROLL:
      if (self->pane_.Scroll(LOWORD(wParam), 0, static_cast<short>(HIWORD(wParam)))) {
        SetScrollPos(window, SB_VERT, self->pane_.Position(), TRUE);
        self->Position();
      }
      return 0;
    case WM_MOUSEWHEEL: {
      const int delta = GET_WHEEL_DELTA_WPARAM(wParam);
      UINT lines = kDefaultWheelLines;
      SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
      if (delta && lines &&
          self->pane_.Scroll(
              0, static_cast<int>(lines == WHEEL_PAGESCROLL ? kWheelPageLines : lines) * delta / WHEEL_DELTA)) {
        SetScrollPos(window, SB_VERT, self->pane_.Position(), TRUE);
        self->Position();
      }
      return 0;
    }
    case WM_COMMAND: return SendMessageW(self->dialog_, message, wParam, lParam);
    default: return DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace orvex::twain
