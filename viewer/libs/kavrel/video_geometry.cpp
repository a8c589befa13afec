/*
 * Computes where a sensor pixel lands in the shown frame, and back. `SensorToFrame` builds the
 * transform that the other mappings reuse, and its steps must agree with `FrameSize`, whose centre
 * the flips and turns end on.
 */
#include "viewer/libs/kavrel/video_geometry.h"

namespace skylarq::kavrel {
namespace {

/// Binned frames keep even sides, so that a mosaic stays whole.
QSize BinnedSize(QSize size, int binning) {
  // Division comes before the mask: 1926 / 4 gives 481, then 480. Without binning an odd side
  // stays odd.
  return binning == 1 ? size : QSize(size.width() / binning & ~1, size.height() / binning & ~1);
}

QRect RoundEdges(const QRectF& rect) {
  // `QRect` includes its last pixel, so edges at 10 and 20 become 10 to 19, ten pixels wide.
  return {QPoint(qRound(rect.left()), qRound(rect.top())), QPoint(qRound(rect.right()) - 1, qRound(rect.bottom()) - 1)};
}

}  // namespace

QSize VideoGeometry::FrameSize() const {
  const QSize size = BinnedSize(Region().size(), binning);
  return rotation % 180 == 0 ? size : size.transposed();
}

QTransform VideoGeometry::SensorToFrame() const {
  const QRect region = Region();
  const QSize binned = BinnedSize(region.size(), binning);
  const QSize frame = FrameSize();
  // Flips and turns are about the centre.
  return QTransform::fromTranslate(-region.left(), -region.top()) *
         QTransform::fromScale(1.0 / binning, 1.0 / binning) *
         QTransform::fromTranslate(-binned.width() / 2.0, -binned.height() / 2.0) *
         QTransform::fromScale(flipHorizontal ? -1 : 1, flipVertical ? -1 : 1) * QTransform().rotate(rotation) *
         QTransform::fromTranslate(frame.width() / 2.0, frame.height() / 2.0);
}

QTransform VideoGeometry::FullToFrame() const {
  return QTransform::fromScale(1 / sampling, 1 / sampling) * SensorToFrame();
}

QRect VideoGeometry::ToFrame(const QRect& sensorRect) const {
  return RoundEdges(SensorToFrame().mapRect(QRectF(sensorRect)));
}

QRect VideoGeometry::ToSensor(const QRect& frameRect) const {
  // A rectangle wholly outside the frame comes back empty.
  return RoundEdges(SensorToFrame().inverted().mapRect(QRectF(frameRect))) & Region();
}

}  // namespace skylarq::kavrel
