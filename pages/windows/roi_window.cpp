/*
 * Draws the camera frame with the region of interest in it and lets the mouse and arrow keys
 * change that region. A static control serves as canvas: Created subclasses it, and AreaProc then
 * turns its messages into calls on the page object, repainting when that reports a change. Created
 * must run before the view can draw, since it gives the page its size in pixels. The destructor
 * undoes the subclassing and the mark in the video.
 */
#include "pages/windows/roi_window.h"

#include <windowsx.h>

namespace orvex::pages {
namespace {

constexpr int kIdArea = 1041;
constexpr wchar_t kViewProperty[] = L"OrvexRoiView";

class RoiView final : public PageView {
 public:
  explicit RoiView(RoiPort& port) : port_(port), page_(port) {}
  ~RoiView() override {
    // Sent even if the control was never found, so the mark is off whenever the view is gone.
    port_.MarkRegion(false);
    if (area_ && previous_) {
      SetWindowLongPtrW(area_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous_));
      RemovePropW(area_, kViewProperty);
    }
  }

  std::vector<ControlSpec> Controls() const override { return {{kIdArea, ControlKind::Label, "", 2, 2, 334, 190}}; }
  void Created(HWND page) override {
    area_ = GetDlgItem(page, kIdArea);
    if (!area_) return;
    // A static control without SS_NOTIFY lets the mouse through to its parent, and no press would
    // arrive.
    SetWindowLongPtrW(area_, GWL_STYLE, GetWindowLongPtrW(area_, GWL_STYLE) | SS_NOTIFY);
    // Set before the procedure is swapped, because AreaProc looks up its view here.
    SetPropW(area_, kViewProperty, this);
    previous_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(area_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RoiView::AreaProc)));
    RECT client{};
    GetClientRect(area_, &client);
    page_.Layout(client.right, client.bottom);
    const HDC screen = GetDC(nullptr);
    // Two pixels at 96 dpi, scaled with the screen: 3 at 144 and 4 at 192.
    tolerance_ = MulDiv(2, GetDeviceCaps(screen, LOGPIXELSX), 96);
    ReleaseDC(nullptr, screen);
    // While the page is there, the camera marks the region in its video.
    port_.MarkRegion(true);
  }
  void OnEvent(int) override {}
  bool OnCommand(HWND, int, int) override { return false; }
  void Show(HWND) override {
    if (area_) InvalidateRect(area_, nullptr, TRUE);
  }

 private:
  // Covers the whole client area itself, background first, because WM_ERASEBKGND is answered
  // without erasing. The frame's hatch takes the caption colour while the control has the focus.
  void Paint(HDC dc) {
    RECT client{};
    GetClientRect(area_, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    const RoiRect& frame = page_.Display();
    const HBRUSH hatch =
        CreateHatchBrush(HS_DIAGCROSS, GetFocus() == area_ ? GetSysColor(COLOR_ACTIVECAPTION) : RGB(0, 0, 0));
    const RECT frameArea{frame.left, frame.top, frame.right, frame.bottom};
    FillRect(dc, &frameArea, hatch);
    DeleteObject(hatch);
    const RoiRect shown = page_.Shown();
    const HBRUSH region = CreateHatchBrush(HS_CROSS, RGB(128, 128, 128));
    // FillRect leaves out the right and bottom edges while the region counts them in: left 10 and
    // right 19 need an end of 20 to fill ten columns.
    const RECT regionArea{shown.left, shown.top, shown.right + 1, shown.bottom + 1};
    FillRect(dc, &regionArea, region);
    FrameRect(dc, &regionArea, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    DeleteObject(region);
  }

  static LRESULT CALLBACK AreaProc(HWND area, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = static_cast<RoiView*>(GetPropW(area, kViewProperty));
    if (!self) return DefWindowProcW(area, message, wParam, lParam);
    RoiPage& page = self->page_;
    switch (message) {
      case WM_PAINT: {
        PAINTSTRUCT paint;
        const HDC dc = BeginPaint(area, &paint);
        self->Paint(dc);
        EndPaint(area, &paint);
        return 0;
      }
      // Claims the erasing as done, which avoids a flash of background before each paint.
      case WM_ERASEBKGND: return TRUE;
      case WM_SETFOCUS:
      case WM_KILLFOCUS: InvalidateRect(area, nullptr, FALSE); return 0;
      case WM_SETCURSOR: {
        // WM_SETCURSOR brings no position, so it is asked for and turned into the control's
        // coordinates.
        POINT at{};
        GetCursorPos(&at);
        ScreenToClient(area, &at);
        const wchar_t* cursor = IDC_ARROW;
        switch (page.HitTest(at.x, at.y, self->tolerance_)) {
          case RoiHit::Top:
          case RoiHit::Bottom: cursor = IDC_SIZENS; break;
          case RoiHit::Left:
          case RoiHit::Right: cursor = IDC_SIZEWE; break;
          case RoiHit::Inside: cursor = IDC_SIZEALL; break;
          case RoiHit::Frame: cursor = IDC_CROSS; break;
          case RoiHit::None: break;
        }
        SetCursor(LoadCursorW(nullptr, cursor));
        return TRUE;
      }
      // Otherwise the dialog manager would use the arrows to move the focus between controls.
      case WM_GETDLGCODE: return DLGC_WANTARROWS;
      case WM_KEYDOWN: {
        const int dx = wParam == VK_LEFT ? -1 : wParam == VK_RIGHT ? 1 : 0;
        const int dy = wParam == VK_UP ? -1 : wParam == VK_DOWN ? 1 : 0;
        // Other keys go on to the static control's own procedure.
        if (!dx && !dy) break;
        if (page.MoveBy(dx, dy)) InvalidateRect(area, nullptr, FALSE);
        return 0;
      }
      case WM_LBUTTONDOWN:
        page.Press(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), self->tolerance_);
        // Capture keeps the moves coming when the mouse leaves the control, and marks the drag as
        // running for the cases below. The focus makes the arrow keys work afterwards.
        SetCapture(area);
        SetFocus(area);
        return 0;
      case WM_MOUSEMOVE:
      case WM_LBUTTONUP:
        // Moves without a press here are no drag.
        if (GetCapture() != area) break;
        // The release is also treated as a move, so the region ends where the button came up.
        if (page.DragTo(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam))) InvalidateRect(area, nullptr, FALSE);
        if (message == WM_LBUTTONUP) ReleaseCapture();
        return 0;
      default: break;
    }
    return CallWindowProcW(self->previous_, area, message, wParam, lParam);
  }

  RoiPort& port_;
  RoiPage page_;
  HWND area_ = nullptr;
  WNDPROC previous_ = nullptr;
  int tolerance_ = 2;
};

}  // namespace

std::unique_ptr<PageView> MakeRoiView(RoiPort& port) { return std::make_unique<RoiView>(port); }

}  // namespace orvex::pages
