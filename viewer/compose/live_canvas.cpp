/*
 * Paints a growing stitched picture and hands out copies of it. The stitcher's thread reports each
 * placement through Placed, which stores the status and raises a version; Paint compares that
 * version with the one it last read to decide whether its pixels are stale. The mutex guards the
 * source, the status, the version and the opened flag, while the pixels read last belong to Paint
 * alone. The stitcher is held weakly and locked for the length of one call, so it may end at any
 * time between calls.
 */
#include "viewer/compose/live_canvas.h"

#include <cmath>

#include "viewer/base/image_convert.h"
#include "viewer/libs/langpak/langpak.h"

namespace skylarq {

void LiveCanvas::SetSource(std::weak_ptr<pixwerk::LiveStitcher> source) {
  const std::lock_guard lock(mutex_);
  source_ = std::move(source);
}

void LiveCanvas::Placed(const pixwerk::LiveStitchStatus& status) {
  const std::lock_guard lock(mutex_);
  status_ = status;
  ++version_;
}

SharedImage LiveCanvas::OpeningPicture() {
  std::shared_ptr<pixwerk::LiveStitcher> source;
  {
    const std::lock_guard lock(mutex_);
    // The flag is set before the source is looked at, so a first call that finds no picture uses
    // up the one chance as well.
    if (std::exchange(opened_, true)) return nullptr;
    source = source_.lock();
  }
  if (!source) return nullptr;
  ImageDib picture = source->Picture();
  return picture.IsNull() ? nullptr : Share(std::move(picture));
}

ImageDib LiveCanvas::Picture(bool cropped) const {
  std::shared_ptr<pixwerk::LiveStitcher> source;
  {
    const std::lock_guard lock(mutex_);
    source = source_.lock();
  }
  if (!source) return {};
  // Settled without holding the mutex: the frames waited for are reported through Placed, which
  // needs it.
  source->Settle();
  return source->Picture(cropped);
}

QSize LiveCanvas::Extent() const {
  const std::lock_guard lock(mutex_);
  return status_.extent;
}

QRect LiveCanvas::FramePlace() const {
  const std::lock_guard lock(mutex_);
  return {status_.place, status_.frame};
}

QColor LiveCanvas::StateColour(pixwerk::StitchState state) {
  switch (state) {
    case pixwerk::StitchState::Placed: return Qt::green;
    case pixwerk::StitchState::Growing: return Qt::red;
    case pixwerk::StitchState::Searching:
    case pixwerk::StitchState::Weak: return Qt::yellow;
  }
  // Reached only by a value outside the enumerators.
  return Qt::yellow;
}

void LiveCanvas::Paint(QPainter& painter, const PaintContext& context) {
  std::shared_ptr<pixwerk::LiveStitcher> source;
  pixwerk::LiveStitchStatus status;
  unsigned version = 0;
  {
    // One snapshot under one lock, so that the place, extent, origin and version used below all
    // belong to the same placement.
    const std::lock_guard lock(mutex_);
    source = source_.lock();
    status = status_;
    version = version_;
  }
  const double zoom = context.zoom.Factor();
  if (!source || status.extent.isEmpty() || zoom <= 0) return;
  const QRect extent({}, status.extent);
  // From screen to picture pixels: at zoom 0.5, a view 800 wide at 100 covers 1600 from 200.
  // Rounding outwards keeps partly visible pixels at the edges.
  const QRect visible =
      QRectF(QPointF(context.visible.topLeft()) / zoom, QSizeF(context.visible.size()) / zoom).toAlignedRect() & extent;
  if (visible.isEmpty()) return;
  if (read_.version != version || read_.zoom != zoom || !read_.area.contains(visible)) {
    // Half a frame more on each side, so that a scroll of a few pixels reads nothing.
    const QRect area = visible.adjusted(-status.frame.width() / 2, -status.frame.height() / 2, status.frame.width() / 2,
                                        status.frame.height() / 2) &
                       extent;
    // At least one pixel each way: an area 3 wide at zoom 0.1 would otherwise round to 0. The size
    // is used only below zoom 1; from 1 up, drawImage does the enlarging.
    const QSize scaled(std::max(1, static_cast<int>(std::lround(area.width() * zoom))),
                       std::max(1, static_cast<int>(std::lround(area.height() * zoom))));
    // At the status's origin: frames placed since may have grown the picture up or left, which would shift what is
    // read against the places this paint draws.
    ImageDib pixels = source->Read(area, zoom < 1 ? scaled : QSize(), status.origin);
    // The version stored is the snapshot's, so a frame placed during the read makes the next paint
    // read again.
    read_ = {.pixels = pixels.IsNull() ? QImage() : ToQImage(Share(std::move(pixels))).copy(),
             .area = area,
             .zoom = zoom,
             .version = version};
  }
  if (!read_.pixels.isNull()) {
    painter.setRenderHint(QPainter::SmoothPixmapTransform, zoom < 1);
    painter.drawImage(context.Scaled(QRectF(read_.area)), read_.pixels);
  }
  // When burning, only the stitched picture is drawn, without the live frame, outline or text.
  if (context.burning) return;
  const QRectF place = context.Scaled(QRectF(QRect(status.place, status.frame)));
  // A frame of another size than the one last placed is left out, as it would be stretched into
  // that place.
  if (const SharedImage frame = TakeFrame(); frame && frame->Size() == status.frame) {
    painter.drawImage(place, ToQImage(frame));
  }
  const QColor colour = StateColour(status.state);
  painter.setPen(QPen(colour, 2));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(place);
  // Above the frame: how well it matched and, while the picture grows, that it does.
  const int line = painter.fontMetrics().height();
  QRectF above(place.left(), place.top() - line, std::max(place.width(), 1.0), line);
  if (status.percent > 0) {
    painter.drawText(above, Qt::AlignLeft | Qt::AlignBottom | Qt::TextDontClip, Tr("ids_srp", status.percent));
    // Moves up a line so that the two texts stack: with the frame's top at 100 and lines of 15,
    // the percentage starts at 85 and the notice at 70. Without a percentage the notice takes the
    // lower line.
    above.translate(0, -line);
  }
  if (status.state == pixwerk::StitchState::Growing) {
    painter.setPen(Qt::red);
    painter.drawText(above, Qt::AlignLeft | Qt::AlignBottom | Qt::TextDontClip, Tr("ids_stitchexpand"));
  }
}

}  // namespace skylarq
