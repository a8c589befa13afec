#pragma once

#include <QPoint>
#include <QPointF>
#include <cstdint>
#include <optional>
#include <span>

#include "viewer/base/zoom.h"
#include "viewer/measure/model/mobj.h"

namespace skylarq {

/// a × b / c rounded half away from zero, in 64 bits; 0 when c is 0.
int32_t MulDiv(int32_t a, int32_t b, int32_t c);
/// An image coordinate in view pixels, as whole pixels (without the scroll).
inline int32_t ZoomInt(int32_t value, Zoom zoom) { return MulDiv(value, zoom.numerator, zoom.denominator); }
/// The same in floats, as the painter draws.
inline double ZoomF(double value, Zoom zoom) { return value * zoom.numerator / zoom.denominator; }
inline QPointF ZoomPoint(QPointF point, Zoom zoom) { return {ZoomF(point.x(), zoom), ZoomF(point.y(), zoom)}; }

/// Whether a point hits a box inflated by half the pen width and widened to the least hit extent.
bool HitBox(const Mobj& object, const Box& rect, QPointF point);
/// The same with a pen width of its own, in image pixels.
bool HitBoxWithPen(const Mobj& object, const Box& rect, QPointF point, int32_t penWidth);
/// The same without the pen's inflation.
bool HitBoxWithTolerance(const Mobj& object, const Box& rect, QPointF point);
/// Whether a point lies within the larger of the least hit extent and half the pen width of a segment.
bool HitSegment(const Mobj& object, QPoint p1, QPoint p2, QPointF point);
bool HitSegmentD(const Mobj& object, QPointF p1, QPointF p2, QPointF point);

/// Limits `offset` so that both corners of `rect` stay in `limit`, or in the union of both when `rect` sticks out
/// already. True when something of the offset is left.
bool ClampOffsetInRect(QPoint& offset, const Box& rect, const Box& limit);

double PointDistance(QPointF p, QPointF q);
/// The inclination of p1-p2, counter-clockwise on the screen, in [0, pi).
double LineInclination(QPointF p1, QPointF p2);
/// The angle between p1→p2 and p3→p4, in [0, pi/2].
double AngleBetweenLines(QPointF p1, QPointF p2, QPointF p3, QPointF p4);

/// An ellipse by its centre, foci, semi-axes (major first) and the angle of its major axis in radians.
struct EllipseShape {
  QPointF centre;
  QPointF focus1;
  QPointF focus2;
  double major = 0;
  double minor = 0;
  double angle = 0;
};
/// The ellipse inscribed in the rectangle of which p0, p1 and p2 are three corners in turn; none when two of them
/// coincide.
std::optional<EllipseShape> EllipseFromThreePoints(QPointF p0, QPointF p1, QPointF p2);
/// The ellipse through five points; none when they lie on no ellipse (a line, a parabola or a hyperbola, or points
/// that repeat).
std::optional<EllipseShape> EllipseFromFivePoints(QPointF p0, QPointF p1, QPointF p2, QPointF p3, QPointF p4);

/// Appends points to a record, shifted by (-offset): as two int32 each, or in the compact form as the low 16 bits of
/// each coordinate.
void StorePoints(orvex::ByteWriter& out, std::span<const QPoint> points, QPoint offset, bool compact);

}  // namespace skylarq

namespace skylarq {

/// An image point in view pixels of the host's view, scroll included, in floats.
inline QPointF ToView(const ViewState& view, QPointF imagePoint) {
  return ZoomPoint(imagePoint, view.zoom) + QPointF(view.scroll);
}

}  // namespace skylarq
