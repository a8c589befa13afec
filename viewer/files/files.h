#pragma once

#include "viewer/view/shell.h"

namespace skylarq {

/// Opening and saving images, the commands about their files, and the preference pages of formats and metadata.
void RegisterFiles(Shell& shell);

}  // namespace skylarq
