/*
 * Maps points and rectangles between image and view, adding the scroll after scaling and removing
 * it before unscaling. Integer mapping rounds: at half zoom, image x 3 becomes 2 before scrolling
 * and returns as 4.
 */
#include "viewer/measure/model/view_transform.h"

namespace skylarq {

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
