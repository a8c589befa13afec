#pragma once

#include <QPointF>
#include <QString>
#include <functional>
#include <optional>

#include "viewer/base/settings.h"
#include "viewer/view/overlay.h"

namespace skylarq {

/// How the calibration line's ends are drawn: 0 with small circles, 1 with bars across (an "H").
inline const Setting<int> kCalibrationEndStyle{"Settings/EndPoint"};
/// Whether the ends are bars: what the user chose, else what is usual in the user's country.
bool CalibrationEndsAreBars();

/// The line that the user draws over a feature of known length.
class CalibrationLine : public Overlay {
 public:
  std::function<void(QPointF, QPointF)> changed;
  QString label;
  bool barEnds = false;

  void Paint(QPainter& painter, const PaintContext& context) override;
  /// A press on an end takes that end, so that it can be set more exactly; elsewhere a new line starts.
  bool Press(const PointerEvent& event) override;
  void Drag(const PointerEvent& event) override;
  void Release(const PointerEvent& event) override;
  std::optional<QCursor> Hover(const PointerEvent& event) override;

 private:
  /// The end within reach of the pointer, the nearer one when both are.
  std::optional<QPointF>* EndAt(const PointerEvent& event);

  std::optional<QPointF> start_;
  std::optional<QPointF> end_;
  std::optional<QPointF>* grabbed_ = nullptr;
};

}  // namespace skylarq
