#pragma once

#include "viewer/app/frame/document_area.h"
#include "viewer/view/shell.h"

namespace skylarq {

/// Adds the commands that close, switch and arrange windows, and the status fields that any document has.
void AddWindowCommands(Shell& shell, DocumentArea& area);

}  // namespace skylarq
