#pragma once

#include <QColor>
#include <QLineF>
#include <QPen>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <cstdint>
#include <numbers>
#include <optional>
#include <span>

#include "viewer/base/colour_ref.h"
#include "viewer/measure/model/mobj.h"

class QPainter;

namespace skylarq {

/// An angle in radians as the painter turns, in degrees.
constexpr double ToDegrees(double radians) { return radians * 180 / std::numbers::pi; }
/// The arc of the ellipse in `box` from `start` through `sweep` degrees, counter-clockwise on the screen.
void DrawArcDegrees(QPainter& painter, const QRectF& box, double start, double sweep);

/// The heads an arrow line may have at either end. The numbers are stored.
enum class ArrowStyle : int32_t { None = 0, Open = 1, Filled = 2, Bar = 3, OpenBar = 4, FilledBar = 5 };

/// A pen of the stored style and colour, `width` view pixels wide, with flat ends as the outlines have.
QPen MakePen(const Pen& pen, double width);
/// The same, dotted, for the heads of a line that is not solid.
QPen MakeDotPen(const Pen& pen, double width);

/// A line between two view points with a head at either end; the heads are 16 view pixels long and wide. A line
/// shorter than one pixel draws nothing.
void DrawArrowLine(QPainter& painter, QPointF first, QPointF second, ArrowStyle start, ArrowStyle end,
                   const QPen& linePen, const QPen& headPen, QColor fill);

/// An x-shaped marker at each view point, `half` pixels to each side.
void DrawPointMarkers(QPainter& painter, std::span<const QPointF> points, double half, QColor colour);

/// The line through `first` (index 0) or `second` (index 1) perpendicular to the segment between them, from the
/// rectangle's boundary on one side to its boundary on the other: on each side the nearer of its crossings with a
/// vertical and with a horizontal edge. A segment along an axis gives an axis-parallel line; none when the points are
/// the same.
std::optional<QLineF> LineThroughRect(const QRectF& rect, QPointF first, QPointF second, int index);

/// The samples that the choices of an arrow style and of a pen style show: the rectangle filled with `background`
/// and a one-pixel line across its middle that stops 4 pixels short of the right edge, with the style's head at its
/// tip or in the pen style. A pen style past the five draws nothing at all.
void DrawArrowSample(QPainter& painter, const QRect& rect, QColor line, QColor background, ArrowStyle style);
void DrawPenStyleSample(QPainter& painter, const QRect& rect, QColor line, QColor background, uint32_t style);

}  // namespace skylarq
