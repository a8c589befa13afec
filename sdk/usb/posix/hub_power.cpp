#include "sdk/usb/posix/hub_power.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>

#include "common/byte_io.h"
#include "sdk/base/log.h"
#include "sdk/platform/clock.h"
#include "sdk/usb/posix/hub_port.h"
#include "sdk/usb/posix/libusb_support.h"

namespace orvex {
namespace {

constexpr char kSysfsDevices[] = "/sys/bus/usb/devices";
constexpr unsigned kHubTimeoutMs = 5000;
constexpr uint32_t kSuperSpeedOffMs = 150;
constexpr uint16_t kFirstSuperSpeedVersion = 0x0300;

constexpr uint8_t kFromHub = 0xA0;
constexpr uint8_t kFromPort = 0xA3;
constexpr uint8_t kToPort = 0x23;
constexpr uint16_t kPortPowerFeature = 8;
constexpr uint16_t kPortConnected = 0x0001;
constexpr int kMinHubDescriptorBytes = 9;
/// A hub that says its ports share one power switch, though each has its own.
constexpr uint16_t kMisreportingHubVendor = 0x2109;
constexpr uint16_t kMisreportingHubProduct = 0x3431;

enum class PowerSwitching { Ganged, PerPort, None };

/// An open hub.
struct HubInfo {
  LibusbHandle handle;
  std::string location;
  bool superSpeed = false;
  int portCount = 0;
  PowerSwitching switching = PowerSwitching::None;
};

std::string LocationOf(libusb_device* device) {
  std::array<uint8_t, 8> ports{};
  const int depth = libusb_get_port_numbers(device, ports.data(), ports.size());
  return UsbLocation(libusb_get_bus_number(device), std::span(ports).first(static_cast<size_t>(std::max(depth, 0))));
}

HubPort PortOf(libusb_device* device) {
  const std::string location = LocationOf(device);
  return {location.substr(0, location.find_last_of("-.")), libusb_get_port_number(device)};
}

bool IsHub(libusb_device* device) { return DescriptorOf(device).bDeviceClass == LIBUSB_CLASS_HUB; }

std::optional<HubInfo> UsbReadHubInfo(libusb_device* device) {
  HubInfo hub;
  if (!IsHub(device) || OpenLibusbDevice(device, hub.handle) < 0) return std::nullopt;
  const libusb_device_descriptor identity = DescriptorOf(device);
  hub.location = LocationOf(device);
  hub.superSpeed = identity.bcdUSB >= kFirstSuperSpeedVersion;

  std::array<uint8_t, 12> descriptor{};
  const uint16_t kind = (hub.superSpeed ? LIBUSB_DT_SUPERSPEED_HUB : LIBUSB_DT_HUB) << 8;
  if (libusb_control_transfer(hub.handle.get(), kFromHub, LIBUSB_REQUEST_GET_DESCRIPTOR, kind, 0, descriptor.data(),
                              descriptor.size(), kHubTimeoutMs) < kMinHubDescriptorBytes) {
    return std::nullopt;
  }
  hub.portCount = descriptor[2];
  hub.switching = static_cast<PowerSwitching>(std::min(descriptor[3] & 3, 2));
  const bool misreportsItself =
      identity.idVendor == kMisreportingHubVendor && identity.idProduct == kMisreportingHubProduct;
  if (hub.switching == PowerSwitching::Ganged && (hub.portCount == 1 || misreportsItself)) {
    hub.switching = PowerSwitching::PerPort;
  }
  return hub;
}

/// Any device's ids and strings, and for a hub its kind.
std::string UsbDescribeHub(libusb_device* device) {
  const libusb_device_descriptor descriptor = DescriptorOf(device);
  char text[64];
  std::snprintf(text, sizeof text, "%04x:%04x", descriptor.idVendor, descriptor.idProduct);
  std::string description = text;

  LibusbHandle handle;
  if (OpenLibusbDevice(device, handle) < 0) return description;
  for (const uint8_t index : {descriptor.iManufacturer, descriptor.iProduct, descriptor.iSerialNumber}) {
    if (index == 0) continue;
    std::array<uint8_t, 64> buffer{};
    const int length = libusb_get_string_descriptor_ascii(handle.get(), index, buffer.data(), buffer.size());
    if (length < 0) break;
    description += ' ';
    description += AsText(buffer).substr(0, static_cast<size_t>(length));
    description.erase(description.find_last_not_of(" \t\r\n") + 1);
  }

  if (const std::optional<HubInfo> hub = UsbReadHubInfo(device)) {
    constexpr const char* kSwitchingNames[] = {"ganged", "ppps", "nops"};
    std::snprintf(text, sizeof text, ", USB %x.%02x, %d ports, %s", descriptor.bcdUSB >> 8, descriptor.bcdUSB & 0xFF,
                  hub->portCount, kSwitchingNames[static_cast<int>(hub->switching)]);
    description += text;
  }
  return description;
}

std::optional<uint16_t> UsbPortGetStatus(const HubInfo& hub, int port) {
  std::array<uint8_t, 4> reply{};
  const int result = libusb_control_transfer(hub.handle.get(), kFromPort, LIBUSB_REQUEST_GET_STATUS, 0,
                                             static_cast<uint16_t>(port), reply.data(), reply.size(), kHubTimeoutMs);
  if (result >= 2) return LoadLe<uint16_t>(reply.data());
  LOG_DEBUG("UsbPortGetStatus", "err = %d", result);
  return std::nullopt;
}

void UsbPortStatus(const LibusbDeviceList& list, const HubInfo& hub, int port, const char* when) {
  if (!HasPrivateFlag(PrivateFlag::kDebugLines)) return;
  LOG_DEBUG("UsbEnable", "%s status for hub %s [%s]", when, hub.location.c_str(),
            UsbDescribeHub(libusb_get_device(hub.handle.get())).c_str());
  const std::optional<uint16_t> status = UsbPortGetStatus(hub, port);
  if (!status) {
    LOG_DEBUG("UsbPortStatus", "cannot read port %d status, errno = %d", port, errno);
    return;
  }
  LOG_DEBUG("UsbPortStatus", "port = %d, status = %04x", port, *status);
  for (const std::string_view name : PortStatusNames(*status, hub.superSpeed)) {
    LOG_DEBUG("UsbPortStatus", "%s", std::string(name).c_str());
  }
  if (!(*status & kPortConnected)) return;
  for (libusb_device* device : list.Devices()) {
    if (PortOf(device) == HubPort{hub.location, port}) {
      LOG_DEBUG("UsbPortStatus", "[%s]", UsbDescribeHub(device).c_str());
    }
  }
}

std::filesystem::path FolderOf(const HubInfo& hub, int port) {
  int configuration = 0;
  libusb_get_configuration(hub.handle.get(), &configuration);
  return PortFolder(kSysfsDevices, {hub.location, port}, configuration);
}

// Preferred to the hub request because the kernel then knows, and does not switch the port on again.
bool UsbSetPortStatusSysfs(const HubInfo& hub, int port, bool on) {
  const int file = open((FolderOf(hub, port) / "disable").c_str(), O_WRONLY | O_CLOEXEC);
  const bool written = file >= 0 && write(file, on ? "0" : "1", 1) == 1;
  if (file >= 0) close(file);
  LOG_DEBUG("UsbSetPortStatusSysfs", "%s", written ? "ok" : "failed");
  return written;
}

bool IsPowered(const HubInfo& hub, int port, bool whenUnknown) {
  const std::optional<uint16_t> status = UsbPortGetStatus(hub, port);
  return status ? IsPortPowered(*status, hub.superSpeed) : whenUnknown;
}

void UsbSetPortStatus(const LibusbDeviceList& list, const HubInfo& hub, int port, bool on) {
  UsbPortStatus(list, hub, port, "current");
  if (IsPowered(hub, port, !on) != on) {
    LOG_DEBUG("UsbSetPortStatus", "port = %d, on = %d", port, on);
    if (!UsbSetPortStatusSysfs(hub, port, on)) {
      const uint8_t request = on ? LIBUSB_REQUEST_SET_FEATURE : LIBUSB_REQUEST_CLEAR_FEATURE;
      const int result = libusb_control_transfer(hub.handle.get(), kToPort, request, kPortPowerFeature,
                                                 static_cast<uint16_t>(port), nullptr, 0, kHubTimeoutMs);
      LOG_DEBUG("UsbSetPortStatusLibusb", "set port power, err = %d", result);
    }
  }
  if (!on && hub.superSpeed) SystemClock().SleepMs(kSuperSpeedOffMs);
  LOG_DEBUG("UsbEnable", "sent power %s request", on ? "on" : "off");
  UsbPortStatus(list, hub, port, "new");
}

/// The open hub that has this port.
std::optional<HubInfo> UsbFindHub(const LibusbDeviceList& list, const HubPort& port) {
  for (libusb_device* device : list.Devices()) {
    if (!IsHub(device) || LocationOf(device) != port.hub) continue;
    std::optional<HubInfo> hub = UsbReadHubInfo(device);
    if (!hub) LOG_DEBUG("UsbFindHub", "permission problem");
    if (hub && port.port >= 1 && port.port <= hub->portCount) return hub;
  }
  return std::nullopt;
}

/// The port of the device. One that has been switched off is not on the bus, and its id does not name the hub: then
/// every port of that number on that bus which has no power is a candidate.
std::vector<HubPort> PortsToSwitch(const LibusbDeviceList& list, const UsbId& id, bool on) {
  if (libusb_device* device = list.Find(id)) return {PortOf(device)};
  if (!on || !id.port) return {};

  std::vector<HubPort> ports;
  for (libusb_device* device : list.Devices()) {
    if (libusb_get_bus_number(device) != id.bus) continue;
    const std::optional<HubInfo> hub = UsbReadHubInfo(device);
    if (hub && *id.port <= hub->portCount && !IsPowered(*hub, *id.port, true)) {
      ports.push_back({hub->location, *id.port});
    }
  }
  return ports;
}

}  // namespace

HRESULT SwitchHubPort(const UsbId& id, bool on) {
  LibusbContext context;
  RETURN_IF_FAILED(NewLibusbContext("UsbEnable", context));
  const LibusbDeviceList list(context.get());
  if (list.Result() < 0) {
    LOG_ERROR("UsbEnable", "libusb_get_device_list, err = %d", list.Result());
    return LibusbToHresult(list.Result());
  }

  for (const HubPort& port : PortsToSwitch(list, id, on)) {
    LOG_DEBUG("UsbEnable", "port = %d", port.port);
    const std::optional<HubInfo> hub = UsbFindHub(list, port);
    if (!hub) continue;
    const std::optional<HubPort> companion = CompanionPort(FolderOf(*hub, port.port));
    UsbSetPortStatus(list, *hub, port.port, on);
    if (const std::optional<HubInfo> other = companion ? UsbFindHub(list, *companion) : std::nullopt) {
      UsbSetPortStatus(list, *other, companion->port, on);
    }
  }
  return S_OK;
}

}  // namespace orvex
