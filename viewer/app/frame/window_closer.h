#pragma once

#include "viewer/view/shell.h"

namespace skylarq {

/// Asks whether to save a modified document, and saves it. False when the user cancelled or the save failed.
bool AskSaveModified(Shell& shell, DocumentWindow& window);

/// Closes the windows, with one question for all that have unsaved changes. Cancel or a failed save leaves the
/// remaining ones open. True when all of them closed.
bool CloseWindows(Shell& shell, const QList<DocumentWindow*>& windows);

}  // namespace skylarq
