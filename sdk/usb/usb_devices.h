#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/usb/usb_backend.h"

// What the library does with a USB device by its id, without a camera object. All of it works on a device that is open
// as a camera in this process.

namespace orvex {

/// The attached devices of our vendor, and boot loaders, in the back end's order.
std::vector<UsbDeviceInfo> ListUsbDevices();

/// The vendor and product that an id names; empty when it is not a USB id.
std::optional<UsbIdentity> ParseUsbDeviceId(std::string_view id);

/// Whether this process has the device open as a camera.
bool IsUsbDeviceBusy(std::string_view id);

/// S_FALSE, and an empty name, when none is stored.
HRESULT ReadNameByPath(std::string_view id, std::string& name);
HRESULT WriteNameByPath(std::string_view id, std::string_view name);
HRESULT ReadSnByPath(std::string_view id, std::string& serial);

/// Resets the device. The number of devices that were reset, or a failure.
int UsbReplug(std::string_view id);

/// Switches the device off or on; over libusb, the power of its hub port.
HRESULT UsbEnable(std::string_view id, bool on);

}  // namespace orvex
