#pragma once

#include "viewer/app/frame/document_area.h"
#include "viewer/view/shell.h"

namespace skylarq {

/// Lists the open windows, to activate one or to save, close or tile several.
void ShowWindowList(Shell& shell, DocumentArea& area);

}  // namespace skylarq
