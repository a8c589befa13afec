#pragma once

#include <QPoint>
#include <QPointF>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "viewer/base/image.h"

namespace skylarq {

/// The grey-value statistics of the pixels that a closed object encloses.
struct RegionStats {
  int32_t pixelCount = 0;
  uint32_t minValue = 0;
  uint32_t maxValue = 0;
  double mean = 0;
  double stdDev = 0;        ///< over the pixel count
  double sampleStdDev = 0;  ///< over the pixel count less one

  bool operator==(const RegionStats&) const = default;
};

// The membership tests of the shapes, as the objects define them; a pixel is its integer column and row.

/// Every pixel of the scanned box.
struct WholeBox {};
/// ((y - cy)^2 / ry^2) + ((x - cx)^2 / rx^2) at most 1.
struct InscribedEllipse {
  double cx = 0, cy = 0, rx = 0, ry = 0;
};
/// The winding number of the pixel about the closed outline is not 0.
struct WindingPolygon {
  std::vector<QPoint> points;
};
/// Rotated by `angle` (the inclination of p0-p1): x cos - y sin strictly between that of p0 and p2, and y cos + x sin
/// likewise.
struct RotatedBox {
  double angle = 0;
  QPointF p0, p2;
};
/// The sum of the distances to the two foci below twice the semi-major axis.
struct FociEllipse {
  QPointF focus1, focus2;
  double semiMajor = 0;
};
/// The squared distance from the centre between the squared radii, both included; a disc has an inner radius of 0.
struct Ring {
  double cx = 0, cy = 0, inner2 = 0, outer2 = 0;
};

using RegionShape = std::variant<WholeBox, InscribedEllipse, WindingPolygon, RotatedBox, FociEllipse, Ring>;

/// A shape and the box of pixels it is looked for in: columns left to right - 1, rows top to bottom - 1.
struct Region {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  RegionShape shape;
};

// The regions of the closed shapes, each with the box it is looked for in.

/// An outline of more than two points, by the winding rule, in the box of its points.
Region PolygonRegion(std::span<const QPoint> points);
/// A rectangle turned by `angle`, the inclination of its first side, from its corners in order; its box reaches at
/// least to 0 on the right and the bottom.
Region RotatedRectRegion(const std::array<QPointF, 4>& corners, double angle);
/// An ellipse given by its foci, in the square around its centre that its semi-major axis spans.
Region FociEllipseRegion(QPointF centre, QPointF focus1, QPointF focus2, double semiMajor);
/// A disc, or with an inner radius above 0 a ring, in the square around its centre that the outer radius spans.
Region RingRegion(QPointF centre, double inner, double outer);

/// The membership test of a pixel, exactly as the shape defines it; the box is not looked at.
bool InShape(const RegionShape& shape, int32_t x, int32_t y);

/// A run of member pixels of one row, `end` excluded.
struct Span {
  int32_t begin = 0, end = 0;
  bool operator==(const Span&) const = default;
};

/// The member pixels of row `y` inside the region's box and in [0, width), as runs from left to right. The runs come
/// from the shape's geometry and their ends are settled by `InShape`, so they hold exactly the pixels that the test
/// takes.
void RowSpans(const Region& region, int32_t y, int32_t width, std::vector<Span>& spans);

/// The grey value of a pixel: palette forms through the palette and the weights of red, green and blue, each product
/// truncated; colour samples through the same weights; a grey or raw sample as it is.
uint32_t GreyValue(const ImageDib& image, int32_t x, int32_t y);

/// The statistics of the region's pixels that lie in the image; none with fewer than two of them, or without an
/// image. Sums are exact integers, so the deviations do not depend on the order of the pixels.
std::optional<RegionStats> ComputeRegionStats(const ImageDib& image, const Region& region);

}  // namespace skylarq
