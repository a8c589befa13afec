#pragma once

#include "sdk/base/result.h"
#include "sdk/usb/usb_id.h"

namespace orvex {

/// Switches the power of the socket that a device is plugged into, and writes the port's state before and after into
/// the log. Only a failure of libusb itself is reported: many hubs cannot switch, or may not be asked to.
HRESULT SwitchHubPort(const UsbId& id, bool on);

}  // namespace orvex
