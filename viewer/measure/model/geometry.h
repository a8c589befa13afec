#pragma once

#include <QPoint>
#include <QPointF>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <utility>

#include "viewer/base/mul_div.h"
#include "viewer/base/zoom.h"
#include "viewer/measure/model/mobj.h"

namespace skylarq {

/// An image coordinate in view pixels, as whole pixels (without the scroll).
inline int32_t ZoomInt(int32_t value, Zoom zoom) {
  return static_cast<int32_t>(MulDiv(value, zoom.numerator, zoom.denominator));
}
/// The same in floats, as the painter draws.
inline double ZoomF(double value, Zoom zoom) { return value * zoom.numerator / zoom.denominator; }
inline QPointF ZoomPoint(QPointF point, Zoom zoom) { return {ZoomF(point.x(), zoom), ZoomF(point.y(), zoom)}; }

/// A sum of points shared out in whole pixels, cut toward zero: the midpoint of two, the centroid of three. (Qt's
/// `QPoint / n` rounds instead.)
inline QPoint WholeShare(QPoint sum, int parts) { return {sum.x() / parts, sum.y() / parts}; }
/// Half of a whole number of pixels, cut toward zero, as half a pen or a scale bar is measured.
constexpr int32_t HalfPixels(int32_t pixels) { return pixels / 2; }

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

/// The step of a float at 1: lengths and differences of coordinates below it count as none.
inline constexpr double kFloatEpsilon = std::numeric_limits<float>::epsilon();

/// How a computed coordinate becomes a whole pixel: not at all, by adding 0.5 and cutting toward zero, or by cutting.
enum class Rounding { None, Half, Truncate };
double RoundAs(double value, Rounding rounding);

/// The foot of the perpendicular from p onto the line a-b; the axis-parallel lines take p's coordinate as it is, a
/// sloped one is rounded as asked.
QPointF FootOfPerpendicular(QPointF a, QPointF b, QPointF p, Rounding rounding = Rounding::Half);
/// The distance of p from the infinite line a-b; a line within `kFloatEpsilon` of upright or level counts as one.
double DistanceToLine(QPointF p, QPointF a, QPointF b);
/// The distance between the parallel lines a-b and c-d: that of c from a-b, with the axis-parallel cases exact.
double LineGapDistance(QPointF a, QPointF b, QPointF c, QPointF d);
/// The product of the sides of p and q from the line a-b: not negative when both lie on one side, or on it.
double SideProduct(QPoint a, QPoint b, QPoint p, QPoint q);
/// Whether x lies beyond either end of the segment a-b, measured along x, or along y for an upright segment.
bool OutsideSegment(QPointF a, QPointF b, QPointF x);
/// The end of a-b nearer to x: the second only when x is strictly farther from the first.
QPointF NearerEnd(QPointF a, QPointF b, QPointF x);

/// The angle at b of the triangle a-b-c, in [0, pi]; 0 when two of the points coincide.
double VertexAngle(QPoint a, QPoint b, QPoint c);
/// The point at `distance` from v towards p.
QPointF PointAtDistance(QPointF v, QPointF p, double distance);
/// Where the infinite lines p0-p1 and p2-p3 cross; none for parallel lines.
std::optional<QPointF> LineIntersection(QPointF p0, QPointF p1, QPointF p2, QPointF p3);

struct CircleShape {
  QPointF centre;
  double radius = 0;
};
/// The circle through three points; none when they are collinear or two coincide.
std::optional<CircleShape> CircleFrom3Points(QPoint p0, QPoint p1, QPoint p2);

/// A pointer position put on the line through a and b, keeping the coordinate along the line's flatter axis.
QPoint ProjectOntoLine(QPoint a, QPoint b, QPoint p);
/// A pointer position put on the perpendicular to a-b through b, likewise.
QPoint ProjectOntoPerpendicular(QPoint a, QPoint b, QPoint p);

/// A pointer position held level with a reference point by Ctrl, or upright above it by Shift; when both are held,
/// the first named wins.
enum class KeyOrder { CtrlFirst, ShiftFirst };
QPoint LevelOrUpright(QPoint at, QPoint reference, int keyFlags, KeyOrder order);

/// A third point put on the perpendicular at b to a-b by Shift, or, where `ontoLine` offers it, on the line a-b by
/// Ctrl.
QPoint SnapThirdPoint(QPoint at, QPoint a, QPoint b, int keyFlags, bool ontoLine);

/// A point kept within a rectangle, edges included.
QPoint ClampToBox(QPoint point, const Box& rect);
/// Limits a move of the points so that they stay in `image`; a move of points of which one lies outside already is
/// not limited. True when something of the offset is left.
bool ClampPointsOffset(QPoint& offset, std::span<const QPoint> points, const Box& image);
/// The same for a move of some of an object's points: limited by the moved points alone, and not at all when any point
/// of the whole object lies outside already.
bool ClampPartOffset(QPoint& offset, std::span<const QPoint> all, std::span<const QPoint> moved, const Box& image);
/// Sets one of an object's points as typed in the property pane; false when it is unchanged.
bool SetTypedPoint(Mobj& object, QPoint& point, QPoint typed);
/// Whether every point lies in the rectangle, edges included; true for none.
bool PointsInBox(std::span<const QPoint> points, const Box& rect);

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
