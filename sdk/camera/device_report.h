#pragma once

#include "sdk/camera/camera_core.h"

namespace orvex {

/// Describes a camera that has just been opened, so that a user's log tells all about it. Only at the debug level.
void LogDeviceInfo(CameraCore& camera);

}  // namespace orvex
