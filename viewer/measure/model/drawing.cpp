/*
 * Turns stored pen and arrow styles into Qt drawing. A stored pen first becomes a QPen, which the
 * caller hands to the line drawing; that works out one vector along the line and passes it to a
 * shared head routine, with its sign turned for the start. Nothing is kept between calls but the
 * painter's own state. The two sample functions save and restore that state, while the arrow line
 * and the markers leave their last pen set, so later drawing has to choose its own.
 */
#include "viewer/measure/model/drawing.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace skylarq {

namespace {

/// The length and width of an arrow's head, in view pixels.
constexpr int kHeadSize = 16;
/// How far short of the right edge the line of a style sample stops.
constexpr int kSampleMargin = 4;

bool HasOpenHead(ArrowStyle style) { return style == ArrowStyle::Open || style == ArrowStyle::OpenBar; }
bool HasFilledHead(ArrowStyle style) { return style == ArrowStyle::Filled || style == ArrowStyle::FilledBar; }
bool HasBar(ArrowStyle style) {
  return style == ArrowStyle::Bar || style == ArrowStyle::OpenBar || style == ArrowStyle::FilledBar;
}

Qt::PenStyle StyleOf(uint32_t style) {
  static constexpr Qt::PenStyle kStyles[kPenStyleCount] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                                                           Qt::DashDotDotLine};
  // A stored number past the table falls back to index 0, a solid line, so the lookup stays inside
  // the array.
  return kStyles[style < kPenStyleCount ? style : 0];
}

// `u` and `v` are the head's length split over x and y. Swapped, with one sign turned, they point
// across the line, and half of that on each side of the base makes the wings. With the tip at
// (100, 0), the base at (84, 0) and (u, v) = (-16, 0), the wings are (84, 8) and (84, -8).
void DrawHead(QPainter& painter, ArrowStyle style, QPointF tip, QPointF base, double u, double v, const QPen& headPen,
              QColor fill) {
  const QPointF wing1(base.x() + v / 2, base.y() - u / 2);
  const QPointF wing2(base.x() - v / 2, base.y() + u / 2);
  painter.setPen(headPen);
  if (HasOpenHead(style)) {
    painter.drawLine(wing1, tip);
    painter.drawLine(wing2, tip);
  }
  if (HasFilledHead(style)) {
    QPainterPath path;
    path.moveTo(tip);
    path.lineTo(wing1);
    path.lineTo(wing2);
    path.closeSubpath();
    painter.fillPath(path, fill);
    painter.drawPath(path);
  }
  if (HasBar(style))
    painter.drawLine(QPointF(tip.x() + v / 2, tip.y() - u / 2), QPointF(tip.x() - v / 2, tip.y() + u / 2));
}

}  // namespace

void DrawArcDegrees(QPainter& painter, const QRectF& box, double start, double sweep) {
  constexpr double kSixteenths = 16;  // the painter takes arcs in sixteenths of a degree
  // Rounding rather than cutting keeps the error within 1/32 of a degree: 22.55 degrees is 360.8
  // sixteenths and goes out as 361.
  painter.drawArc(box, static_cast<int>(std::lround(start * kSixteenths)),
                  static_cast<int>(std::lround(sweep * kSixteenths)));
}

QPen MakePen(const Pen& pen, double width) {
  // A width that the zoom has shrunk to 0.4 is raised to a full pixel.
  QPen result(FromColorRef(pen.colour), std::max(width, 1.0), StyleOf(pen.style), Qt::FlatCap, Qt::MiterJoin);
  return result;
}

QPen MakeDotPen(const Pen& pen, double width) {
  QPen result = MakePen(pen, width);
  result.setStyle(Qt::DotLine);
  return result;
}

void DrawArrowLine(QPainter& painter, QPointF first, QPointF second, ArrowStyle start, ArrowStyle end,
                   const QPen& linePen, const QPen& headPen, QColor fill) {
  const double dx = first.x() - second.x();
  const double dy = first.y() - second.y();
  // Whole pixels as the heads have always been measured, so that a head keeps its size at every zoom.
  const int length = static_cast<int>(std::sqrt(static_cast<double>(static_cast<int64_t>(dx * dx + dy * dy))));
  // Leaving here also keeps the divisions below away from a zero length.
  if (length == 0) return;
  // The vector points from `second` to `first`, cut to whole pixels on each axis. From (0, 0) to
  // (30, 40) the length is 50, so -9.6 gives u = -9 and -12.8 gives v = -12.
  const double u = std::trunc(kHeadSize * dx / length);
  const double v = std::trunc(kHeadSize * dy / length);
  painter.setPen(linePen);
  painter.drawLine(first, second);
  if (start != ArrowStyle::None) {
    // The base lies on the side of the other end. Where both ends share a coordinate the offset is
    // zero, so either branch gives the same result.
    const QPointF base(first.x() + (second.x() > first.x() ? std::abs(u) : -std::abs(u)),
                       first.y() + (second.y() > first.y() ? std::abs(v) : -std::abs(v)));
    DrawHead(painter, start, first, base, -u, -v, headPen, fill);
  }
  if (end != ArrowStyle::None) {
    const QPointF base(second.x() + (first.x() > second.x() ? std::abs(u) : -std::abs(u)),
                       second.y() + (first.y() > second.y() ? std::abs(v) : -std::abs(v)));
    DrawHead(painter, end, second, base, u, v, headPen, fill);
  }
}

void DrawPointMarkers(QPainter& painter, std::span<const QPointF> points, double half, QColor colour) {
  painter.setPen(QPen(colour, 1));
  for (const QPointF& point : points) {
    // The lower ends reach one pixel further than the upper ones: with `half` 3 at (10, 10) the
    // strokes run (7, 7) to (14, 14) and (13, 7) to (6, 14).
    painter.drawLine(QPointF(point.x() - half, point.y() - half), QPointF(point.x() + half + 1, point.y() + half + 1));
    painter.drawLine(QPointF(point.x() + half, point.y() - half), QPointF(point.x() - half - 1, point.y() + half + 1));
  }
}

namespace {

/// How far along `direction` from `from` the line runs before it meets an edge of the rectangle.
double ReachOf(const QRectF& rect, QPointF from, QPointF direction) {
  // The result counts in multiples of `step`, so the direction needs no unit length. A zero step
  // never meets an edge on that axis, and infinity leaves the choice to the other axis.
  const auto along = [](double start, double step, double low, double high) {
    if (step > 0) return (high - start) / step;
    if (step < 0) return (low - start) / step;
    return std::numeric_limits<double>::infinity();
  };
  return std::min(along(from.x(), direction.x(), rect.left(), rect.right()),
                  along(from.y(), direction.y(), rect.top(), rect.bottom()));
}

}  // namespace

std::optional<QLineF> LineThroughRect(const QRectF& rect, QPointF first, QPointF second, int index) {
  const QPointF segment = second - first;
  if (segment.isNull()) return std::nullopt;
  const QPointF through = index == 0 ? first : second;
  // The segment turned by a quarter. For (50, 25) and (60, 25) in a rectangle from (0, 0) to (100,
  // 50) it is (0, 10); both reaches are 2.5, giving the line (50, 0) to (50, 50).
  const QPointF direction(-segment.y(), segment.x());
  return QLineF(through - ReachOf(rect, through, -direction) * direction,
                through + ReachOf(rect, through, direction) * direction);
}

void DrawArrowSample(QPainter& painter, const QRect& rect, QColor line, QColor background, ArrowStyle style) {
  painter.save();
  painter.fillRect(rect, background);
  painter.setPen(QPen(line, 0));
  painter.setRenderHint(QPainter::Antialiasing, false);
  const int x = rect.left() + rect.width() - kSampleMargin;
  const int y = rect.top() + rect.height() / 2;
  painter.drawLine(rect.left(), y, x, y);
  // The head is as long as a line's and half as wide, which the sample's height leaves room for.
  constexpr int kWing = kHeadSize / 4;
  const QPoint tip(x, y), upper(x - kHeadSize, y - kWing), lower(x - kHeadSize, y + kWing);
  if (HasOpenHead(style)) {
    painter.drawLine(upper, tip);
    painter.drawLine(lower, tip);
  } else if (HasFilledHead(style)) {
    painter.setBrush(line);
    const std::array corners{tip, upper, lower};
    painter.drawPolygon(corners.data(), static_cast<int>(corners.size()));
  }
  if (HasBar(style)) painter.drawLine(x, y - kWing, x, y + kWing);
  painter.restore();
}

void DrawPenStyleSample(QPainter& painter, const QRect& rect, QColor line, QColor background, uint32_t style) {
  if (style >= kPenStyleCount) return;
  painter.save();
  painter.fillRect(rect, background);
  QPen pen = MakePen({.style = style}, 1);
  pen.setColor(line);
  // Set after MakePen, which would raise 0 to 1. Width 0 is Qt's cosmetic pen, one pixel wide
  // under any scaling of the painter.
  pen.setWidth(0);
  painter.setPen(pen);
  painter.setRenderHint(QPainter::Antialiasing, false);
  const int y = rect.top() + rect.height() / 2;
  painter.drawLine(rect.left(), y, rect.left() + rect.width() - kSampleMargin, y);
  painter.restore();
}

}  // namespace skylarq
