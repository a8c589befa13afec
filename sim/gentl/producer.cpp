// A producer with one interface, one camera of ours and one of another maker. Descriptions lie in the cameras'
// own registers.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "sdk/grabber/gentl_types.h"

using namespace orvex::grabber::gentl;

namespace {

constexpr uint64_t kDescriptionAddress = 0x10000;
constexpr uint64_t kRegisterCount = 0x100;

constexpr char kDescription[] = R"(<?xml version="1.0"?>
<RegisterDescription ModelName="Simulated">
  <Category Name="Root">
    <StringReg Name="ClsName"><Address>0x00</Address><Length>16</Length></StringReg>
    <StringReg Name="DeviceModelName"><Address>0x10</Address><Length>32</Length></StringReg>
    <StringReg Name="DeviceUserID"><Address>0x30</Address><Length>16</Length></StringReg>
    <IntReg Name="SensorWidth"><Address>0x40</Address><Length>4</Length></IntReg>
    <IntReg Name="SensorHeight"><Address>0x44</Address><Length>4</Length></IntReg>
    <Enumeration Name="SensorType"><Value>0</Value>
      <EnumEntry Name="GlobalShutterCMOS"><Value>0</Value></EnumEntry></Enumeration>
    <Enumeration Name="PixelFormat"><Address>0x48</Address>
      <EnumEntry Name="Mono8"><Value>0</Value></EnumEntry>
      <EnumEntry Name="Mono12"><Value>2</Value></EnumEntry></Enumeration>
    <Integer Name="ExposureTime"><Address>0x4C</Address><Min>10</Min><Max>1000000</Max></Integer>
    <Integer Name="ExposureTimeDef"><Value>20000</Value></Integer>
    <Command Name="AcquisitionStart"><Address>0x50</Address><CommandValue>1</CommandValue></Command>
  </Category>
</RegisterDescription>
)";

struct Camera {
  uint8_t registers[kRegisterCount] = {};
  Camera() {
    std::memcpy(registers + 0x00, "SIMGT1", 6);
    std::memcpy(registers + 0x10, "Simulated Grabber Camera", 24);
    const uint32_t width = 640, height = 480;
    std::memcpy(registers + 0x40, &width, 4);
    std::memcpy(registers + 0x44, &height, 4);
  }
};

/// A camera of another maker: its description has none of our features.
constexpr char kForeignDescription[] = R"(<?xml version="1.0"?>
<RegisterDescription><IntReg Name="Width"><Address>0</Address></IntReg></RegisterDescription>
)";

struct State {
  int initialised = 0;
  int systemHandle = 0;
  int interfaceHandle = 0;
  int deviceHandle = 0;
  int foreignHandle = 0;
  Camera camera;
} state;

constexpr const char* kDeviceIds[] = {"simcam0", "foreign0"};

GC_ERROR CopyText(const std::string& text, void* buffer, size_t* size) {
  if (!size) return GC_ERR_INVALID_PARAMETER;
  if (!buffer) {
    *size = text.size() + 1;
    return GC_ERR_SUCCESS;
  }
  if (*size < text.size() + 1) return GC_ERR_BUFFER_TOO_SMALL;
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  *size = text.size() + 1;
  return GC_ERR_SUCCESS;
}

std::string DescriptionUrl(size_t length) {
  char url[128];
  std::snprintf(url, sizeof url, "local:sim.xml;%llx;%zx?SchemaVersion=1.1.0",
                static_cast<unsigned long long>(kDescriptionAddress), length);
  return url;
}

/// Copies from a description that lies at its address.
bool ReadDescription(const char* text, size_t length, uint64_t address, void* buffer, size_t size) {
  if (address < kDescriptionAddress || address - kDescriptionAddress + size > length) return false;
  std::memcpy(buffer, text + (address - kDescriptionAddress), size);
  return true;
}

}  // namespace

#define EXPORT extern "C" __attribute__((visibility("default")))

EXPORT GC_ERROR GCInitLib() {
  ++state.initialised;
  return GC_ERR_SUCCESS;
}
EXPORT GC_ERROR GCCloseLib() {
  --state.initialised;
  return GC_ERR_SUCCESS;
}
EXPORT GC_ERROR GCGetInfo(int32_t command, INFO_DATATYPE* type, void* buffer, size_t* size) {
  if (type) *type = INFO_DATATYPE_STRING;
  return CopyText(command == TL_INFO_MODEL ? "simulated producer" : "1.0", buffer, size);
}
EXPORT GC_ERROR GCReadPort(PORT_HANDLE port, uint64_t address, void* buffer, size_t* size) {
  if (port == &state.foreignHandle) {
    return ReadDescription(kForeignDescription, sizeof kForeignDescription - 1, address, buffer, *size)
               ? GC_ERR_SUCCESS
               : GC_ERR_INVALID_ADDRESS;
  }
  if (port != &state.deviceHandle) return GC_ERR_INVALID_HANDLE;
  if (ReadDescription(kDescription, sizeof kDescription - 1, address, buffer, *size)) return GC_ERR_SUCCESS;
  if (address + *size > kRegisterCount) return GC_ERR_INVALID_ADDRESS;
  std::memcpy(buffer, state.camera.registers + address, *size);
  return GC_ERR_SUCCESS;
}
EXPORT GC_ERROR GCWritePort(PORT_HANDLE port, uint64_t address, const void* buffer, size_t* size) {
  if (port != &state.deviceHandle) return GC_ERR_INVALID_HANDLE;
  if (address + *size > kRegisterCount) return GC_ERR_INVALID_ADDRESS;
  std::memcpy(state.camera.registers + address, buffer, *size);
  return GC_ERR_SUCCESS;
}
EXPORT GC_ERROR GCGetPortURLInfo(PORT_HANDLE port, uint32_t index, int32_t command, INFO_DATATYPE* type, void* buffer,
                                 size_t* size) {
  if (port != &state.deviceHandle && port != &state.foreignHandle) return GC_ERR_NOT_IMPLEMENTED;
  if (index != 0 || command != URL_INFO_URL) return GC_ERR_INVALID_INDEX;
  if (type) *type = INFO_DATATYPE_STRING;
  const size_t length = port == &state.deviceHandle ? sizeof kDescription - 1 : sizeof kForeignDescription - 1;
  return CopyText(DescriptionUrl(length), buffer, size);
}
EXPORT GC_ERROR GCRegisterEvent(EVENTSRC_HANDLE, int32_t, EVENT_HANDLE*) { return GC_ERR_NOT_IMPLEMENTED; }
EXPORT GC_ERROR GCUnregisterEvent(EVENTSRC_HANDLE, int32_t) { return GC_ERR_NOT_IMPLEMENTED; }
EXPORT GC_ERROR EventGetData(EVENT_HANDLE, void*, size_t*, uint64_t) { return GC_ERR_NOT_IMPLEMENTED; }

EXPORT GC_ERROR TLOpen(TL_HANDLE* system) {
  if (!state.initialised) return -1002;
  *system = &state.systemHandle;
  return GC_ERR_SUCCESS;
}
EXPORT GC_ERROR TLClose(TL_HANDLE) { return GC_ERR_SUCCESS; }
EXPORT GC_ERROR TLUpdateInterfaceList(TL_HANDLE, bool8_t* changed, uint64_t) {
  if (changed) *changed = 0;
  return GC_ERR_SUCCESS;
}
EXPORT GC_ERROR TLGetNumInterfaces(TL_HANDLE, uint32_t* count) {
  *count = 1;
  return GC_ERR_SUCCESS;
}
EXPORT GC_ERROR TLGetInterfaceID(TL_HANDLE, uint32_t index, char* id, size_t* size) {
  if (index != 0) return GC_ERR_INVALID_INDEX;
  return CopyText("sim0", id, size);
}
EXPORT GC_ERROR TLGetInterfaceInfo(TL_HANDLE, const char* id, int32_t, INFO_DATATYPE* type, void* buffer,
                                   size_t* size) {
  if (std::strcmp(id, "sim0") != 0) return GC_ERR_INVALID_ID;
  if (type) *type = INFO_DATATYPE_STRING;
  return CopyText("CXP", buffer, size);
}
EXPORT GC_ERROR TLOpenInterface(TL_HANDLE, const char* id, IF_HANDLE* handle) {
  if (std::strcmp(id, "sim0") != 0) return GC_ERR_INVALID_ID;
  *handle = &state.interfaceHandle;
  return GC_ERR_SUCCESS;
}
EXPORT GC_ERROR IFClose(IF_HANDLE) { return GC_ERR_SUCCESS; }
EXPORT GC_ERROR IFUpdateDeviceList(IF_HANDLE, bool8_t* changed, uint64_t) {
  if (changed) *changed = 0;
  return GC_ERR_SUCCESS;
}
EXPORT GC_ERROR IFGetNumDevices(IF_HANDLE, uint32_t* count) {
  *count = std::size(kDeviceIds);
  return GC_ERR_SUCCESS;
}
EXPORT GC_ERROR IFGetDeviceID(IF_HANDLE, uint32_t index, char* id, size_t* size) {
  if (index >= std::size(kDeviceIds)) return GC_ERR_INVALID_INDEX;
  return CopyText(kDeviceIds[index], id, size);
}
EXPORT GC_ERROR IFOpenDevice(IF_HANDLE, const char* id, int32_t, DEV_HANDLE* device) {
  if (std::strcmp(id, kDeviceIds[0]) == 0) {
    *device = &state.deviceHandle;
  } else if (std::strcmp(id, kDeviceIds[1]) == 0) {
    *device = &state.foreignHandle;
  } else {
    return GC_ERR_INVALID_ID;
  }
  return GC_ERR_SUCCESS;
}
EXPORT GC_ERROR DevGetPort(DEV_HANDLE device, PORT_HANDLE* port) {
  *port = device;
  return GC_ERR_SUCCESS;
}
EXPORT GC_ERROR DevClose(DEV_HANDLE) { return GC_ERR_SUCCESS; }

// Streaming is not offered yet.
EXPORT GC_ERROR DevGetDataStreamID(DEV_HANDLE, uint32_t, char*, size_t*) { return GC_ERR_NOT_IMPLEMENTED; }
EXPORT GC_ERROR DevOpenDataStream(DEV_HANDLE, const char*, DS_HANDLE*) { return GC_ERR_NOT_IMPLEMENTED; }
EXPORT GC_ERROR DSGetInfo(DS_HANDLE, int32_t, INFO_DATATYPE*, void*, size_t*) { return GC_ERR_NOT_IMPLEMENTED; }
EXPORT GC_ERROR DSAnnounceBuffer(DS_HANDLE, void*, size_t, void*, BUFFER_HANDLE*) { return GC_ERR_NOT_IMPLEMENTED; }
EXPORT GC_ERROR DSStartAcquisition(DS_HANDLE, int32_t, uint64_t) { return GC_ERR_NOT_IMPLEMENTED; }
EXPORT GC_ERROR DSStopAcquisition(DS_HANDLE, int32_t) { return GC_ERR_NOT_IMPLEMENTED; }
EXPORT GC_ERROR DSClose(DS_HANDLE) { return GC_ERR_NOT_IMPLEMENTED; }
#ifndef ORVEX_SIM_GENTL_BROKEN
EXPORT GC_ERROR DSQueueBuffer(DS_HANDLE, BUFFER_HANDLE) { return GC_ERR_NOT_IMPLEMENTED; }
#endif
