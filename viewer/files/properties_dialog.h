#pragma once

#include "viewer/view/shell.h"

namespace skylarq {

/// Shows what is known of a document's file and of the picture in it.
void ShowFileProperties(Shell& shell, const ImageDocument& document);
/// The same for a file that no window shows; the picture's size and depth are given when they are known.
void ShowFileProperties(Shell& shell, const QString& path, QSize imageSize = {}, int bitCount = 0);

}  // namespace skylarq
