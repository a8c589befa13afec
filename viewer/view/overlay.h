#pragma once

#include <QCursor>
#include <QKeyEvent>
#include <QPainter>
#include <QtMath>
#include <optional>

#include "viewer/base/zoom.h"

namespace skylarq {

class ImageCanvas;

/// What an overlay is painted onto. The painter's origin is the picture's top left corner, and it is never scaled, so
/// that lines and texts keep their size at any zoom: map points with `Scaled`.
struct PaintContext {
  QSize imageSize;
  Zoom zoom;
  QRect visible;  ///< what can be seen, in the painter's coordinates; on the screen it may reach beyond the picture
  bool burning = false;  ///< into a copy of the image: leave out handles and highlights
  /// Burning for an export that chose how large its texts are: measurement labels take this font.
  std::optional<QFont> exportFont{};

  QPointF Scaled(QPointF imagePoint) const { return imagePoint * zoom.Factor(); }
  QRectF Scaled(const QRectF& rect) const { return {Scaled(rect.topLeft()), Scaled(rect.bottomRight())}; }
};

struct PointerEvent {
  QPointF image;  ///< in the picture's pixels; it may lie outside the picture
  QPoint view;    ///< in the canvas's viewport
  Zoom zoom;
  Qt::MouseButton button = Qt::NoButton;
  Qt::KeyboardModifiers modifiers{};

  /// A distance on the screen in the picture's pixels, for the reach of a handle.
  double Reach(double screenPixels) const { return screenPixels / zoom.Factor(); }
};

/// The image pixel that a pointer position lies in.
inline QPoint WholePixel(QPointF imagePoint) { return {qFloor(imagePoint.x()), qFloor(imagePoint.y())}; }

/// The order of painting. The pointer and the keys visit overlays the other way round.
enum class OverlayLevel { Picture, Grid, Objects, Selection, Areas, Tool };

/// Something drawn over the picture, which may also take the pointer and the keys. A tool is an overlay too.
class Overlay {
 public:
  virtual ~Overlay() = default;

  virtual void Paint(QPainter& painter, const PaintContext& context) = 0;

  /// True takes the press, and with it the drags and the release.
  virtual bool Press(const PointerEvent& /*event*/) { return false; }
  virtual void Drag(const PointerEvent& /*event*/) {}
  virtual void Release(const PointerEvent& /*event*/) {}
  virtual bool DoubleClick(const PointerEvent& /*event*/) { return false; }
  /// The pointer moves with no button down. A cursor claims the place.
  virtual std::optional<QCursor> Hover(const PointerEvent& /*event*/) { return std::nullopt; }
  virtual bool KeyPress(const QKeyEvent& /*event*/) { return false; }
  /// Escape was pressed, or a dialog took over: give up the drag or whatever is half drawn.
  virtual void Cancel() {}

 protected:
  /// Null while the overlay is on no canvas.
  ImageCanvas* Canvas() const { return canvas_; }
  void Repaint() const;

 private:
  friend class ImageCanvas;
  ImageCanvas* canvas_ = nullptr;
};

}  // namespace skylarq
