#pragma once

#include <QImage>
#include <memory>
#include <mutex>

#include "viewer/compose/live_frame_overlay.h"
#include "viewer/libs/pixwerk/live_stitch.h"

namespace skylarq {

/// The picture of a live stitching as it grows: the window's canvas scrolls over its extent, and this overlay reads
/// from the stitcher only the part in view, at the screen's scale. The live frame is drawn where the last one went,
/// outlined in the colour of how it matched.
class LiveCanvas : public LiveFrameOverlay {
 public:
  /// The stitcher it reads; it belongs to the composition, which outlives the canvas's use of it.
  void SetSource(std::weak_ptr<pixwerk::LiveStitcher> source);
  /// From the stitcher's thread: where the last frame went. The canvas re-reads what it shows.
  void Placed(const pixwerk::LiveStitchStatus& status);
  /// The whole picture, the first time it is asked for; then nothing.
  SharedImage OpeningPicture();
  /// Waits for the frames offered so far and gives the picture, cropped to what they covered or the whole canvas; a
  /// null image when nothing was stitched.
  ImageDib Picture(bool cropped) const;

  QSize Extent() const;
  /// The last frame's place in the picture.
  QRect FramePlace() const;
  /// The colour of the outline for each state.
  static QColor StateColour(pixwerk::StitchState state);

  void Paint(QPainter& painter, const PaintContext& context) override;

 private:
  mutable std::mutex mutex_;
  std::weak_ptr<pixwerk::LiveStitcher> source_;
  pixwerk::LiveStitchStatus status_;
  unsigned version_ = 0;  ///< counts the frames placed
  bool opened_ = false;

  // The painting's own: what was read last, so that a paint that scrolls within it reads nothing.
  struct Read {
    QImage pixels;
    QRect area;  ///< in the picture
    double zoom = 0;
    unsigned version = 0;
  } read_;
};

}  // namespace skylarq
