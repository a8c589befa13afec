#pragma once

// What can be done to a camera of any transport by its id, without a handle. Each function takes the id as an
// application gives it: a mode character and parameters are ignored.

#include <string>
#include <string_view>

#include "sdk/base/result.h"

namespace orvex {

/// Switches a USB camera off or on.
HRESULT EnableById(std::string_view id, bool on);

/// Resets a camera as if it had been unplugged. The number of devices reset, or a failure.
HRESULT ReplugById(std::string_view id);

HRESULT WriteNameById(std::string_view id, const std::string& name);
HRESULT ReadNameById(std::string_view id, std::string& name);
HRESULT ReadSnById(std::string_view id, std::string& serial);

/// E_BUSY when the camera is in use, S_OK when it is free.
HRESULT IsBusyById(std::string_view id);

/// The two operations that each platform does in its own way, on the bare id of a USB device.
HRESULT EnableUsbDevice(std::string_view camId, bool on);
HRESULT ReplugUsbDevice(std::string_view camId);

}  // namespace orvex
