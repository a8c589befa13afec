#pragma once

#include "viewer/view/shell.h"

/// Both tell the user when they fail, and are false when nothing was saved.
namespace skylarq {

/// Saves to the document's own file, or asks for a name when it has none that could take the image.
bool SaveDocument(Shell& shell, ImageDocument& document);
bool SaveDocumentAs(Shell& shell, ImageDocument& document);

}  // namespace skylarq
