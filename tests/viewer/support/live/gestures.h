#pragma once

#include <QTest>

#include "viewer/view/image_canvas.h"

namespace skylarq {

/// Drags with the left button between two points of the viewport.
inline void DragOnView(ImageCanvas& canvas, QPoint from, QPoint to) {
  QTest::mousePress(canvas.viewport(), Qt::LeftButton, {}, from);
  QTest::mouseMove(canvas.viewport(), to);
  QTest::mouseRelease(canvas.viewport(), Qt::LeftButton, {}, to);
}

/// The same between two points of the picture.
inline void DragOnImage(ImageCanvas& canvas, QPoint from, QPoint to) {
  DragOnView(canvas, canvas.View().ToView(from), canvas.View().ToView(to));
}

}  // namespace skylarq
