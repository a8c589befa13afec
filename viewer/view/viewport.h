#pragma once

#include <QRect>
#include <span>

#include "viewer/base/zoom.h"

namespace skylarq {

/// The zooms that zooming in and out steps through, in ascending order.
std::span<const Zoom> ZoomStepTable();
/// The next step above or below `zoom`, or `zoom` itself where the table ends.
Zoom NextZoomStep(Zoom zoom, bool larger);

/// `value` times the zoom, or divided by it, rounded to nearest.
int ScaleByZoom(int value, Zoom zoom);
int UnscaleByZoom(int value, Zoom zoom);

/// Which part of a picture a window shows, and how large. "Image" coordinates are pixels of the picture, whose first
/// pixel covers (0, 0) to (1, 1); "view" coordinates are pixels of the window. A smaller picture is centred.
class Viewport {
 public:
  QSize ImageSize() const { return image_; }
  QSize ViewSize() const { return view_; }
  Zoom GetZoom() const { return zoom_; }
  /// The size of the whole picture on the screen.
  QSize ScaledSize() const;
  /// How much of the scaled picture is hidden at the left and at the top.
  QPoint Scroll() const { return scroll_; }
  QPoint MaxScroll() const;

  /// Where the whole picture lies in the view.
  QRect ImageRect() const;
  /// The pixels of the picture that can be seen, wholly or in part.
  QRect VisiblePixels() const;
  QPointF Centre() const;

  QPointF ToView(QPointF imagePoint) const;
  QPointF ToImage(QPointF viewPoint) const;
  /// Whole points, rounded to nearest.
  QPoint ToView(QPoint imagePoint) const;
  QPoint ToImage(QPoint viewPoint) const;

  /// The largest zoom at which the picture fits.
  Zoom FitZoom(FitMode mode) const;

  void SetImageSize(QSize size);
  void SetViewSize(QSize size);
  /// Limits the zoom, and keeps the point of the picture that lies under `viewAnchor` there.
  void SetZoom(Zoom zoom, QPointF viewAnchor);
  void ScrollTo(QPoint scroll);
  void CentreOn(QPointF imagePoint);

  bool operator==(const Viewport&) const = default;

 private:
  QSize image_{0, 0};
  QSize view_{0, 0};
  Zoom zoom_;
  QPoint scroll_;
};

}  // namespace skylarq
