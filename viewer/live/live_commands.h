#pragma once

#include "viewer/view/shell.h"

namespace skylarq {

/// Adds the commands that open, pause and close cameras, streams and video files.
void RegisterLiveVideo(Shell& shell);

/// The video files that play in a window of their own; other commands that read videos offer them too.
FileFilter VideoFileFilter();

/// Lists the cameras of the SDK and, where the edition has them, those of Video4Linux.
void RegisterCameraProviders(Shell& shell);

}  // namespace skylarq
