#include "viewer/view/rectangle_overlay.h"

#include <QPainter>
#include <cmath>
#include <ranges>

#include "viewer/view/image_canvas.h"

namespace skylarq {
namespace {

constexpr int kGripReach = 5;
constexpr int kHandleSide = 7;
constexpr QMargins kLabelPadding(5, 1, 5, 1);
const QColor kShadow(0, 0, 0, 160);
/// The alpha of a colour that hides what lies under it.
constexpr int kOpaque = 255;

Qt::CursorShape CursorFor(Qt::Edges edges) {
  const bool sideways = edges & (Qt::LeftEdge | Qt::RightEdge);
  const bool upright = edges & (Qt::TopEdge | Qt::BottomEdge);
  if (sideways && upright) {
    return edges.testFlag(Qt::LeftEdge) == edges.testFlag(Qt::TopEdge) ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
  }
  if (sideways) return Qt::SizeHorCursor;
  return upright ? Qt::SizeVerCursor : Qt::SizeAllCursor;
}

/// One axis of a rectangle; `end` lies just beyond it.
struct Span {
  int begin;
  int end;

  Span Moved(int distance, int limit) const {
    const int moved = std::clamp(begin + distance, 0, std::max(limit - (end - begin), 0));
    return {moved, moved + end - begin};
  }

  Span Resized(bool atBegin, bool atEnd, int distance, int shortest, int limit) const {
    return {atBegin ? std::max(std::min(begin + distance, end - shortest), 0) : begin,
            atEnd ? std::min(std::max(end + distance, begin + shortest), limit) : end};
  }

  static Span Between(double from, double to, int limit) {
    return {std::clamp(qRound(std::min(from, to)), 0, limit), std::clamp(qRound(std::max(from, to)), 0, limit)};
  }
};

QRect RectOf(Span x, Span y) { return {x.begin, y.begin, x.end - x.begin, y.end - y.begin}; }

}  // namespace

void RectangleOverlay::SetRect(const QRect& rect) {
  if (std::exchange(rect_, rect) != rect) Repaint();
}

void RectangleOverlay::Paint(QPainter& painter, const PaintContext& context) {
  if (rect_.isEmpty()) return;
  const QRect box = context.Scaled(QRectF(rect_)).toRect().adjusted(0, 0, -1, -1);
  PaintLines(painter, box, context.visible);
  PaintLabel(painter, box, context);
  if (context.burning) return;

  painter.setPen(kShadow);
  painter.setBrush(style_.color);
  for (const int x : {box.left(), box.center().x(), box.right() + 1}) {
    for (const int y : {box.top(), box.center().y(), box.bottom() + 1}) {
      if (QPoint(x, y) == box.center()) continue;
      painter.drawRect(x - kHandleSide / 2, y - kHandleSide / 2, kHandleSide - 1, kHandleSide - 1);
    }
  }
}

void RectangleOverlay::PaintLines(QPainter& painter, const QRect& box, const QRect& visible) {
  // The dark line keeps the bright one visible on any picture.
  const QPen shadow(kShadow, style_.dashed ? 1 : 3);
  const QPen line(style_.color, 1, style_.dashed ? Qt::DashLine : Qt::SolidLine);
  const auto draw = [&box](QPainter& on, const QPen& pen) {
    on.setPen(pen);
    on.drawRect(box);
  };
  // The strips hold the very pixels that the pens would blend wherever the painter's pixels are whole ones of the
  // screen, moved by whole pixels, and no smoothing mixes the lines with what lies under them. A solid bright line is
  // drawn into them too: it covers the dark one where it lies, as it would the picture, for it is opaque. A dashed
  // one is not: its dashes, drawn in pieces, need not fall where those of the whole line do.
  const QTransform transform = painter.deviceTransform();
  const bool whole = transform.type() <= QTransform::TxTranslate && transform.dx() == std::trunc(transform.dx()) &&
                     transform.dy() == std::trunc(transform.dy());
  if (!whole || painter.testRenderHint(QPainter::Antialiasing) || painter.opacity() != 1 ||
      painter.compositionMode() != QPainter::CompositionMode_SourceOver) {
    draw(painter, shadow);
    return draw(painter, line);
  }
  const bool lineInStrips = !style_.dashed && style_.color.alpha() == kOpaque;
  if (lines_.box != box || lines_.pen != shadow || lines_.visible != visible || lines_.strips.empty()) {
    lines_ = {box, shadow, visible, {}};
    // The line lies within its width of the rectangle's edges; the pixels further inside stay clear of it.
    const int reach = qCeil(shadow.widthF()) + 1;
    const QRect outside = box.adjusted(-reach, -reach, reach, reach);
    const QRect inside = box.adjusted(reach, reach, -reach, -reach);
    const QList<QRect> parts =
        inside.isEmpty()
            ? QList{outside}
            : QList{QRect(outside.topLeft(), QPoint(outside.right(), inside.top() - 1)),
                    QRect(QPoint(outside.left(), inside.bottom() + 1), outside.bottomRight()),
                    QRect(QPoint(outside.left(), inside.top()), QPoint(inside.left() - 1, inside.bottom())),
                    QRect(QPoint(inside.right() + 1, inside.top()), QPoint(outside.right(), inside.bottom()))};
    // A rectangle zoomed far beyond the window has strips only as long as the window shows.
    for (const QRect& part : parts | std::views::transform([&](const QRect& part) { return part & visible; })) {
      if (part.isEmpty()) continue;
      QImage pixels(part.size(), QImage::Format_ARGB32_Premultiplied);
      pixels.fill(Qt::transparent);
      QPainter strip(&pixels);
      strip.translate(-part.topLeft());
      draw(strip, shadow);
      if (lineInStrips) draw(strip, line);
      lines_.strips.push_back({part.topLeft(), std::move(pixels)});
    }
  }
  for (const Lines::Strip& strip : lines_.strips) painter.drawImage(strip.at, strip.pixels);
  if (!lineInStrips) draw(painter, line);
}

QRect RectangleOverlay::PlaceLabel(QSize label, const QRect& box, const QRect& bounds, int row) {
  // Above the top left corner, clear of the handles, and rows of labels higher; where that leaves the picture,
  // inside below the top edge, and rows lower.
  const int stacked = row * label.height();
  QRect place(box.topLeft() + QPoint(0, -kHandleSide - label.height() - stacked), label);
  const bool inside = place.top() < bounds.top();
  if (inside) place.moveTopLeft(box.topLeft() + QPoint(kHandleSide, kHandleSide + stacked));
  if (bounds.isEmpty()) return place;
  // Near the right edge it ends where the rectangle does.
  if (place.right() > bounds.right())
    place.moveRight(std::min(box.right() - (inside ? kHandleSide : 0), bounds.right()));
  // A rectangle that reaches out of sight still has its label in sight.
  place.moveLeft(std::max(std::min(place.left(), bounds.right() + 1 - place.width()), bounds.left()));
  place.moveTop(std::max(std::min(place.top(), bounds.bottom() + 1 - place.height()), bounds.top()));
  return place;
}

void RectangleOverlay::PaintLabel(QPainter& painter, const QRect& box, const PaintContext& context) {
  if (style_.label.isEmpty()) return;
  // The size of a font's text depends on the screen too.
  const int dpi = painter.device()->logicalDpiY();
  if (labelText_.text().isEmpty() || painter.font() != labelFont_ || dpi != labelDpi_) {
    labelFont_ = painter.font();
    labelDpi_ = dpi;
    labelSize_ = painter.fontMetrics().size(Qt::TextSingleLine, style_.label);
    labelText_.setTextFormat(Qt::PlainText);
    labelText_.setText(style_.label);
    labelText_.prepare({}, labelFont_);
  }
  const QSize text = labelSize_;
  const QRect picture = context.Scaled(QRectF(QPointF(), QSizeF(context.imageSize))).toRect();
  const QRect label = PlaceLabel(text.grownBy(kLabelPadding), box, context.visible & picture, labelRow_);
  painter.fillRect(label, kShadow);
  painter.setPen(style_.color);
  painter.drawStaticText(
      label.topLeft() + QPoint((label.width() - text.width()) / 2, (label.height() - text.height()) / 2), labelText_);
}

std::optional<RectangleOverlay::Grip> RectangleOverlay::GripAt(const PointerEvent& event, bool anywhere) const {
  const QRectF rect(rect_);
  const QPointF at = event.image;
  const double reach = event.Reach(kGripReach);
  if (rect_.isEmpty() || !rect.adjusted(-reach, -reach, reach, reach).contains(at)) {
    return anywhere ? std::optional(Grip{{}, true, at, rect_}) : std::nullopt;
  }
  const auto nearer = [reach](double position, double begin, double end, Qt::Edge atBegin, Qt::Edge atEnd) {
    if (std::min(position - begin, end - position) > reach) return Qt::Edges();
    return Qt::Edges(position - begin < end - position ? atBegin : atEnd);
  };
  const Qt::Edges edges = nearer(at.x(), rect.left(), rect.right(), Qt::LeftEdge, Qt::RightEdge) |
                          nearer(at.y(), rect.top(), rect.bottom(), Qt::TopEdge, Qt::BottomEdge);
  return Grip{edges, false, at, rect_};
}

QRect RectangleOverlay::Dragged(const Grip& grip, QPointF to) const {
  const QSize limit = Canvas()->View().ImageSize();
  if (grip.isNew) {
    return RectOf(Span::Between(grip.start.x(), to.x(), limit.width()),
                  Span::Between(grip.start.y(), to.y(), limit.height()));
  }
  const Span x{grip.before.left(), grip.before.right() + 1};
  const Span y{grip.before.top(), grip.before.bottom() + 1};
  const QPoint distance = (to - grip.start).toPoint();
  if (!grip.edges) return RectOf(x.Moved(distance.x(), limit.width()), y.Moved(distance.y(), limit.height()));
  const int shortest = style_.minimumSide;
  return RectOf(
      x.Resized(grip.edges & Qt::LeftEdge, grip.edges & Qt::RightEdge, distance.x(), shortest, limit.width()),
      y.Resized(grip.edges & Qt::TopEdge, grip.edges & Qt::BottomEdge, distance.y(), shortest, limit.height()));
}

void RectangleOverlay::Change(const QRect& rect) {
  if (rect == rect_) return;
  SetRect(rect);
  if (changed) changed();
}

bool RectangleOverlay::Press(const PointerEvent& event) { return Grab(event, false); }

bool RectangleOverlay::PressAnywhere(const PointerEvent& event) { return Grab(event, true); }

bool RectangleOverlay::Grab(const PointerEvent& event, bool anywhere) {
  grip_ = event.button == Qt::LeftButton ? GripAt(event, anywhere) : std::nullopt;
  return grip_.has_value();
}

void RectangleOverlay::Drag(const PointerEvent& event) {
  if (grip_) Change(Dragged(*grip_, event.image));
}

void RectangleOverlay::Release(const PointerEvent& event) {
  if (!grip_) return;
  const Grip grip = *std::exchange(grip_, std::nullopt);
  const QRect rect = Dragged(grip, event.image);
  const bool tooSmall = grip.isNew && std::min(rect.width(), rect.height()) < style_.minimumSide;
  Change(tooSmall ? QRect() : rect);
  if (rect_ != grip.before && finished) finished();
}

std::optional<QCursor> RectangleOverlay::Hover(const PointerEvent& event) { return CursorAt(event, false); }

std::optional<QCursor> RectangleOverlay::HoverAnywhere(const PointerEvent& event) const {
  return CursorAt(event, true);
}

std::optional<QCursor> RectangleOverlay::CursorAt(const PointerEvent& event, bool anywhere) const {
  const std::optional<Grip> grip = GripAt(event, anywhere);
  if (!grip) return std::nullopt;
  return QCursor(grip->isNew ? Qt::CrossCursor : CursorFor(grip->edges));
}

void RectangleOverlay::Cancel() {
  if (grip_) Change(std::exchange(grip_, std::nullopt)->before);
}

}  // namespace skylarq
