#pragma once

#include <QImage>

class QWidget;

namespace skylarq {

/// Drags a picture out of `source` as image data, which other windows and programs take as a copy. Returns once it
/// was dropped or given up.
void DragImage(QWidget* source, const QImage& picture);

}  // namespace skylarq
