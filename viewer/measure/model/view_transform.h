#pragma once

#include <QPoint>
#include <QPointF>
#include <QRect>

#include "viewer/base/zoom.h"

namespace skylarq {

/// `value` × `numerator` / `denominator` in 64 bits, rounded half away from zero and kept within 32 bits. A zero
/// denominator leaves the value as it is, as a zoom of 1/1 would.
int MulDivRounded(int value, int numerator, int denominator);

/// The zoom and scroll of one view: what turns image pixels into view pixels and back. A view position is the image
/// position times the zoom plus the scroll offset, the view position of the image's origin.
struct ViewTransform {
  Zoom zoom{};
  QPoint scroll{};

  /// A length in image pixels as view pixels, and back; neither adds the scroll offset.
  int ScaleByZoom(int value) const { return MulDivRounded(value, zoom.numerator, zoom.denominator); }
  int UnscaleByZoom(int value) const { return MulDivRounded(value, zoom.denominator, zoom.numerator); }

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
