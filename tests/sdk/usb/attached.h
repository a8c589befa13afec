#pragma once

#include <cstdint>
#include <string>

#include "sdk/usb/usb_devices.h"

namespace orvex {

/// The id of the attached camera with this product id; empty while none is attached.
inline std::string IdOf(uint16_t productId) {
  for (const UsbDeviceInfo& device : ListUsbDevices()) {
    if (device.pid == productId) return device.id;
  }
  return {};
}

}  // namespace orvex
