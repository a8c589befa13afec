#pragma once

#include "sdk/camera/camera_parts.h"

namespace orvex {

/// Checks and carries out one ORVEX_IO_* request, and remembers a setting that is to outlast the session.
HRESULT ControlIoLine(const CameraParts& camera, uint32_t line, uint32_t type, uint32_t value, int32_t* out);

/// Gives every line its stored settings, or the lowest value of each where none is stored.
void RestoreIoLines(const CameraParts& camera);

}  // namespace orvex
