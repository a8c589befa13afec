#pragma once

#include <QAbstractScrollArea>
#include <memory>
#include <vector>

#include "viewer/view/overlay.h"
#include "viewer/view/resample.h"
#include "viewer/view/viewport.h"

namespace skylarq {

/// Shows a picture with its overlays, and lets the user zoom and pan it. A press that no overlay takes pans.
class ImageCanvas : public QAbstractScrollArea {
  Q_OBJECT

 public:
  using OverlayPtr = std::shared_ptr<Overlay>;

  explicit ImageCanvas(QWidget* parent = nullptr);
  ~ImageCanvas() override;

  // The picture.

  const SharedImage& Image() const { return image_; }
  void SetImage(SharedImage image);
  /// Scrolls over an area of this size without holding pixels; an overlay at `OverlayLevel::Picture` paints them.
  void SetExtent(QSize size);
  void SetInterpolation(Interpolation interpolation);
  Interpolation GetInterpolation() const { return interpolation_; }
  /// Shown in the middle while there is no picture.
  void SetPlaceholder(const QString& text);
  /// How many images have reached the screen.
  uint64_t PaintedImages() const { return paintedImages_; }

  // Zoom and position.

  const Viewport& View() const { return view_; }
  /// About the centre, or about a point of the viewport.
  void SetZoom(Zoom zoom, std::optional<QPointF> anchor = std::nullopt);
  /// The picture stays fitted, through changes of its size and of the window's, until the next `SetZoom`.
  void Fit(FitMode mode);
  void CentreOn(QPointF imagePoint);
  void ScrollBy(QPoint distance);

  // Overlays and tools.

  void AddOverlay(OverlayPtr overlay, OverlayLevel level);
  void RemoveOverlay(const Overlay& overlay);
  template <typename T>
  std::shared_ptr<T> FindOverlay() const;
  /// The one overlay at `OverlayLevel::Tool`. Setting another, or null, cancels and removes it.
  const OverlayPtr& Tool() const { return tool_; }
  void SetTool(OverlayPtr tool);
  /// Tells every overlay to give up what it is in the middle of.
  void CancelTools();

  /// A 24-bit copy of `image` with the overlays from `first` to `last` drawn into it, measurement labels in
  /// `exportFont` when one is given.
  ImageDib Burn(const ImageDib& image, OverlayLevel first, OverlayLevel last,
                const std::optional<QFont>& exportFont = {}) const;

  /// Called when a picture that has nothing to scroll is dragged out of the viewport.
  std::function<void()> draggedOut;

 signals:
  /// The zoom, the position or one of the sizes.
  void ViewChanged();
  /// Nothing when the pointer has left the viewport.
  void PointerMoved(std::optional<QPointF> imagePoint);
  /// Neither was taken by an overlay.
  void DoubleClicked();
  void MenuRequested(QPoint globalPosition);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  bool viewportEvent(QEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  struct Layer {
    OverlayPtr overlay;
    OverlayLevel level;
  };

  /// The scaled pixels on the screen, kept so that repainting an overlay does not scale them again.
  struct Rendering {
    QImage pixels;
    QSize scaledSize;
    QRect part;
    bool stale = true;
  };

  struct Pan {
    QPoint start;
    QPoint scroll;
  };

  void ChangeView(const std::function<void()>& change);
  QSize ScrollBarRoom() const;
  void ApplyFit();
  void MakeRoomForScrollBars();
  void UpdateScrollBars();
  void PaintPicture(QPainter& painter);
  PointerEvent PointerAt(const QMouseEvent& event) const;
  /// A scaled screen may put the picture's corner between two of its pixels. The picture and its overlays are moved
  /// by this, less than half a screen pixel, to start on one, so that each screen pixel shows one of the picture's.
  QPointF ScreenAlignment() const;
  /// The size in screen pixels that the picture is resampled to.
  QSize RenderedSize() const;
  /// Where the picture's corner would lie in the window's screen pixels, unmoved.
  QPointF PictureCornerOnScreen() const;
  /// The point of the picture that the screen shows under the pointer at `viewPoint`.
  QPointF ImagePointAt(QPointF viewPoint) const;
  /// The topmost overlay for which `takes` is true.
  OverlayPtr Offer(const std::function<bool(Overlay&)>& takes) const;
  void UpdateCursor(const PointerEvent& pointer);
  bool CanScroll() const { return !view_.MaxScroll().isNull(); }

  SharedImage image_;
  bool imageIsNew_ = false;
  /// Whether the last picture painted was new and has not been painted again since, as frames of video are.
  bool paintsFrames_ = false;
  uint64_t paintedImages_ = 0;
  Interpolation interpolation_ = Interpolation::Automatic;
  QString placeholder_;
  Rendering rendering_;

  Viewport view_;
  std::optional<FitMode> fit_;
  bool changingView_ = false;
  int wheelRest_ = 0;

  std::vector<Layer> layers_;
  OverlayPtr tool_;
  OverlayPtr dragging_;
  std::optional<Pan> pan_;
  Qt::MouseButton pressed_ = Qt::NoButton;
};

/// A 24-bit copy of `image` with whatever `paint` draws at zoom 1, as an overlay's `Paint` does, told `exportFont`.
/// Safe on any thread.
ImageDib BurnIntoImage(const ImageDib& image, const std::function<void(QPainter&, const PaintContext&)>& paint,
                       const std::optional<QFont>& exportFont = {});

template <typename T>
std::shared_ptr<T> ImageCanvas::FindOverlay() const {
  for (const Layer& layer : layers_) {
    if (auto found = std::dynamic_pointer_cast<T>(layer.overlay)) return found;
  }
  return nullptr;
}

}  // namespace skylarq
