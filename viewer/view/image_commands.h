#pragma once

#include "viewer/view/shell.h"

namespace skylarq {

/// Makes image windows for the shell, and adds the commands for zooming, selecting and copying.
void RegisterImageView(Shell& shell);

}  // namespace skylarq
