#pragma once

#include "viewer/view/shell.h"

namespace skylarq {

/// Adds undo and redo, and the pane that lists the steps of the active image and goes to the one chosen.
void RegisterUndo(Shell& shell);

}  // namespace skylarq
