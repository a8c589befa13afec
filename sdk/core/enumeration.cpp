#include "sdk/core/enumeration.h"

#include <algorithm>
#include <map>
#include <utility>

#include "common/utf.h"
#include "sdk/base/log.h"
#include "sdk/core/camera_id.h"
#include "sdk/core/transports.h"
#include "sdk/models/model_table.h"
#include "sdk/usb/usb_devices.h"

namespace orvex {
namespace {

using Devices = std::vector<CameraIdentity>;
using Filter = bool (*)(const Model& model);

constexpr char kLogName[] = "EnumBottomHalf";
constexpr size_t kMaxNameLength = ORVEX_MAX_TEXT - 1;

/// Device paths come first, by their instance part, which stays with the port whatever product is plugged into it.
std::pair<bool, std::string_view> SortKey(const CameraIdentity& device) {
  const std::string_view id = device.id;
  const size_t first = id.find('#');
  const size_t second = first == std::string_view::npos ? first : id.find('#', first + 1);
  if (second == std::string_view::npos) return {true, id};
  return {false, id.substr(second)};
}

/// A device chooses part of its own id. With a ';' in it, it would also choose the files that opening it writes.
bool HasSafeId(const CameraIdentity& device) {
  const bool safe = device.id.find(kParameterMark) == std::string::npos;
  if (!safe) LOG_ERROR(kLogName, "bad id, %s", device.id.c_str());
  return safe;
}

Devices List(Filter wanted) {
  Devices devices = EnumTopHalf();
  std::ranges::sort(devices, {}, SortKey);
  for (const TransportKind kind : kTransportKinds) {
    if (const auto transport = RunningTransport(kind))
      std::ranges::move(transport->List(), std::back_inserter(devices));
  }
  LOG_VERBOSE(kLogName, "%zu", devices.size());
  std::erase_if(devices, [&](const CameraIdentity& device) { return !HasSafeId(device) || !wanted(*device.model); });
  if (devices.size() > ORVEX_MAX_DEVICES) devices.resize(ORVEX_MAX_DEVICES);
  return devices;
}

void MakeNamesUnique(Devices& devices) {
  std::map<std::string, unsigned> total;
  for (CameraIdentity& device : devices) {
    device.displayName.resize(Truncated(device.displayName, kMaxNameLength).size());
    ++total[device.displayName];
  }
  std::map<std::string, unsigned> seen;
  for (CameraIdentity& device : devices) {
    if (total[device.displayName] == 1) continue;
    const unsigned number = ++seen[device.displayName];
    const std::string suffix = device.address.empty() ? " #" + std::to_string(number) : "(" + device.address + ")";
    // Where both do not fit, the suffix is the part that tells the cameras apart.
    device.displayName = std::string(Truncated(device.displayName, kMaxNameLength - suffix.size())) + suffix;
  }
}

void SetModel(DeviceEntry& entry, const Model& model) { entry.model = &model; }
void SetModel(LegacyDeviceEntry& entry, const Model& model) { entry.model = &model.legacy; }

template <typename Entry>
unsigned Report(Devices devices, Entry* entries) {
  if (devices.empty()) {
    LOG_VERBOSE(kLogName, "empty");
    return 0;
  }
  MakeNamesUnique(devices);
  for (size_t i = 0; entries && i < devices.size(); ++i) {
    Entry& entry = entries[i] = {};
    CopyText(entry.displayName, devices[i].displayName);
    CopyText(entry.id, devices[i].id);
    SetModel(entry, *devices[i].model);
  }
  LOG_VERBOSE(kLogName, "%zu", devices.size());
  return static_cast<unsigned>(devices.size());
}

}  // namespace

const Model* FindUsbModel(uint16_t vendorId, uint16_t productId) {
  return FindModelByPid(vendorId == 0 ? kVendorId : vendorId, productId);
}

Devices EnumTopHalf() {
  Devices devices;
  for (const UsbDeviceInfo& device : ListUsbDevices()) {
    if (const Model* model = FindUsbModel(device.vid, device.pid)) {
      devices.push_back({.model = model, .id = device.id, .displayName = model->displayName});
    }
  }
  return devices;
}

Devices ListDevices() {
  return List([](const Model&) { return true; });
}

unsigned EnumDevices(DeviceEntry* entries) { return Report(ListDevices(), entries); }

unsigned EnumLegacy(LegacyDeviceEntry* entries) { return Report(ListDevices(), entries); }

unsigned EnumWithName(DeviceEntry* entries) {
  Devices devices = List([](const Model& model) { return !model.IsAccessory(); });
  for (CameraIdentity& device : devices) {
    std::string name;
    if (device.model->IsUsb() && SUCCEEDED(ReadNameByPath(device.id, name)) && !name.empty()) device.displayName = name;
  }
  return Report(std::move(devices), entries);
}

unsigned EnumCameras(DeviceEntry* entries) {
  const auto isCamera = [](const Model& model) { return !model.IsAccessory() || model.Has(ModelFlag::ListedAsCamera); };
  return Report(List(isCamera), entries);
}

}  // namespace orvex
