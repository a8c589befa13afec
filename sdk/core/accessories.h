#pragma once

// Lenses, and guiding without an open camera.

#include <cstdint>
#include <span>

#include "sdk/device/camera_transport.h"

namespace orvex {

/// The name of a lens, or null.
const char* LensName(uint16_t lensId);

/// Connects the process to the first camera or guide box that has an ST4 port, unless it is connected already.
bool ConnectGuider();
/// The same over a list of devices, in its order.
bool ConnectGuider(std::span<const CameraIdentity> devices);
void DisconnectGuider();
/// The guider's own result; 0 without a guider.
int SendGuidePulse(unsigned direction, unsigned durationMs);
bool IsGuidePulseRunning();

}  // namespace orvex
