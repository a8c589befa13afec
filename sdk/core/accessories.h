#pragma once

// Lenses, and guiding without an open camera. Neither is part of this build: no lens is known and no guider found.

#include <cstdint>

namespace orvex {

/// The name of a lens, or null.
const char* LensName(uint16_t lensId);

/// Connects the process to the first camera or guide box that has an ST4 port, unless it is connected already.
bool ConnectGuider();
void DisconnectGuider();
/// The guider's own result; 0 without a guider.
int SendGuidePulse(unsigned direction, unsigned durationMs);
bool IsGuidePulseRunning();

}  // namespace orvex
