#pragma once

#include "viewer/view/shell.h"

namespace skylarq {

/// Adds the zoom box, the fit and percentage commands and the zoom field, which work on any window that has a zoom.
void AddZoomCommands(Shell& shell);

}  // namespace skylarq
