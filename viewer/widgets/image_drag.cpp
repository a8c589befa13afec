/*
 * Offers a picture for drag and drop with a small preview under the pointer, and does nothing for
 * a null picture.
 */
#include "viewer/widgets/image_drag.h"

#include <QDrag>
#include <QMimeData>
#include <QPixmap>
#include <QWidget>

namespace skylarq {

void DragImage(QWidget* source, const QImage& picture) {
  if (picture.isNull()) return;
  constexpr int kPreviewSize = 96;
  auto mime = std::make_unique<QMimeData>();
  mime->setImageData(picture);
  // Owned by its source, as Qt wants it, and gone with it.
  auto* drag = new QDrag(source);
  drag->setMimeData(mime.release());
  const qreal ratio = source->devicePixelRatioF();
  QPixmap preview = QPixmap::fromImage(
      picture.scaled(QSize(kPreviewSize, kPreviewSize) * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  preview.setDevicePixelRatio(ratio);
  drag->setPixmap(preview);
  // The preview's size is in device pixels, the hot spot is not: 192 wide at a ratio of 2 gives
  // 48, the middle.
  drag->setHotSpot(QPoint(preview.width(), preview.height()) / (2 * ratio));
  drag->exec(Qt::CopyAction);
}

}  // namespace skylarq
