#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Hub ports as Linux names them, and the choice of those that feed a device. Nothing here touches a hub.

namespace orvex {

struct HubPort {
  std::string hub;  ///< Its location: "1" for the root hub of bus 1, "1-2.4" for a hub below it.
  int port = 0;

  friend bool operator==(const HubPort&, const HubPort&) = default;
};

/// The location of the device that is reached from the root of `bus` through `ports`.
std::string UsbLocation(uint8_t bus, std::span<const uint8_t> ports);

/// The port's folder below `devices`, which is /sys/bus/usb/devices.
std::filesystem::path PortFolder(const std::filesystem::path& devices, const HubPort& port, int configuration);

/// A USB 3 socket is two ports on two hubs, and loses its power only when both are off. This is the other one.
std::optional<HubPort> CompanionPort(const std::filesystem::path& portFolder);

bool IsPortPowered(uint16_t status, bool superSpeed);

/// What a port's status word says, for the log.
std::vector<std::string_view> PortStatusNames(uint16_t status, bool superSpeed);

}  // namespace orvex
