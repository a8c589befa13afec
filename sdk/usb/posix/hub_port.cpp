#include "sdk/usb/posix/hub_port.h"

#include <array>
#include <charconv>

namespace orvex {
namespace {

constexpr std::string_view kRootPrefix = "usb";
constexpr std::string_view kPortInfix = "-port";

constexpr uint16_t kSuperSpeedPower = 0x0200;
constexpr uint16_t kSuperSpeedRate = 0x1C00;
constexpr uint16_t kHighSpeedPower = 0x0100;

struct StatusBit {
  uint16_t mask;
  std::string_view name;
};

constexpr StatusBit kHighSpeedBits[] = {{kHighSpeedPower, "power"}, {0x1000, "indicator"}, {0x0800, "test"},
                                        {0x0400, "highspeed"},      {0x0200, "lowspeed"},  {0x0004, "suspend"}};
constexpr StatusBit kCommonBits[] = {{0x0010, "reset"}, {0x0008, "oc"}, {0x0002, "enable"}, {0x0001, "connect"}};
constexpr std::array<std::string_view, 12> kLinkStates{"U0",          "U1",        "U2",          "U3",
                                                       "SS.Disabled", "Rx.Detect", "SS.Inactive", "Polling",
                                                       "Recovery",    "HotReset",  "Compliance",  "Loopback"};

}  // namespace

std::string UsbLocation(uint8_t bus, std::span<const uint8_t> ports) {
  std::string location = std::to_string(bus);
  char separator = '-';
  for (const uint8_t port : ports) {
    location += separator;
    location += std::to_string(port);
    separator = '.';
  }
  return location;
}

std::filesystem::path PortFolder(const std::filesystem::path& devices, const HubPort& port, int configuration) {
  const bool isRoot = port.hub.find('-') == std::string::npos;
  const std::string interface = port.hub + (isRoot ? "-0:" : ":") + std::to_string(configuration) + ".0";
  const std::string hubName = isRoot ? std::string(kRootPrefix) + port.hub : port.hub;
  return devices / interface / (hubName + std::string(kPortInfix) + std::to_string(port.port));
}

std::optional<HubPort> CompanionPort(const std::filesystem::path& portFolder) {
  std::error_code error;
  const std::string peer = std::filesystem::read_symlink(portFolder / "peer", error).filename().string();
  std::string_view name = peer;
  if (name.starts_with(kRootPrefix)) name.remove_prefix(kRootPrefix.size());
  const size_t infix = name.rfind(kPortInfix);
  if (infix == std::string_view::npos) return std::nullopt;

  HubPort companion{std::string(name.substr(0, infix))};
  const std::string_view number = name.substr(infix + kPortInfix.size());
  std::from_chars(number.data(), number.data() + number.size(), companion.port);
  return companion.port > 0 ? std::optional(companion) : std::nullopt;
}

bool IsPortPowered(uint16_t status, bool superSpeed) {
  return (status & (superSpeed ? kSuperSpeedPower : kHighSpeedPower)) != 0;
}

std::vector<std::string_view> PortStatusNames(uint16_t status, bool superSpeed) {
  std::vector<std::string_view> names;
  const auto addBits = [&](std::span<const StatusBit> bits) {
    for (const auto& [mask, name] : bits) {
      if (status & mask) names.push_back(name);
    }
  };

  if (superSpeed ? !IsPortPowered(status, true) : status == 0) {
    names.emplace_back("off");
  } else if (superSpeed) {
    names.emplace_back("power");
    if ((status & kSuperSpeedRate) == 0) names.emplace_back("5gbps");
    if (const size_t link = (status >> 5) & 0xF; link < kLinkStates.size()) names.push_back(kLinkStates[link]);
  } else {
    addBits(kHighSpeedBits);
  }
  addBits(kCommonBits);
  return names;
}

}  // namespace orvex
