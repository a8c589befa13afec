#pragma once

#include <QWidget>

#include "viewer/formats/image_file.h"

namespace skylarq {

bool HasFormatOptions(FileFormat format);

/// Lets the user change a format's options for one save of an image of this depth.
void EditSaveOptions(QWidget* parent, FileFormat format, int sampleBits, SaveOptions& options);
void EditDefaultOptions(QWidget* parent, FileFormat format);

}  // namespace skylarq
