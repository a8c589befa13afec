#pragma once

#include "viewer/view/shell.h"

namespace skylarq {

/// Lets every feature add its commands, panes and pages.
void RegisterFeatures(Shell& shell);

}  // namespace skylarq
