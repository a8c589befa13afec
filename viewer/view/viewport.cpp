/*
 * Maps between picture pixels and window pixels. The size, view and zoom setters all end in
 * ScrollTo, which clamps the scroll to MaxScroll, so the other methods may take it as valid.
 * ImageRect turns that scroll into the picture's place in the view, and the ToView and ToImage
 * conversions start from it. A change to the order inside a setter changes the limits that
 * ScrollTo sees.
 */
#include "viewer/view/viewport.h"

#include <algorithm>
#include <cmath>

#include "viewer/base/mul_div.h"

namespace skylarq {
namespace {

constexpr Zoom kZoomSteps[] = {{1, 20}, {1, 10}, {1, 8}, {1, 5}, {1, 4},  {3, 10}, {1, 3},  {4, 10}, {1, 2},  {6, 10},
                               {2, 3},  {7, 10}, {3, 4}, {4, 5}, {9, 10}, {1, 1},  {3, 2},  {2, 1},  {3, 1},  {4, 1},
                               {5, 1},  {6, 1},  {7, 1}, {8, 1}, {10, 1}, {12, 1}, {13, 1}, {14, 1}, {15, 1}, {16, 1}};

}  // namespace

std::span<const Zoom> ZoomStepTable() { return kZoomSteps; }

// A zoom between two steps goes to its neighbour. On a step the bounds differ: from 1:1,
// upper_bound skips the equal entry and gives 3:2, while lower_bound stops on 1:1 and the entry
// before it is 9:10.
Zoom NextZoomStep(Zoom zoom, bool larger) {
  if (larger) {
    const auto above = std::ranges::upper_bound(kZoomSteps, zoom);
    return above != std::end(kZoomSteps) ? *above : zoom;
  }
  const auto notBelow = std::ranges::lower_bound(kZoomSteps, zoom);
  return notBelow != std::begin(kZoomSteps) ? *std::prev(notBelow) : zoom;
}

int ScaleByZoom(int value, Zoom zoom) { return static_cast<int>(MulDiv(value, zoom.numerator, zoom.denominator)); }
int UnscaleByZoom(int value, Zoom zoom) { return static_cast<int>(MulDiv(value, zoom.denominator, zoom.numerator)); }

QSize Viewport::ScaledSize() const {
  if (image_.isEmpty()) return {0, 0};
  // A side never vanishes: 4 pixels at 1:20 round to 0 and become 1.
  return QSize(ScaleByZoom(image_.width(), zoom_), ScaleByZoom(image_.height(), zoom_)).expandedTo({1, 1});
}

QPoint Viewport::MaxScroll() const {
  const QSize hidden = (ScaledSize() - view_).expandedTo({0, 0});
  return {hidden.width(), hidden.height()};
}

QRect Viewport::ImageRect() const {
  const QSize spare = (view_ - ScaledSize()).expandedTo({0, 0});
  // On each axis either the spare room or the scroll is zero. A scaled width of 100 in a view of
  // 301 starts at 100.
  return {QPoint(spare.width() / 2, spare.height() / 2) - scroll_, ScaledSize()};
}

QRect Viewport::VisiblePixels() const {
  const QRectF seen(ToImage(QPointF()), ToImage(QPointF(view_.width(), view_.height())));
  // Rounds outwards to take in pixels seen in part, then cuts off the ground around a smaller
  // picture.
  return seen.toAlignedRect() & QRect({}, image_);
}

QPointF Viewport::Centre() const { return ToImage(QRectF({}, view_).center()); }

QPointF Viewport::ToView(QPointF imagePoint) const { return imagePoint * zoom_.Factor() + ImageRect().topLeft(); }
QPointF Viewport::ToImage(QPointF viewPoint) const { return (viewPoint - ImageRect().topLeft()) / zoom_.Factor(); }

QPoint Viewport::ToView(QPoint imagePoint) const {
  return QPoint(ScaleByZoom(imagePoint.x(), zoom_), ScaleByZoom(imagePoint.y(), zoom_)) + ImageRect().topLeft();
}

// Gives the nearest pixel corner, not the pixel under the point: at 4:1 an offset of 3 gives 1.
QPoint Viewport::ToImage(QPoint viewPoint) const {
  const QPoint scaled = viewPoint - ImageRect().topLeft();
  return {UnscaleByZoom(scaled.x(), zoom_), UnscaleByZoom(scaled.y(), zoom_)};
}

Zoom Viewport::FitZoom(FitMode mode) const {
  if (image_.isEmpty() || view_.isEmpty()) return zoom_;
  const Zoom width{view_.width(), image_.width()};
  const Zoom height{view_.height(), image_.height()};
  if (mode == FitMode::Window) return std::min(width, height);
  return mode == FitMode::Width ? width : height;
}

void Viewport::SetImageSize(QSize size) {
  image_ = size;
  ScrollTo(scroll_);
}

void Viewport::SetViewSize(QSize size) {
  view_ = size;
  ScrollTo(scroll_);
}

void Viewport::SetZoom(Zoom zoom, QPointF viewAnchor) {
  // Must be read before zoom_ changes. With scroll 100 at 1:1, anchor 50 lies on image point 150;
  // at 2:1 the scroll becomes 300 - 50 = 250.
  const QPointF anchored = ToImage(viewAnchor);
  // A huge picture may go below the smallest step, as far as it takes to fit.
  const Zoom smallest = std::min(ZoomStepTable().front(), FitZoom(FitMode::Window));
  zoom_ = std::clamp(zoom, smallest, ZoomStepTable().back());
  ScrollTo((anchored * zoom_.Factor() - viewAnchor).toPoint());
}

void Viewport::ScrollTo(QPoint scroll) {
  scroll_ = {std::clamp(scroll.x(), 0, MaxScroll().x()), std::clamp(scroll.y(), 0, MaxScroll().y())};
}

void Viewport::CentreOn(QPointF imagePoint) {
  ScrollTo((imagePoint * zoom_.Factor() - QRectF({}, view_).center()).toPoint());
}

}  // namespace skylarq
