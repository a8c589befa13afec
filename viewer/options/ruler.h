#pragma once

#include <QWidget>
#include <memory>
#include <optional>

namespace skylarq {

class GridOverlay;
class ImageWindow;
class OptionsStore;

/// A ruler along the top or the left of an image window, in the current length unit when the picture is calibrated.
/// Dragging out of it places a guide line.
class Ruler : public QWidget {
 public:
  Ruler(ImageWindow& window, OptionsStore& store, Qt::Orientation orientation);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  double ToImage(QPoint point) const;
  /// Where a guide line dragged to `global` would be placed, in picture pixels; nothing off the canvas.
  std::optional<int> DropPosition(QPoint global) const;
  std::shared_ptr<GridOverlay> Grid() const;

  ImageWindow& window_;
  OptionsStore& store_;
  Qt::Orientation orientation_;
  bool dragging_ = false;
  int grabbed_ = -1;
};

}  // namespace skylarq
