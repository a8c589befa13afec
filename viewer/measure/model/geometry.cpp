/*
 * Supplies the plane geometry behind measuring shapes: hit tests, angles, distances, fitted
 * circles and ellipses, pointer snapping and limits on moves. Hit tests and the setting of a typed
 * point read or notify the object they are given; the rest works on its arguments alone. Upright
 * and level lines are mostly split off before a slope is formed, because the slope or its inverse
 * would divide by zero. Shapes that cannot be fitted come back as an empty optional, and the move
 * limits change the caller's offset in place. Y grows downward, which decides the signs of the
 * inclination.
 */
#include "viewer/measure/model/geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include <Eigen/LU>

namespace skylarq {

namespace {

// The least extent is held in view pixels and the points are in image pixels, so it shrinks as the
// zoom grows: 8 at a factor of 2 gives 4 image pixels.
double LeastExtent(const Mobj& object) {
  const ViewState& view = object.View();
  return view.hitExtent / view.zoom.Factor();
}

// A range smaller than `extent` grows evenly about its middle, both ends included: 10 to 12 with
// an extent of 8 becomes 7 to 15.
bool InRange(double value, double low, double high, double extent) {
  const double size = high - low;
  if (size < extent) {
    const double grow = (extent - size) / 2;
    low -= grow;
    high += grow;
  }
  return value >= low && value <= high;
}

bool HitInflated(const Mobj& object, double left, double top, double right, double bottom, QPointF point,
                 double inflate) {
  const double extent = LeastExtent(object);
  // The pen's inflation comes first and counts toward the least extent, so a thick pen is not
  // widened a second time.
  return InRange(point.x(), left - inflate, right + inflate, extent) &&
         InRange(point.y(), top - inflate, bottom + inflate, extent);
}

}  // namespace

bool HitBoxWithPen(const Mobj& object, const Box& rect, QPointF point, int32_t penWidth) {
  // The range test needs low before high, and a box dragged up or to the left has its corners the
  // other way round.
  const Box box = rect.Normalised();
  return HitInflated(object, box.x1, box.y1, box.x2, box.y2, point, HalfPixels(penWidth));
}

bool HitBox(const Mobj& object, const Box& rect, QPointF point) {
  return HitBoxWithPen(object, rect, point, object.pen.width);
}

bool HitBoxWithTolerance(const Mobj& object, const Box& rect, QPointF point) {
  return HitBoxWithPen(object, rect, point, 0);
}

bool HitSegmentD(const Mobj& object, QPointF p1, QPointF p2, QPointF point) {
  const double inflate = HalfPixels(object.pen.width);
  // The distance below is taken to the infinite line; this box test is what rejects points beyond
  // the segment's ends.
  if (!HitInflated(object, std::min(p1.x(), p2.x()), std::min(p1.y(), p2.y()), std::max(p1.x(), p2.x()),
                   std::max(p1.y(), p2.y()), point, inflate)) {
    return false;
  }
  const double dx = p2.x() - p1.x();
  const double dy = p2.y() - p1.y();
  const double lengthSquared = dx * dx + dy * dy;
  if (lengthSquared == 0) return false;  // a segment of no length is never hit
  const double cross = (point.x() - p1.x()) * (p1.y() - p2.y()) + (point.y() - p1.y()) * (p2.x() - p1.x());
  // Comparing squares saves the root. For (0, 0) to (30, 40) and the point (11, 23) the cross
  // product is 250, and 62500 / 2500 = 25 is a distance of 5, which an extent of 5 still hits.
  const double distanceSquared = cross * cross / lengthSquared;
  const double extent = LeastExtent(object);
  const double halfPen = HalfPixels(object.pen.width);
  return distanceSquared <= std::max(extent * extent, halfPen * halfPen);
}

bool HitSegment(const Mobj& object, QPoint p1, QPoint p2, QPointF point) {
  return HitSegmentD(object, QPointF(p1), QPointF(p2), point);
}

bool ClampOffsetInRect(QPoint& offset, const Box& rect, const Box& limit) {
  const Box normal = limit.Normalised();
  const int left = std::min({normal.x1, rect.x1, rect.x2});
  const int right = std::max({normal.x2, rect.x1, rect.x2});
  const int top = std::min({normal.y1, rect.y1, rect.y2});
  const int bottom = std::max({normal.y2, rect.y1, rect.y2});
  // The offset has to suit both corners, whichever is the smaller. With `rect` from 10 to 30 in a
  // limit of 0 to 100, minX is -10 and maxX is 70, so an offset of 80 becomes 70. A rectangle
  // already out at -5 has left = -5 and minX = 0: it may come back but go no further out.
  const int minX = std::max(left - rect.x1, left - rect.x2);
  const int maxX = std::min(right - rect.x1, right - rect.x2);
  const int minY = std::max(top - rect.y1, top - rect.y2);
  const int maxY = std::min(bottom - rect.y1, bottom - rect.y2);
  offset.setX(std::clamp(offset.x(), minX, std::max(minX, maxX)));
  offset.setY(std::clamp(offset.y(), minY, std::max(minY, maxY)));
  return !offset.isNull();
}

double PointDistance(QPointF p, QPointF q) { return std::hypot(p.x() - q.x(), p.y() - q.y()); }

double LineInclination(QPointF p1, QPointF p2) {
  if (p1.x() == p2.x()) return std::numbers::pi / 2;
  if (p1.y() == p2.y()) return 0;
  // Both branches fold a line's two directions into one angle. (10, 0) and (0, 10) give t = -pi/4
  // and so pi/4; swapped, t is 3pi/4, which again gives pi/4.
  const double t = std::atan2(p1.y() - p2.y(), p1.x() - p2.x());
  return t > 0 ? std::numbers::pi - t : -t;
}

namespace {

/// The angle between an upright line and one of direction (dx, dy), folded into [0, pi/2]: the direction's angle
/// alone lies anywhere in (-pi, pi].
double AngleToUpright(double dx, double dy) {
  // The difference reaches 3pi/2, so the remainder by pi comes before the fold. Direction (-1, -1)
  // has the angle -3pi/4; the difference 5pi/4 leaves pi/4.
  const double angle = std::fmod(std::abs(std::numbers::pi / 2 - std::atan2(dy, dx)), std::numbers::pi);
  return angle > std::numbers::pi / 2 ? std::numbers::pi - angle : angle;
}

}  // namespace

double AngleBetweenLines(QPointF p1, QPointF p2, QPointF p3, QPointF p4) {
  const bool firstVertical = std::abs(p2.x() - p1.x()) < kFloatEpsilon;
  const bool secondVertical = std::abs(p4.x() - p3.x()) < kFloatEpsilon;
  if (firstVertical) return secondVertical ? 0 : AngleToUpright(p4.x() - p3.x(), p4.y() - p3.y());
  if (secondVertical) return AngleToUpright(p2.x() - p1.x(), p2.y() - p1.y());
  const double k1 = (p2.y() - p1.y()) / (p2.x() - p1.x());
  const double k2 = (p4.y() - p3.y()) / (p4.x() - p3.x());
  const double d = 1 + k1 * k2;
  // Slopes whose product is -1 are perpendicular, and the quotient below would divide by zero.
  if (std::abs(d) < kFloatEpsilon) return std::numbers::pi / 2;
  return std::atan(std::abs((k2 - k1) / d));
}

std::optional<EllipseShape> EllipseFromThreePoints(QPointF p0, QPointF p1, QPointF p2) {
  if (p0 == p1 || p1 == p2) return std::nullopt;
  EllipseShape shape;
  // p0 and p2 are opposite corners, so their midpoint is the centre, and half of each side is a
  // semi-axis. Corners (0, 0), (6, 0) and (6, 10) give the centre (3, 5) and half sides 3 and 5;
  // the swap makes 5 the major axis and turns the angle upright. The foci then lie 4 away, at (3,
  // 9) and (3, 1).
  shape.centre = (p0 + p2) / 2;
  double a = PointDistance(p0, p1) / 2;
  double b = PointDistance(p1, p2) / 2;
  double theta = p1.x() == p0.x() ? std::numbers::pi / 2 : std::atan((p1.y() - p0.y()) / (p1.x() - p0.x()));
  // The swap also keeps the root for the focal distance from going negative.
  if (b > a) {
    std::swap(a, b);
    theta += std::numbers::pi / 2;
  }
  const double f = std::sqrt(a * a - b * b);
  const QPointF along(f * std::cos(theta), f * std::sin(theta));
  shape.focus1 = shape.centre + along;
  shape.focus2 = shape.centre - along;
  shape.major = a;
  shape.minor = b;
  shape.angle = theta;
  return shape;
}

std::optional<EllipseShape> EllipseFromFivePoints(QPointF p0, QPointF p1, QPointF p2, QPointF p3, QPointF p4) {
  // The conic A x² + B xy + C y² + D x + E y = -1 through the five points.
  Eigen::Matrix<double, 5, 5> system;
  const QPointF given[] = {p0, p1, p2, p3, p4};
  for (int row = 0; row < 5; ++row) {
    const double x = given[row].x(), y = given[row].y();
    system.row(row) << x * x, x * y, y * y, x, y;
  }
  // The decomposition's own threshold, five machine epsilons relative to the largest pivot, tells a degenerate set.
  const Eigen::FullPivLU<Eigen::Matrix<double, 5, 5>> lu(system);
  if (lu.rank() != 5) return std::nullopt;
  const Eigen::Matrix<double, 5, 1> conic = lu.solve(Eigen::Matrix<double, 5, 1>::Constant(-1));
  const double a = conic[0], b = conic[1], c = conic[2], d = conic[3], e = conic[4];
  if (!conic.allFinite()) return std::nullopt;
  const double k = 4 * a * c - b * b;
  // Only a positive 4ac - b² belongs to an ellipse; zero is a parabola and less a hyperbola.
  // Written as a negation, the test turns NaN away too.
  if (!(k > 0)) return std::nullopt;
  const double l = 2 * a * e - b * d;
  const double m = 2 * c * d - b * e;
  const double p = a - e * e / 4 - l * l / (4 * k);
  const double q = c - d * d / 4 - m * m / (4 * k);
  if (!std::isfinite(p) || !std::isfinite(q) || (p >= 0 && q >= 0)) return std::nullopt;
  const double xc = (b * e - 2 * c * d) / k;
  const double yc = (b * d - 2 * a * e) / k;
  const double w = 2 * (a * xc * xc + c * yc * yc + b * xc * yc - 1);
  const double s = std::sqrt((a - c) * (a - c) + b * b);
  double major = std::sqrt(w / (a + c + s));
  double minor = std::sqrt(w / (a + c - s));
  // Points on a circle leave the direction of the axes open; atan(0 / 0) would make it NaN and lose the circle.
  double theta = b == 0 && a == c ? 0 : std::atan(b / (a - c)) / 2;
  // A negative quotient under either root arrives here as NaN. Equal `a` and `c` with a nonzero
  // `b` still pass: the division gives infinity, whose arctangent halves to 45 degrees.
  if (!std::isfinite(major) || !std::isfinite(minor) || !std::isfinite(theta)) return std::nullopt;
  if (major < minor) std::swap(major, minor);
  const double sn = std::sin(theta), cs = std::cos(theta);
  // Half the arctangent finds one of the two axes but not which. The conic's coefficient is larger
  // along the shorter axis, so a larger value along theta calls for a quarter turn. With a = 4, b
  // = 0 and c = 1, theta starts at 0 and 4 > 1 turns it upright.
  if (std::abs(a * cs * cs + b * sn * cs + c * sn * sn) > std::abs(a * sn * sn - b * sn * cs + c * cs * cs)) {
    theta += std::numbers::pi / 2;
  }
  const double f = std::sqrt(major * major - minor * minor);
  const QPointF along(f * std::cos(theta), f * std::sin(theta));
  return EllipseShape{.centre = {xc, yc},
                      .focus1 = QPointF(xc, yc) + along,
                      .focus2 = QPointF(xc, yc) - along,
                      .major = major,
                      .minor = minor,
                      .angle = theta};
}

double RoundAs(double value, Rounding rounding) {
  switch (rounding) {
    // The cut goes toward zero, so negative values differ from rounding to the nearest: 2.5
    // becomes 3, but -2.7 becomes -2.
    case Rounding::Half: return std::trunc(value + 0.5);
    case Rounding::Truncate: return std::trunc(value);
    case Rounding::None: break;
  }
  return value;
}

QPointF FootOfPerpendicular(QPointF a, QPointF b, QPointF p, Rounding rounding) {
  if (a.x() == b.x()) return {a.x(), p.y()};
  if (a.y() == b.y()) return {p.x(), a.y()};
  const double k = (a.y() - b.y()) / (a.x() - b.x());
  // `c` is where the perpendicular through p, of slope -1/k, meets the y axis; the next line
  // equates it with a-b. For (0, 0), (10, 10) and p = (10, 0), c is 10 and the foot is (5, 5).
  const double c = p.x() / k + p.y();
  const double x = (c - (a.y() - a.x() * k)) / (1 / k + k);
  // The y value comes from the unrounded x, so the rounding of one coordinate doesn't shift the
  // other.
  return {RoundAs(x, rounding), RoundAs(c - x / k, rounding)};
}

double DistanceToLine(QPointF p, QPointF a, QPointF b) {
  if (std::abs(a.x() - b.x()) < kFloatEpsilon) return std::abs(p.x() - a.x());
  if (std::abs(a.y() - b.y()) < kFloatEpsilon) return std::abs(p.y() - a.y());
  return std::abs((a.y() - b.y()) * (p.x() - a.x()) + (b.x() - a.x()) * (p.y() - a.y())) /
         std::hypot(b.x() - a.x(), a.y() - b.y());
}

double LineGapDistance(QPointF a, QPointF b, QPointF c, QPointF d) {
  if (a.x() == b.x() || c.x() == d.x()) return std::abs(c.x() - a.x());
  if (a.y() == b.y() || c.y() == d.y()) return std::abs(c.y() - a.y());
  const double k = (a.y() - b.y()) / (a.x() - b.x());
  // The gap between the crossings with the x axis, scaled by the line's rise over its length. For
  // (0, 0) to (10, 10) and c = (4, 0) that is 4 * 10 / 14.14 = 2.83. On sloped lines `d` is not
  // used, so the lines must really be parallel.
  return std::abs(((a.x() - a.y() / k) - (c.x() - c.y() / k)) * (a.y() - b.y())) / PointDistance(a, b);
}

double SideProduct(QPoint a, QPoint b, QPoint p, QPoint q) {
  if (a.x() == b.x()) return double(p.x() - a.x()) * (q.x() - a.x());
  if (a.y() == b.y()) return double(p.y() - a.y()) * (q.y() - a.y());
  const double k = double(b.y() - a.y()) / (b.x() - a.x());
  const double e = a.y() - a.x() * k;
  // Offsets are measured vertically from the line, so the sign carries the meaning. For a line
  // from (0, 0) to (10, 10), the points (0, 5) and (5, 0) give 5 * -5 = -25: opposite sides.
  return (p.y() - (p.x() * k + e)) * (q.y() - (q.x() * k + e));
}

bool OutsideSegment(QPointF a, QPointF b, QPointF x) {
  // Between the ends both differences share a sign, whichever end comes first. With ends 0 and 10,
  // x = 12 gives -2 and 12 and is outside; x = 10 gives a zero, and an end itself counts as
  // inside.
  const auto differ = [](double first, double second) {
    return (first < 0) != (second < 0) && first != 0 && second != 0;
  };
  if (std::abs(a.x() - b.x()) < std::numeric_limits<double>::epsilon()) return differ(b.y() - x.y(), x.y() - a.y());
  return differ(b.x() - x.x(), x.x() - a.x());
}

QPointF NearerEnd(QPointF a, QPointF b, QPointF x) { return PointDistance(x, a) > PointDistance(x, b) ? b : a; }

double VertexAngle(QPoint a, QPoint b, QPoint c) {
  if (a == b || c == a || c == b) return 0;
  const auto squared = [](QPoint p, QPoint q) {
    return double(p.x() - q.x()) * (p.x() - q.x()) + double(p.y() - q.y()) * (p.y() - q.y());
  };
  const double f = squared(c, b);
  const double g = squared(b, a);
  // By the law of cosines this is minus the cosine at b, hence the subtraction from pi. The points
  // (1, 0), (0, 0) and (0, 1) give 0 and so pi/2. The clamp stops rounding on nearly straight
  // angles from pushing acos out of its domain and into NaN.
  const double l = std::clamp((squared(c, a) - g - f) / (2 * std::sqrt(f * g)), -1.0, 1.0);
  return std::numbers::pi - std::acos(l);
}

QPointF PointAtDistance(QPointF v, QPointF p, double distance) {
  // The slope fails on an upright line, so y moves alone; when p equals v the point goes toward
  // larger y.
  if (std::abs(v.x() - p.x()) < kFloatEpsilon) return {v.x(), p.y() >= v.y() ? v.y() + distance : v.y() - distance};
  const double h = (p.y() - v.y()) / (p.x() - v.x());
  // Converts the distance along the slope into a step in x: from (0, 0) towards (3, 4), a distance
  // of 10 is divided by 5/3, giving a step of 6 and the point (6, 8).
  const double step = distance / std::sqrt(h * h + 1);
  const double x = p.x() > v.x() ? v.x() + step : v.x() - step;
  return {x, v.y() + (x - v.x()) * h};
}

std::optional<QPointF> LineIntersection(QPointF p0, QPointF p1, QPointF p2, QPointF p3) {
  const double d = (p2.y() - p3.y()) * (p1.x() - p0.x()) - (p3.x() - p2.x()) * (p0.y() - p1.y());
  if (std::abs(d) <= std::numeric_limits<double>::epsilon()) return std::nullopt;
  // `t` is the position along p0-p1, 0 at p0 and 1 at p1. It is not limited, so the crossing may
  // lie beyond either segment.
  const double t = ((p2.y() - p3.y()) * (p2.x() - p0.x()) + (p3.x() - p2.x()) * (p2.y() - p0.y())) / d;
  const QPointF crossing = p0 + t * (p1 - p0);
  if (!std::isfinite(crossing.x()) || !std::isfinite(crossing.y())) return std::nullopt;
  return crossing;
}

std::optional<CircleShape> CircleFrom3Points(QPoint p0, QPoint p1, QPoint p2) {
  const double x0 = p0.x(), y0 = p0.y(), x1 = p1.x(), y1 = p1.y(), x2 = p2.x(), y2 = p2.y();
  // Twice the signed area of the triangle, zero for collinear or repeated points. For (0, 0), (4,
  // 0) and (0, 4) it is -16, and the formulas below give the centre (2, 2).
  const double d = (x2 - x0) * (y1 - y0) - (x1 - x0) * (y2 - y0);
  if (std::abs(d) <= std::numeric_limits<double>::epsilon()) return std::nullopt;
  const double s1 = x2 * x2 + y2 * y2 - x0 * x0 - y0 * y0;
  const double s2 = x1 * x1 + y1 * y1 - x0 * x0 - y0 * y0;
  const double cx = (s1 * (y1 - y0) - s2 * (y2 - y0)) / (2 * d);
  const double cy = (s1 * (x1 - x0) - s2 * (x2 - x0)) / (-2 * d);
  const double r = std::hypot(x0 - cx, y0 - cy);
  if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(r)) return std::nullopt;
  return CircleShape{{cx, cy}, r};
}

namespace {

int Whole(double value) { return static_cast<int>(RoundAs(value, Rounding::Half)); }

}  // namespace

QPoint ProjectOntoLine(QPoint a, QPoint b, QPoint p) {
  if (a.y() == b.y()) return {p.x(), a.y()};
  if (a.x() == b.x()) return {a.x(), p.y()};
  const double dx = b.x() - a.x(), dy = b.y() - a.y();
  // A steep line keeps y and a flat one keeps x, so the computed coordinate changes by no more
  // than the pointer does. On (0, 0) to (10, 4) the pointer (5, 9) lands on (5, 2).
  if (std::abs(dx) < std::abs(dy)) return {Whole(a.x() + (p.y() - a.y()) * dx / dy), p.y()};
  return {p.x(), Whole(a.y() + (p.x() - a.x()) * dy / dx)};
}

QPoint ProjectOntoPerpendicular(QPoint a, QPoint b, QPoint p) {
  if (a.x() == b.x()) return {p.x(), b.y()};
  if (a.y() == b.y()) return {b.x(), p.y()};
  const double dx = a.x() - b.x(), dy = a.y() - b.y();
  // A flat a-b has a steep perpendicular, so the kept axis is the reverse of the one in
  // ProjectOntoLine. For (0, 0), (10, 5) and the pointer (3, 15), x becomes 10 + 0.5 * -10 = 5.
  if (std::abs(dy) < std::abs(dx)) return {Whole(b.x() + (dy / dx) * (b.y() - p.y())), p.y()};
  return {p.x(), Whole(b.y() + (dx / dy) * (b.x() - p.x()))};
}

QPoint LevelOrUpright(QPoint at, QPoint reference, int keyFlags, KeyOrder order) {
  const bool level = (keyFlags & kKeyCtrl) != 0;
  const bool upright = (keyFlags & kKeyShift) != 0;
  // The order matters only when both keys are down; Ctrl alone holds the point level under either
  // order.
  if (level && (order == KeyOrder::CtrlFirst || !upright)) return {at.x(), reference.y()};
  if (upright) return {reference.x(), at.y()};
  return at;
}

QPoint SnapThirdPoint(QPoint at, QPoint a, QPoint b, int keyFlags, bool ontoLine) {
  // Tested first, so Shift wins when Ctrl is held as well.
  if (keyFlags & kKeyShift) return ProjectOntoPerpendicular(a, b, at);
  if (ontoLine && (keyFlags & kKeyCtrl)) return ProjectOntoLine(a, b, at);
  return at;
}

QPoint ClampToBox(QPoint point, const Box& rect) {
  const Box box = rect.Normalised();
  return {std::clamp(point.x(), box.x1, box.x2), std::clamp(point.y(), box.y1, box.y2)};
}

bool ClampPointsOffset(QPoint& offset, std::span<const QPoint> points, const Box& image) {
  const Box box = image.Normalised();
  if (points.empty() || std::ranges::any_of(points, [&box](QPoint p) { return !box.Contains(p); })) return true;
  int minX = box.x1 - points[0].x(), maxX = box.x2 - points[0].x();
  int minY = box.y1 - points[0].y(), maxY = box.y2 - points[0].y();
  // Narrows the range to what every point allows, so the group moves as one. Points at x = 10 and
  // 60 in a box from 0 to 100 allow -10 to 40, and an offset of 70 becomes 40.
  for (const QPoint p : points) {
    minX = std::max(minX, box.x1 - p.x());
    maxX = std::min(maxX, box.x2 - p.x());
    minY = std::max(minY, box.y1 - p.y());
    maxY = std::min(maxY, box.y2 - p.y());
  }
  offset = {std::clamp(offset.x(), minX, std::max(minX, maxX)), std::clamp(offset.y(), minY, std::max(minY, maxY))};
  return !offset.isNull();
}

bool ClampPartOffset(QPoint& offset, std::span<const QPoint> all, std::span<const QPoint> moved, const Box& image) {
  const Box box = image.Normalised();
  // Looks at the whole object, including points that stay put; past this test only the moved ones
  // set the limit.
  if (std::ranges::any_of(all, [&box](QPoint p) { return !box.Contains(p); })) return !offset.isNull();
  return ClampPointsOffset(offset, moved, image);
}

bool SetTypedPoint(Mobj& object, QPoint& point, QPoint typed) {
  if (point == typed) return false;
  // `point` is written before the object is told, so whatever reads it during the calls finds the
  // new value.
  point = typed;
  object.LayerChanged();
  object.NotifyChanged(false, true);
  return true;
}

bool PointsInBox(std::span<const QPoint> points, const Box& rect) {
  return std::ranges::all_of(points, [&rect](QPoint p) { return rect.Contains(p); });
}

void StorePoints(orvex::ByteWriter& out, std::span<const QPoint> points, QPoint offset, bool compact) {
  for (const QPoint& point : points) {
    const QPoint shifted = point - offset;
    if (compact) {
      // Coordinates past 16 bits wrap here: 70000 is stored as 4464. Neither the count nor the
      // form is written, so a reader has to know both from elsewhere.
      out.Le<int16_t>(static_cast<int16_t>(shifted.x())).Le<int16_t>(static_cast<int16_t>(shifted.y()));
    } else {
      out.Le<int32_t>(shifted.x()).Le<int32_t>(shifted.y());
    }
  }
}

}  // namespace skylarq
