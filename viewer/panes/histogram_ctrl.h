#pragma once

#include <QWidget>
#include <optional>

#include "viewer/base/histogram.h"
#include "viewer/base/settings.h"

namespace skylarq {

namespace settings {
inline const Setting<bool> kHistogramLinear{"Histogram/Linear", false};
inline const Setting<bool> kHistogramStatistics{"Histogram/Var", false};
}  // namespace settings

/// Shows one histogram, which the user can magnify and pan along both axes, with a line of statistics if wanted.
class HistogramCtrl : public QWidget {
 public:
  explicit HistogramCtrl(QWidget* parent = nullptr);

  const Histogram& Data() const { return histogram_; }
  /// Keeps the zoom unless the format differs from the last.
  void SetData(Histogram histogram);

  bool CanZoom(Qt::Orientation axis, bool in) const;
  void Zoom(Qt::Orientation axis, bool in);
  void ResetZoom();

  /// The statistics, with the level under the pointer and its counts.
  QString StatisticsText() const;

  /// A tick under the curves, with its level written under it or not.
  struct LevelTick {
    int level = 0;
    int x = 0;
    bool labelled = true;

    bool operator==(const LevelTick&) const = default;
  };
  /// The ticks in view, from the left. Their step follows how wide a hundred levels are.
  std::vector<LevelTick> LevelTicks() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  /// The magnification of one axis in percent, and how many pixels are hidden at the left or at the bottom.
  struct Axis {
    int zoom = 100;
    int offset = 0;
  };

  struct Pan {
    QPoint start;
    QPoint offsets;
  };

  QRect GraphArea() const;
  /// The graph inside its frame: the levels at either end would lie under the frame, and a peak there would not show.
  QRect CurveArea() const;
  /// The whole magnified graph, of which `CurveArea` shows a part.
  QRectF ZoomedArea() const;
  bool IsZoomed() const;
  void ClampScroll();
  /// Whether the last level is written at the right end: while the zoomed graph ends in view.
  bool ShowsLastLevel() const;
  std::optional<int> HoverLevel() const;
  bool PaintCurves(QPainter& painter) const;
  void PaintAxis(QPainter& painter) const;

  Histogram histogram_;
  Axis horizontal_;
  Axis vertical_;
  std::optional<Pan> pan_;
  std::optional<QPoint> hover_;
};

}  // namespace skylarq
