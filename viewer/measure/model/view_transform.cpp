#include "viewer/measure/model/view_transform.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace skylarq {

int MulDivRounded(int value, int numerator, int denominator) {
  if (denominator == 0) return value;
  int64_t product = int64_t{value} * numerator;
  int64_t divisor = denominator;
  if (divisor < 0) {
    product = -product;
    divisor = -divisor;
  }
  // Rounds the magnitude, so that -1.5 gives -2 as 1.5 gives 2.
  const int64_t result = product >= 0 ? (product + divisor / 2) / divisor : -((-product + divisor / 2) / divisor);
  return static_cast<int>(
      std::clamp<int64_t>(result, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

QPoint ViewTransform::ToView(QPoint image) const {
  return {ScaleByZoom(image.x()) + scroll.x(), ScaleByZoom(image.y()) + scroll.y()};
}

QPoint ViewTransform::ToImage(QPoint view) const {
  return {UnscaleByZoom(view.x() - scroll.x()), UnscaleByZoom(view.y() - scroll.y())};
}

QRect ViewTransform::ToView(const QRect& image) const { return {ToView(image.topLeft()), ToView(image.bottomRight())}; }

QRect ViewTransform::ToImage(const QRect& view) const { return {ToImage(view.topLeft()), ToImage(view.bottomRight())}; }

QPointF ViewTransform::ToViewF(QPointF image) const { return image * zoom.Factor() + QPointF(scroll); }

}  // namespace skylarq
