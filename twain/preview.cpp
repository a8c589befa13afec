// The preview of the camera bridge: the held frame at the zoom, scrolled or centred, and the overlay rectangles of
// automatic exposure, white balance and black balance that the user moves and resizes.

#include <algorithm>
#include <array>
#include <cmath>

#include "twain/device.h"
#include "twain/screen_dpi.h"

namespace orvex::twain {
namespace {

/// What tells the overlays apart: the page that shows each, the pen and label colours, the label.
struct OverlayStyle {
  const char* pages[2];
  COLORREF pen;
  COLORREF label;
  const wchar_t* text;
};
constexpr std::array<OverlayStyle, 3> kOverlayStyles{{
    {{"IDD_EXPOSURE", "IDD_EXPOSUREGH"}, RGB(0, 255, 0), RGB(0, 255, 0), L"Exposure"},
    {{"IDD_WBRGB", "IDD_TEMPTINT"}, RGB(255, 0, 0), RGB(255, 0, 0), L"White Balance"},
    {{"IDD_BBRGB", "IDD_BBMONO"}, RGB(255, 0, 0), RGB(0, 0, 255), L"Black Balance"},
}};
enum OverlayIndex : size_t { kExposure = 0, kWhiteBalance = 1, kBlackBalance = 2 };

// Half the side of an overlay's handles, and the room of its label, in pixels at the design resolution.
constexpr int kHandleHalfPixels = 3;
constexpr int kLabelWidthPixels = 512;
/// A drag that moves less than this in image pixels leaves the rectangles where they are.
constexpr double kLeastImageMove = 0.01;

int HandleHalf() { return MulDiv(kHandleHalfPixels, ScreenDpi(), kDesignDpi); }

LPCWSTR CursorFor(int handle) {
  switch (handle) {
    case pages::kInside: return IDC_SIZEALL;
    case pages::kTopLeft:
    case pages::kBottomRight: return IDC_SIZENWSE;
    case pages::kTopMiddle:
    case pages::kBottomMiddle: return IDC_SIZENS;
    case pages::kTopRight:
    case pages::kBottomLeft: return IDC_SIZENESW;
    case pages::kRightMiddle:
    case pages::kLeftMiddle: return IDC_SIZEWE;
    default: return IDC_ARROW;
  }
}

void SetCursorTo(LPCWSTR cursor) { SetCursor(LoadCursorW(nullptr, cursor)); }

int ScrollPos(HWND window, int bar) {
  SCROLLINFO info{sizeof info, SIF_POS | SIF_PAGE | SIF_RANGE};
  return GetScrollInfo(window, bar, &info) && static_cast<int>(info.nPage) > 0 ? info.nPos : 0;
}

bool BarShown(HWND window, int bar) {
  return (GetWindowLongW(window, GWL_STYLE) & (bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL)) != 0;
}

}  // namespace

pages::PreviewScale Device::Scale() const {
  pages::PreviewScale scale{fullScreen_ ? fullNumerator_ : zoomNumerator_,
                            fullScreen_ ? fullDenominator_ : zoomDenominator_, 0, 0};
  if (!preview_ || held_.Empty()) return scale;
  RECT client;
  GetClientRect(preview_, &client);
  const int width = MulDiv(held_.width, scale.numerator, scale.denominator);
  const int height = MulDiv(held_.height, scale.numerator, scale.denominator);
  scale.originX = width < client.right ? (client.right - width) / 2 : -ScrollPos(preview_, SB_HORZ);
  scale.originY = height < client.bottom ? (client.bottom - height) / 2 : -ScrollPos(preview_, SB_VERT);
  return scale;
}

void Device::DrawPreview(HDC target, const RECT& area) {
  if (camera_) TakeVideoFrame();
  const int clientWidth = area.right - area.left;
  const int clientHeight = area.bottom - area.top;
  if (held_.Empty()) {
    FillRect(target, &area, GetSysColorBrush(COLOR_APPWORKSPACE));
    return;
  }
  if (clientWidth <= 0 || clientHeight <= 0) return;
  // With overlays the picture is put together off the screen, so that they do not flicker.
  const bool overlays = std::any_of(overlays_.begin(), overlays_.end(), [](const Overlay& o) { return o.shown; });
  HDC dc = target;
  HDC memory = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ kept = nullptr;
  if (overlays) {
    memory = CreateCompatibleDC(target);
    bitmap = CreateCompatibleBitmap(target, clientWidth, clientHeight);
    if (memory && bitmap) {
      kept = SelectObject(memory, bitmap);
      dc = memory;
    }
  }
  const RECT client{0, 0, clientWidth, clientHeight};
  const pages::PreviewScale scale = Scale();
  const int width = MulDiv(held_.width, scale.numerator, scale.denominator);
  const int height = MulDiv(held_.height, scale.numerator, scale.denominator);
  const int left = dc == target ? area.left + scale.originX : scale.originX;
  const int top = dc == target ? area.top + scale.originY : scale.originY;
  RECT frame = dc == target ? area : client;
  const HRGN margins = CreateRectRgnIndirect(&frame);
  const HRGN image = CreateRectRgn(left, top, left + width, top + height);
  CombineRgn(margins, margins, image, RGN_DIFF);
  FillRgn(dc, margins, GetSysColorBrush(COLOR_APPWORKSPACE));
  DeleteObject(image);
  DeleteObject(margins);
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = held_.width;
  header.biHeight = held_.height;
  header.biPlanes = 1;
  header.biBitCount = kBitsPerPixel;
  header.biCompression = BI_RGB;
  header.biSizeImage = static_cast<DWORD>(held_.pixels.size());
  SetStretchBltMode(dc, COLORONCOLOR);
  StretchDIBits(dc, left, top, width, height, 0, 0, held_.width, held_.height, held_.pixels.data(),
                reinterpret_cast<const BITMAPINFO*>(&header), DIB_RGB_COLORS, SRCCOPY);
  if (dc != target) {
    DrawOverlays(dc, scale);
    BitBlt(target, area.left, area.top, clientWidth, clientHeight, dc, 0, 0, SRCCOPY);
  }
  if (memory) {
    if (kept) SelectObject(memory, kept);
    DeleteDC(memory);
  }
  if (bitmap) DeleteObject(bitmap);
}

void Device::DrawOverlays(HDC dc, const pages::PreviewScale& scale) {
  const int half = HandleHalf();
  const int labelWidth = MulDiv(kLabelWidthPixels, ScreenDpi(), kDesignDpi);
  const HFONT font = dialog_ ? reinterpret_cast<HFONT>(SendMessageW(dialog_, WM_GETFONT, 0, 0)) : nullptr;
  const HGDIOBJ keptFont = font ? SelectObject(dc, font) : nullptr;
  SetBkMode(dc, TRANSPARENT);
  for (size_t index = 0; index < overlays_.size(); ++index) {
    if (!overlays_[index].shown) continue;
    const pages::OverlayRect& rect = overlays_[index].rect;
    const OverlayStyle& style = kOverlayStyles[index];
    const int left = scale.X(rect.left);
    const int top = scale.Y(rect.top);
    const int right = scale.X(rect.right);
    const int bottom = scale.Y(rect.bottom);
    const HPEN pen = CreatePen(PS_SOLID, 0, style.pen);
    const HGDIOBJ keptPen = SelectObject(dc, pen);
    const HGDIOBJ keptBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, left, top, right, bottom);
    const int keptRop = SetROP2(dc, R2_NOT);
    for (const auto& [x, y] : pages::HandleCentres(rect, scale))
      Rectangle(dc, x - half, y - half, x + half + 1, y + half + 1);
    SetROP2(dc, keptRop);
    SelectObject(dc, keptBrush);
    SelectObject(dc, keptPen);
    DeleteObject(pen);
    SetTextColor(dc, style.label);
    RECT label{left, 0, left + labelWidth, top};
    DrawTextW(dc, style.text, -1, &label, DT_LEFT | DT_BOTTOM | DT_SINGLELINE | DT_NOPREFIX);
  }
  if (keptFont) SelectObject(dc, keptFont);
}

void Device::UpdateScrollBars() {
  if (!preview_ || fullScreen_) return;
  const int numerator = zoomNumerator_;
  const int denominator = zoomDenominator_;
  const int width = held_.Empty() ? 0 : MulDiv(held_.width, numerator, denominator);
  const int height = held_.Empty() ? 0 : MulDiv(held_.height, numerator, denominator);
  RECT client;
  GetClientRect(preview_, &client);
  // The client counted without the bars that it shows now.
  if (BarShown(preview_, SB_VERT)) client.right += GetSystemMetrics(SM_CXVSCROLL);
  if (BarShown(preview_, SB_HORZ)) client.bottom += GetSystemMetrics(SM_CYHSCROLL);
  const pages::ScrollBars bars = pages::NeededScrollBars(
      width, height, client.right, client.bottom, GetSystemMetrics(SM_CXVSCROLL), GetSystemMetrics(SM_CYHSCROLL));
  const auto set = [&](int bar, bool needed, int size, int page) {
    SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, 0, 0};
    if (needed) {
      info.nMax = size - 1;
      info.nPage = static_cast<UINT>(std::max(page, 0));
      info.nPos = std::clamp(ScrollPos(preview_, bar), 0, std::max(size - page, 0));
    }
    SetScrollInfo(preview_, bar, &info, TRUE);
    ShowScrollBar(preview_, bar, needed);
  };
  set(SB_HORZ, bars.horizontal, width, bars.width);
  set(SB_VERT, bars.vertical, height, bars.height);
  InvalidateRect(preview_, nullptr, FALSE);
}

void Device::ScrollPreview(int bar, int code, int delta, bool relative) {
  if (!preview_) return;
  SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS};
  if (!GetScrollInfo(preview_, bar, &info)) return;
  const int position = pages::ScrollPosition(info.nPos, static_cast<int>(info.nPage), info.nMax, code, delta, relative);
  if (position == info.nPos) return;
  SetScrollPos(preview_, bar, position, TRUE);
  InvalidateRect(preview_, nullptr, FALSE);
}

bool Device::CanPan() const {
  return !fullScreen_ && camera_ && preview_ && (BarShown(preview_, SB_HORZ) || BarShown(preview_, SB_VERT));
}

void Device::UpdateOverlays() {
  const auto shown = [&](size_t index) {
    if (!pageShown_ || !camera_) return false;
    const OverlayStyle& style = kOverlayStyles[index];
    return pageShown_(style.pages[0]) || pageShown_(style.pages[1]);
  };
  int on = 0;
  const bool exposure = shown(kExposure) && camera_->get_AutoExpoEnable(&on) >= 0 && on != 0;
  const std::array visible{exposure, shown(kWhiteBalance), shown(kBlackBalance)};
  bool changed = false;
  for (size_t index = 0; index < overlays_.size(); ++index) {
    if (overlays_[index].shown == visible[index]) continue;
    overlays_[index].shown = visible[index];
    overlays_[index].handle = pages::kOutside;
    changed = true;
  }
  if (changed && preview_) InvalidateRect(preview_, nullptr, FALSE);
}

void Device::LoadAuxRects() {
  if (!camera_) return;
  int horizontal = 0;
  int vertical = 0;
  camera_->get_HFlip(&horizontal);
  camera_->get_VFlip(&vertical);
  using Getter = HRESULT (ICam::*)(OrvexRect*);
  constexpr std::array<Getter, 3> kGetters{&ICam::get_AEAuxRect, &ICam::get_AWBAuxRect, &ICam::get_ABBAuxRect};
  for (size_t index = 0; index < overlays_.size(); ++index) {
    OrvexRect rect{};
    if ((camera_->*kGetters[index])(&rect) < 0) continue;
    overlays_[index].rect = pages::FlipRect({static_cast<double>(rect.left), static_cast<double>(rect.top),
                                             static_cast<double>(rect.right), static_cast<double>(rect.bottom)},
                                            horizontal != 0, vertical != 0, imageWidth_, imageHeight_);
  }
  if (preview_) InvalidateRect(preview_, nullptr, FALSE);
}

void Device::ApplyAuxRect(POINT point) {
  const POINT previous = last_;
  last_ = point;
  if (!camera_ || (point.x == previous.x && point.y == previous.y)) return;
  const pages::PreviewScale scale = Scale();
  const double dx = static_cast<double>(point.x - previous.x) * scale.denominator / scale.numerator;
  const double dy = static_cast<double>(point.y - previous.y) * scale.denominator / scale.numerator;
  if (std::abs(dx) < kLeastImageMove && std::abs(dy) < kLeastImageMove) return;
  for (size_t index = 0; index < overlays_.size(); ++index) {
    Overlay& overlay = overlays_[index];
    if (overlay.handle == pages::kOutside) continue;
    if (overlay.handle == pages::kInside) {
      pages::ClampMove(dx, dy, overlay.rect, imageWidth_, imageHeight_);
    } else {
      const int handle = pages::ResizeRect(dx, dy, overlay.handle, overlay.rect, imageWidth_, imageHeight_);
      if (handle != overlay.handle) SetCursorTo(CursorFor(handle));
      overlay.handle = handle;
    }
    int horizontal = 0;
    int vertical = 0;
    camera_->get_HFlip(&horizontal);
    camera_->get_VFlip(&vertical);
    const pages::OverlayRect flipped =
        pages::FlipRect(overlay.rect, horizontal != 0, vertical != 0, imageWidth_, imageHeight_);
    const OrvexRect rect{static_cast<int32_t>(flipped.left), static_cast<int32_t>(flipped.top),
                         static_cast<int32_t>(flipped.right), static_cast<int32_t>(flipped.bottom)};
    using Putter = HRESULT (ICam::*)(const OrvexRect*);
    constexpr std::array<Putter, 3> kPutters{&ICam::put_AEAuxRect, &ICam::put_AWBAuxRect, &ICam::put_ABBAuxRect};
    (camera_->*kPutters[index])(&rect);
    if (preview_) InvalidateRect(preview_, nullptr, FALSE);
    return;
  }
}

bool Device::OnPreviewMouse(UINT message, LPARAM lParam) {
  const POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  const bool captured = preview_ && GetCapture() == preview_;
  const auto dragged = std::find_if(overlays_.begin(), overlays_.end(),
                                    [](const Overlay& overlay) { return overlay.handle != pages::kOutside; });
  switch (message) {
    case WM_LBUTTONDOWN: {
      const pages::PreviewScale scale = Scale();
      for (Overlay& overlay : overlays_) {
        if (!overlay.shown) continue;
        const int handle = pages::HitTest(overlay.rect, scale, HandleHalf(), point.x, point.y);
        if (handle == pages::kOutside) continue;
        overlay.handle = handle;
        last_ = point;
        SetCursorTo(CursorFor(handle));
        SetCapture(preview_);
        return true;
      }
      if (!CanPan()) return false;
      panning_ = true;
      last_ = point;
      SetCursorTo(IDC_HAND);
      SetCapture(preview_);
      return true;
    }
    case WM_MOUSEMOVE:
      if (captured && dragged != overlays_.end()) {
        ApplyAuxRect(point);
      } else if (captured && panning_) {
        ScrollPreview(SB_HORZ, 0, last_.x - point.x, true);
        ScrollPreview(SB_VERT, 0, last_.y - point.y, true);
        last_ = point;
      } else {
        const pages::PreviewScale scale = Scale();
        LPCWSTR cursor = CanPan() ? IDC_HAND : IDC_ARROW;
        for (const Overlay& overlay : overlays_) {
          if (!overlay.shown) continue;
          const int handle = pages::HitTest(overlay.rect, scale, HandleHalf(), point.x, point.y);
          if (handle == pages::kOutside) continue;
          cursor = CursorFor(handle);
          break;
        }
        SetCursorTo(cursor);
      }
      return true;
    case WM_LBUTTONUP:
      if (!captured) return false;
      if (dragged != overlays_.end()) {
        ApplyAuxRect(point);
        dragged->handle = pages::kOutside;
      } else if (panning_) {
        ScrollPreview(SB_HORZ, 0, last_.x - point.x, true);
        ScrollPreview(SB_VERT, 0, last_.y - point.y, true);
        panning_ = false;
      }
      ReleaseCapture();
      return true;
    // The cursor is the one that the last move chose.
    case WM_SETCURSOR: return LOWORD(lParam) == HTCLIENT;
    default: return false;
  }
}

bool Device::OnPreviewKey(WPARAM key) {
  struct KeyScroll {
    WPARAM key;
    int bar;
    int code;
  };
  static constexpr std::array<KeyScroll, 8> kKeys{{{VK_PRIOR, SB_VERT, SB_PAGEUP},
                                                   {VK_NEXT, SB_VERT, SB_PAGEDOWN},
                                                   {VK_HOME, SB_VERT, SB_TOP},
                                                   {VK_END, SB_VERT, SB_BOTTOM},
                                                   {VK_UP, SB_VERT, SB_LINEUP},
                                                   {VK_DOWN, SB_VERT, SB_LINEDOWN},
                                                   {VK_LEFT, SB_HORZ, SB_LINELEFT},
                                                   {VK_RIGHT, SB_HORZ, SB_LINERIGHT}}};
  for (const KeyScroll& entry : kKeys)
    if (entry.key == key) {
      ScrollPreview(entry.bar, entry.code, 0, false);
      return true;
    }
  return false;
}

bool Device::OnCancel() {
  if (!fullScreen_) return false;
  ToggleFullScreen();
  return true;
}

void Device::ToggleFullScreen() {
  if (!preview_ || !dialog_) return;
  if (!fullScreen_) {
    GetWindowRect(preview_, &windowed_);
    MapWindowPoints(nullptr, dialog_, reinterpret_cast<POINT*>(&windowed_), 2);
    MONITORINFO monitor{sizeof monitor};
    RECT screen{};
    if (GetMonitorInfoW(MonitorFromWindow(dialog_, MONITOR_DEFAULTTONEAREST), &monitor)) screen = monitor.rcMonitor;
    if (IsRectEmpty(&screen)) GetWindowRect(GetDesktopWindow(), &screen);
    fullScreen_ = true;
    ShowScrollBar(preview_, SB_BOTH, FALSE);
    SetParent(preview_, nullptr);
    SetWindowPos(preview_, HWND_TOPMOST, screen.left, screen.top, screen.right - screen.left,
                 screen.bottom - screen.top, SWP_SHOWWINDOW);
    RECT client;
    GetClientRect(preview_, &client);
    const int width = std::max(held_.Empty() ? imageWidth_ : held_.width, 1);
    const int height = std::max(held_.Empty() ? imageHeight_ : held_.height, 1);
    // The whole image, as large as the screen lets it be.
    if (static_cast<int64_t>(width) * client.bottom < static_cast<int64_t>(height) * client.right) {
      fullNumerator_ = client.bottom;
      fullDenominator_ = height;
    } else {
      fullNumerator_ = client.right;
      fullDenominator_ = width;
    }
    fullNumerator_ = std::max(fullNumerator_, 1);
  } else {
    fullScreen_ = false;
    SetParent(preview_, dialog_);
    SetWindowPos(preview_, HWND_NOTOPMOST, windowed_.left, windowed_.top, windowed_.right - windowed_.left,
                 windowed_.bottom - windowed_.top, SWP_SHOWWINDOW);
    UpdateScrollBars();
    NotifyPages(pages::kZoomChanged);
    SetFocus(preview_);
  }
  InvalidateRect(preview_, nullptr, FALSE);
}

}  // namespace orvex::twain
