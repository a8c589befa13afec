#pragma once

#include <QWidget>
#include <array>

#include "viewer/libs/pixwerk/tables.h"
#include "viewer/process/preview.h"

class QComboBox;
class QSpinBox;

namespace skylarq {

/// Shows a curve and lets the user add points with a click, drag them, and take them away with the right button.
class CurveEditor : public QWidget {
  Q_OBJECT

 public:
  explicit CurveEditor(QWidget* parent = nullptr);

  const pixwerk::Curve& Curve() const { return curve_; }
  void SetCurve(const pixwerk::Curve& curve);
  QSize sizeHint() const override { return {256, 256}; }

 signals:
  void CurveEdited();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QRectF Plot() const;
  QPointF ToWidget(const pixwerk::CurvePoint& point) const;
  pixwerk::CurvePoint ToCurve(QPointF position) const;
  int PointAt(QPointF position) const;

  pixwerk::Curve curve_;
  int dragging_ = -1;
};

/// Curves for all colours at once or each on its own: up to 16 points, joined by lines, a smooth curve or a fitted
/// polynomial.
class CurvesDialog : public ProcessDialog {
 public:
  explicit CurvesDialog(ImageWindow& window);

  const std::array<pixwerk::Curve, kColours>& Curves() const { return curves_; }
  /// Red, green or blue; below 0 for all three.
  void SetCurve(int colour, const pixwerk::Curve& curve);

  ProcessWork MakeWork() const override;
  QString Values() const override;

 private:
  int Colour() const;
  void ShowColour();

  bool grey_;
  std::array<pixwerk::Curve, kColours> curves_;
  QComboBox* channel_;
  CurveEditor* editor_;
  QComboBox* kind_;
  QSpinBox* degree_;
};

}  // namespace skylarq
