#pragma once

// The two forms of a USB device's id on Windows.

#include <cstdint>
#include <optional>
#include <string_view>

namespace orvex {

/// Reads the ids of a device path, "\\?\usb#vid_VID&pid_PID#INSTANCE" in either case. True when neither is zero;
/// whatever could be read is stored even otherwise.
bool ParseUsbPath(std::string_view path, uint16_t& vid, uint16_t& pid);

/// The product id of a device of the kernel driver, "INDEX-PID".
std::optional<uint16_t> ParseKernelDriverId(std::string_view id);

}  // namespace orvex
