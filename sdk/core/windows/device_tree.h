#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvex {

/// A result code of the Windows configuration manager.
using ConfigResult = uint32_t;
inline constexpr ConfigResult kConfigSuccess = 0;
inline constexpr ConfigResult kConfigNoSuchValue = 37;

using DeviceNode = uint32_t;

enum class NodeProperty {
  InstanceId,
  HardwareId,
  FriendlyName,
  Description,
  Manufacturer,
  DriverProvider,
  DriverVersion
};

/// The system's tree of devices, as the configuration manager shows it.
class DeviceTree {
 public:
  virtual ~DeviceTree() = default;

  virtual ConfigResult ListPresent(std::vector<DeviceNode>& nodes) = 0;
  virtual std::optional<DeviceNode> Parent(DeviceNode node) = 0;

  /// Of a property that is a list, the first text. `text` is left alone on failure.
  virtual ConfigResult ReadText(DeviceNode node, NodeProperty property, std::string& text) = 0;
  /// As a Windows file time; zero when the node has none.
  virtual uint64_t DriverDate(DeviceNode node) = 0;

  virtual ConfigResult Enable(DeviceNode node) = 0;
  virtual ConfigResult Disable(DeviceNode node) = 0;
};

/// Bound on first use and kept. Null when the system lacks one of the functions.
DeviceTree* SystemDeviceTree();

}  // namespace orvex
