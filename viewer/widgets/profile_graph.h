#pragma once

#include <QColor>
#include <QWidget>
#include <span>
#include <vector>

#include "viewer/base/image.h"
#include "viewer/widgets/profile_graph_model.h"

class QPainter;

namespace skylarq {

/// A plot of a line profile: red, green, blue and luminance against the point, or luminance alone in black when the
/// colours are the same everywhere. Two axes with arrowheads, a dotted grid with labelled ticks, and an optional line
/// of statistics below. The left button drags the curves about, the wheel moves the value axis, and the host's
/// buttons zoom each axis.
class ProfileGraph : public QWidget {
  Q_OBJECT

 public:
  explicit ProfileGraph(bool showStats = true, QWidget* parent = nullptr);

  /// Replaces the curves. A `maxValue` of 0 keeps the top of the value axis; the same number of points and the same
  /// top keep the zoom too.
  DataChange SetData(GraphCurves curves, int maxValue);
  DataChange SetSamples(std::span<const ProfileSample> samples, int maxValue);
  std::vector<ProfileSample> Samples() const { return model_.Samples(); }
  int MaxValue() const { return model_.MaxValue(); }
  bool HasData() const { return model_.HasData(); }

  bool ShowStats() const { return model_.ShowStats(); }
  void SetShowStats(bool show);
  QColor Background() const { return background_; }
  void SetBackground(const QColor& colour);

  void ZoomIn(GraphAxis axis);
  void ZoomOut(GraphAxis axis);
  bool CanZoomIn(GraphAxis axis) const { return Synced().CanZoomIn(axis); }
  bool CanZoomOut(GraphAxis axis) const { return Synced().CanZoomOut(axis); }
  void ResetView();

  /// The graph as it is shown, in 24-bit colour. Null when the widget has no area.
  ImageDib RenderToDib() const;
  const ProfileGraphModel& Model() const { return Synced(); }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 signals:
  /// The data, the view or the statistics line changed: a host updates the buttons that it enables.
  void ViewChanged();

 protected:
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  /// The model at the widget's present size.
  ProfileGraphModel& Synced() const;
  void Measure();
  void Changed();
  void Draw(QPainter& painter) const;
  void DrawAxes(QPainter& painter) const;
  void DrawTicks(QPainter& painter) const;
  void DrawStatistics(QPainter& painter) const;
  void DrawCurves(QPainter& painter) const;

  /// A widget that is not shown is resized without an event, so its size is looked at again before any use.
  mutable ProfileGraphModel model_;
  QColor background_{Qt::white};
};

}  // namespace skylarq
