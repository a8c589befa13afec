#pragma once

#include "viewer/view/shell.h"

namespace skylarq {

/// Adds the commands for style, language, astronomy's frame type, help and the about box.
void AddSetupCommands(Shell& shell);

}  // namespace skylarq
