/*
 * Draws and edits one straight line over a picture, its ends held as whole image pixels. Press
 * takes an end by its handle or starts a new line, Drag and Release move the end taken, and Cancel
 * puts back the line that Press saved. Changes are told through `changed` as long as both ends are
 * set.
 */
#include "viewer/process/profile_line.h"

#include <QPainter>
#include <cmath>

namespace skylarq {
namespace {

constexpr double kHandleSize = 7;   // screen pixels
constexpr double kHandleReach = 6;  // screen pixels around a handle's centre that take it

// An integer position is the pixel's top left corner, so half a pixel leads to its middle: (3, 4)
// gives (3.5, 4.5).
QPointF Centre(QPoint pixel) { return QPointF(pixel) + QPointF(0.5, 0.5); }

}  // namespace

std::optional<std::pair<QPoint, QPoint>> ProfileLine::Line() const {
  if (!from_ || !to_) return std::nullopt;
  return std::pair{*from_, *to_};
}

void ProfileLine::SetLine(QPoint from, QPoint to) {
  from_ = from;
  to_ = to;
  Repaint();
  Notify(true);
}

void ProfileLine::Paint(QPainter& painter, const PaintContext& context) {
  if (!from_ || !to_ || context.burning) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  const QPointF a = context.Scaled(Centre(*from_));
  const QPointF b = context.Scaled(Centre(*to_));
  // A dark edge under a light line keeps it visible on any picture.
  QPen under(QColor(0, 0, 0, 160), 3);
  // Cosmetic pens keep their width in screen pixels whatever scale the painter has.
  under.setCosmetic(true);
  painter.setPen(under);
  painter.drawLine(a, b);
  QPen pen(Qt::yellow, 1);
  pen.setCosmetic(true);
  painter.setPen(pen);
  painter.drawLine(a, b);
  painter.setPen(QPen(Qt::black, 1));
  painter.setBrush(Qt::yellow);
  for (const QPointF& end : {a, b}) {
    painter.drawRect(QRectF(end - QPointF(kHandleSize / 2, kHandleSize / 2), QSizeF(kHandleSize, kHandleSize)));
  }
  painter.restore();
}

ProfileLine::End ProfileLine::EndAt(const PointerEvent& event) const {
  if (!from_ || !to_) return End::None;
  // The added half is in image pixels. It makes a press anywhere inside the end's own pixel count,
  // however little the handle covers of the image when zoomed in.
  const double reach = event.Reach(kHandleReach) + 0.5;
  const auto near = [&](QPoint end) {
    const QPointF d = event.image - Centre(end);
    return std::abs(d.x()) <= reach && std::abs(d.y()) <= reach;
  };
  // The end drawn last lies on top, and is taken first.
  if (near(*to_)) return End::To;
  if (near(*from_)) return End::From;
  return End::None;
}

bool ProfileLine::Press(const PointerEvent& event) {
  if (event.button != Qt::LeftButton) return false;
  // Saved before either end changes. It is empty if there was no line, and Cancel then removes the
  // new one.
  before_ = Line();
  dragged_ = EndAt(event);
  if (dragged_ == End::None) {
    // A line ends on whole pixels, since it samples one for each step.
    from_ = to_ = WholePixel(event.image);
    // A new line starts with both ends on one pixel; the drag pulls this end away and the other
    // stays as the anchor.
    dragged_ = End::To;
  }
  Repaint();
  Notify(false);
  return true;
}

void ProfileLine::Drag(const PointerEvent& event) {
  // After Cancel the button may still be down, and the moves that follow must not change the
  // restored line.
  if (dragged_ == End::None) return;
  (dragged_ == End::From ? from_ : to_) = WholePixel(event.image);
  Repaint();
  Notify(false);
}

void ProfileLine::Release(const PointerEvent& event) {
  if (dragged_ == End::None) return;
  (dragged_ == End::From ? from_ : to_) = WholePixel(event.image);
  dragged_ = End::None;
  before_.reset();
  Repaint();
  Notify(true);
}

std::optional<QCursor> ProfileLine::Hover(const PointerEvent& event) {
  // The same test as in Press, so the cursor tells beforehand whether a press takes an end or
  // starts a new line.
  return QCursor(EndAt(event) == End::None ? Qt::CrossCursor : Qt::SizeAllCursor);
}

void ProfileLine::Cancel() {
  if (dragged_ == End::None) return;
  dragged_ = End::None;
  if (before_) {
    from_ = before_->first;
    to_ = before_->second;
  } else {
    from_.reset();
    to_.reset();
  }
  before_.reset();
  Repaint();
  Notify(true);
}

void ProfileLine::Notify(bool finished) {
  if (changed && from_ && to_) changed(*from_, *to_, finished);
}

}  // namespace skylarq
