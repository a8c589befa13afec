#pragma once

#include <QWidget>

#include "viewer/formats/image_file.h"

namespace skylarq {

bool HasFormatOptions(FileFormat format);

/// Lets the user change a format's options for one save of an image of this depth.
void EditSaveOptions(QWidget* parent, FileFormat format, int sampleBits, SaveOptions& options);
/// Lets the user change a format's defaults, as `options` and `ser` hold them; they are changed on OK.
void EditDefaultOptions(QWidget* parent, FileFormat format, SaveOptions& options, SerOptions& ser);

}  // namespace skylarq
