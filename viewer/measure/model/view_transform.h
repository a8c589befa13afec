#pragma once

#include <QPoint>
#include <QPointF>
#include <QRect>

#include "viewer/base/zoom.h"
#include "viewer/measure/model/geometry.h"

namespace skylarq {

/// The zoom and scroll of one view: what turns image pixels into view pixels and back. A view position is the image
/// position times the zoom plus the scroll offset, the view position of the image's origin.
struct ViewTransform {
  Zoom zoom{};
  QPoint scroll{};

  /// A length in image pixels as view pixels, and back, rounded half away from zero; neither adds the scroll offset.
  int ScaleByZoom(int value) const { return static_cast<int>(MulDiv(value, zoom.numerator, zoom.denominator)); }
  int UnscaleByZoom(int value) const { return static_cast<int>(MulDiv(value, zoom.denominator, zoom.numerator)); }

  QPoint ToView(QPoint image) const;
  QPoint ToImage(QPoint view) const;
  /// Both corners are mapped; the edges stay inclusive, as they are in image pixels.
  QRect ToView(const QRect& image) const;
  QRect ToImage(const QRect& view) const;
  /// For painting in floats: no rounding.
  QPointF ToViewF(QPointF image) const;

  bool operator==(const ViewTransform&) const = default;
};

}  // namespace skylarq
