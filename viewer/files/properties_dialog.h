#pragma once

#include "viewer/view/shell.h"

namespace skylarq {

/// Shows what is known of a document's file and of the picture in it.
void ShowFileProperties(Shell& shell, const ImageDocument& document);

}  // namespace skylarq
