#include "viewer/options/calibration_line.h"

#include <QLocale>
#include <QPainter>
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
  if (!label.isEmpty()) painter.drawText((a + b) / 2 + QPointF(6, -6), label);
  painter.restore();
}

bool CalibrationLine::Press(const PointerEvent& event) {
  if (event.button != Qt::LeftButton) return false;
  start_ = end_ = event.image;
  if (changed) changed(*start_, *end_);
  Repaint();
  return true;
}

void CalibrationLine::Drag(const PointerEvent& event) {
  end_ = event.image;
  if (changed) changed(*start_, *end_);
  Repaint();
}

void CalibrationLine::Release(const PointerEvent& event) { Drag(event); }

}  // namespace skylarq
