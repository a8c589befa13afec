#include "viewer/options/calibration_line.h"

#include <QLocale>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace skylarq {

bool CalibrationEndsAreBars() {
  // China's stage micrometers are read between bars, so that is the usual style there.
  const int usual = QLocale::system().territory() == QLocale::China ? 1 : 0;
  return kCalibrationEndStyle.GetOr(usual) != 0;
}

void CalibrationLine::Paint(QPainter& painter, const PaintContext& context) {
  if (!start_ || !end_ || context.burning) return;
  painter.save();
  QPen pen(Qt::red, 2);
  pen.setCosmetic(true);
  painter.setPen(pen);
  const QPointF a = context.Scaled(*start_);
  const QPointF b = context.Scaled(*end_);
  painter.drawLine(a, b);
  // Bars across both ends help to set them on the marks of a scale; circles leave the marks in view.
  const QPointF direction = b - a;
  const double length = std::hypot(direction.x(), direction.y());
  constexpr double kEndSize = 6;
  if (barEnds && length > 0) {
    const QPointF across(-direction.y() / length * kEndSize, direction.x() / length * kEndSize);
    painter.drawLine(a - across, a + across);
    painter.drawLine(b - across, b + across);
  } else if (!barEnds) {
    painter.drawEllipse(a, kEndSize / 2, kEndSize / 2);
    painter.drawEllipse(b, kEndSize / 2, kEndSize / 2);
  }
  if (!label.isEmpty()) {
    // Above and right of the middle of the line; moved back into sight where an edge would cut it off, and below the
    // middle at the top edge.
    constexpr int kLabelGap = 6;
    const QFontMetrics metrics = painter.fontMetrics();
    const QPoint middle = ((a + b) / 2).toPoint();
    QRect text(middle + QPoint(kLabelGap, -kLabelGap - metrics.height()),
               QSize(metrics.horizontalAdvance(label), metrics.height()));
    const QRect& visible = context.visible;
    if (!visible.isEmpty()) {
      if (text.top() < visible.top()) text.moveTop(middle.y() + kLabelGap);
      text.moveRight(std::min(text.right(), visible.right()));
      text.moveLeft(std::max(text.left(), visible.left()));
      text.moveBottom(std::min(text.bottom(), visible.bottom()));
      text.moveTop(std::max(text.top(), visible.top()));
    }
    painter.drawText(text.left(), text.top() + metrics.ascent(), label);
  }
  painter.restore();
}

std::optional<QPointF>* CalibrationLine::EndAt(const PointerEvent& event) {
  constexpr double kEndReach = 6;  // screen pixels
  const double reach = event.Reach(kEndReach);
  std::optional<QPointF>* nearest = nullptr;
  double nearestDistance = reach;
  for (std::optional<QPointF>* end : {&end_, &start_}) {
    if (!*end) continue;
    const QPointF offset = **end - event.image;
    const double distance = std::hypot(offset.x(), offset.y());
    if (distance <= nearestDistance) {
      nearest = end;
      nearestDistance = distance;
    }
  }
  return nearest;
}

bool CalibrationLine::Press(const PointerEvent& event) {
  if (event.button != Qt::LeftButton) return false;
  grabbed_ = EndAt(event);
  if (!grabbed_) {
    start_ = event.image;
    grabbed_ = &end_;
  }
  Drag(event);
  return true;
}

void CalibrationLine::Drag(const PointerEvent& event) {
  if (!grabbed_) return;
  *grabbed_ = event.image;
  if (changed) changed(*start_, *end_);
  Repaint();
}

void CalibrationLine::Release(const PointerEvent& event) {
  Drag(event);
  grabbed_ = nullptr;
}

std::optional<QCursor> CalibrationLine::Hover(const PointerEvent& event) {
  if (EndAt(event)) return QCursor(Qt::SizeAllCursor);
  return std::nullopt;
}

}  // namespace skylarq
