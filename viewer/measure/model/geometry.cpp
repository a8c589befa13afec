#include "viewer/measure/model/geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <Eigen/LU>

namespace skylarq {

int32_t MulDiv(int32_t a, int32_t b, int32_t c) {
  if (c == 0) return 0;
  const int64_t product = int64_t{a} * b;
  const int64_t half = (c > 0 ? c : -c) / 2;
  const bool negative = (product < 0) != (c < 0);
  const int64_t magnitude = ((product < 0 ? -product : product) + half) / (c > 0 ? c : -c);
  return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

namespace {

double LeastExtent(const Mobj& object) {
  const ViewState& view = object.View();
  return view.hitExtent / view.zoom.Factor();
}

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
  return InRange(point.x(), left - inflate, right + inflate, extent) &&
         InRange(point.y(), top - inflate, bottom + inflate, extent);
}

}  // namespace

bool HitBoxWithPen(const Mobj& object, const Box& rect, QPointF point, int32_t penWidth) {
  const Box box = rect.Normalised();
  return HitInflated(object, box.x1, box.y1, box.x2, box.y2, point, penWidth / 2);
}

bool HitBox(const Mobj& object, const Box& rect, QPointF point) {
  return HitBoxWithPen(object, rect, point, object.pen.width);
}

bool HitBoxWithTolerance(const Mobj& object, const Box& rect, QPointF point) {
  return HitBoxWithPen(object, rect, point, 0);
}

bool HitSegmentD(const Mobj& object, QPointF p1, QPointF p2, QPointF point) {
  const double inflate = object.pen.width / 2;
  if (!HitInflated(object, std::min(p1.x(), p2.x()), std::min(p1.y(), p2.y()), std::max(p1.x(), p2.x()),
                   std::max(p1.y(), p2.y()), point, inflate)) {
    return false;
  }
  const double dx = p2.x() - p1.x();
  const double dy = p2.y() - p1.y();
  const double lengthSquared = dx * dx + dy * dy;
  if (lengthSquared == 0) return false;  // a segment of no length is never hit
  const double cross = (point.x() - p1.x()) * (p1.y() - p2.y()) + (point.y() - p1.y()) * (p2.x() - p1.x());
  const double distanceSquared = cross * cross / lengthSquared;
  const double extent = LeastExtent(object);
  const double halfPen = object.pen.width / 2;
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
  const double t = std::atan2(p1.y() - p2.y(), p1.x() - p2.x());
  return t > 0 ? std::numbers::pi - t : -t;
}

double AngleBetweenLines(QPointF p1, QPointF p2, QPointF p3, QPointF p4) {
  constexpr double kEpsilon = 1.1920928955078125e-7;
  const bool firstVertical = std::abs(p2.x() - p1.x()) < kEpsilon;
  const bool secondVertical = std::abs(p4.x() - p3.x()) < kEpsilon;
  if (firstVertical) {
    return secondVertical ? 0 : std::abs(std::numbers::pi / 2 - std::atan2(p4.y() - p3.y(), p4.x() - p3.x()));
  }
  if (secondVertical) return std::abs(std::numbers::pi / 2 - std::atan2(p2.y() - p1.y(), p2.x() - p1.x()));
  const double k1 = (p2.y() - p1.y()) / (p2.x() - p1.x());
  const double k2 = (p4.y() - p3.y()) / (p4.x() - p3.x());
  const double d = 1 + k1 * k2;
  if (std::abs(d) < kEpsilon) return std::numbers::pi / 2;
  return std::atan(std::abs((k2 - k1) / d));
}

std::optional<EllipseShape> EllipseFromThreePoints(QPointF p0, QPointF p1, QPointF p2) {
  if (p0 == p1 || p1 == p2) return std::nullopt;
  EllipseShape shape;
  shape.centre = (p0 + p2) / 2;
  double a = PointDistance(p0, p1) / 2;
  double b = PointDistance(p1, p2) / 2;
  double theta = p1.x() == p0.x() ? std::numbers::pi / 2 : std::atan((p1.y() - p0.y()) / (p1.x() - p0.x()));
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
  if (!std::isfinite(major) || !std::isfinite(minor) || !std::isfinite(theta)) return std::nullopt;
  if (major < minor) std::swap(major, minor);
  const double sn = std::sin(theta), cs = std::cos(theta);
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

void StorePoints(orvex::ByteWriter& out, std::span<const QPoint> points, QPoint offset, bool compact) {
  for (const QPoint& point : points) {
    const QPoint shifted = point - offset;
    if (compact) {
      out.Le<int16_t>(static_cast<int16_t>(shifted.x())).Le<int16_t>(static_cast<int16_t>(shifted.y()));
    } else {
      out.Le<int32_t>(shifted.x()).Le<int32_t>(shifted.y());
    }
  }
}

}  // namespace skylarq
