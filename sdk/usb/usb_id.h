#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvex {

/// The id of a USB device on a POSIX system: "qx-BUS-PORT-ADDRESS-VID-PID", the same without the port, or
/// "fd-DESCRIPTOR-VID-PID" for a usbfs descriptor that the application holds. Vendor and product are hexadecimal.
struct UsbId {
  uint16_t bus = 0;
  std::optional<uint16_t> port;  ///< On the parent hub.
  uint16_t address = 0;
  std::optional<int> descriptor;  ///< In place of the three above.
  uint16_t vid = 0;               ///< 0 for any vendor.
  uint16_t pid = 0;
};

/// Text after the last field is ignored.
std::optional<UsbId> ParseUsbId(std::string_view text);

std::string FormatUsbId(uint8_t bus, uint8_t port, uint8_t address, uint16_t vid, uint16_t pid);

}  // namespace orvex
