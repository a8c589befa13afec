#pragma once

// The devices that can be opened now: USB devices first, sorted, then the cameras of each running transport. Every call
// looks afresh.

#include <vector>

#include "include/orvex/orvex.h"
#include "sdk/device/camera_transport.h"

namespace orvex {

/// The product behind a USB device's ids, or null. A vendor id of 0 stands for ours.
const Model* FindUsbModel(uint16_t vendorId, uint16_t productId);

/// The USB devices alone, unsorted. None is opened, so user names and serial numbers are empty.
std::vector<CameraIdentity> EnumTopHalf();

/// What `EnumDevices` reports, with whole ids and before the names are made unique.
std::vector<CameraIdentity> ListDevices();

// Each returns the number of entries, at most ORVEX_MAX_DEVICES, and writes that many unless `entries` is null.

unsigned EnumDevices(DeviceEntry* entries);
/// Without accessories; a USB camera that has been given a name appears under it.
unsigned EnumWithName(DeviceEntry* entries);
/// Without the accessories that do not count as cameras.
unsigned EnumCameras(DeviceEntry* entries);
unsigned EnumLegacy(LegacyDeviceEntry* entries);

}  // namespace orvex
