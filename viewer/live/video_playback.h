#pragma once

#include "viewer/view/live_window.h"

namespace skylarq {

/// Gives the window of a running video file its transport bar.
void AddPlaybackBar(LiveWindow& window);

/// Pauses or resumes. A video file that has reached its end starts again.
void TogglePause(LiveSession& session);

}  // namespace skylarq
