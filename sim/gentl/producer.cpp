// A producer with one interface, one camera of ours and one of another maker. Descriptions lie in the cameras'
// own registers; the camera of ours streams.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "common/gentl_types.h"

using namespace orvex::gentl;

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
    <Enumeration Name="PixelFormat"><Address>0x48</Address><Length>4</Length>
      <EnumEntry Name="Mono8"><Value>0</Value></EnumEntry>
      <EnumEntry Name="Mono12"><Value>2</Value></EnumEntry></Enumeration>
    <Integer Name="ExposureTime"><Address>0x4C</Address><Length>4</Length><Min>10</Min><Max>1000000</Max></Integer>
    <Integer Name="Width"><Address>0x54</Address><Length>4</Length><Min>16</Min><Max>640</Max><Inc>2</Inc></Integer>
    <Integer Name="Height"><Address>0x58</Address><Length>4</Length><Min>16</Min><Max>480</Max><Inc>2</Inc></Integer>
    <Integer Name="OffsetX"><Address>0x5C</Address><Length>4</Length><Inc>2</Inc></Integer>
    <Integer Name="OffsetY"><Address>0x60</Address><Length>4</Length><Inc>2</Inc></Integer>
    <Integer Name="Gain"><Address>0x64</Address><Length>4</Length><Min>100</Min><Max>500</Max></Integer>
    <Boolean Name="TriggerMode"><Address>0x68</Address><Length>4</Length><OnValue>1</OnValue><OffValue>0</OffValue></Boolean>
    <Integer Name="ExposureTimeDef"><Value>20000</Value></Integer>
    <Command Name="AcquisitionStart"><Address>0x50</Address><Length>4</Length><CommandValue>1</CommandValue></Command>
    <IntReg Name="EEPROMLength"><Address>0x70</Address><Length>4</Length></IntReg>
    <IntReg Name="EEPROMAddress"><Address>0x80</Address><Length>4</Length></IntReg>
    <IntReg Name="UART"><Address>0xC0</Address><Length>4</Length></IntReg>
    <Enumeration Name="TriggerSource"><Address>0xE0</Address><Length>4</Length>
      <EnumEntry Name="Software"><Value>0</Value></EnumEntry><EnumEntry Name="Line0"><Value>1</Value></EnumEntry></Enumeration>
    <Command Name="AcquisitionStop"><Address>0x6C</Address><Length>4</Length><CommandValue>1</CommandValue></Command>
    <Enumeration Name="Binning"><Address>0xE4</Address><Length>4</Length>
      <EnumEntry Name="1x1"><Value>1</Value></EnumEntry><EnumEntry Name="2x2"><Value>2</Value></EnumEntry></Enumeration>
    <Enumeration Name="BinningMode"><Address>0xE8</Address><Length>4</Length>
      <EnumEntry Name="Average"><Value>0</Value></EnumEntry><EnumEntry Name="Sum"><Value>1</Value></EnumEntry></Enumeration>
    <StringReg Name="HardwareVersion"><Address>0xF0</Address><Length>16</Length></StringReg>
  </Category>
</RegisterDescription>
)";

constexpr uint64_t kPixelFormatRegister = 0x48;
constexpr uint64_t kExposureRegister = 0x4C;
constexpr uint64_t kWidthRegister = 0x54;
constexpr uint64_t kHeightRegister = 0x58;
constexpr uint64_t kOffsetXRegister = 0x5C;
constexpr uint64_t kTriggerModeRegister = 0x68;
// The EEPROM is a window of registers; the serial port is another, whose bytes read back as written.
constexpr uint64_t kEepromLengthRegister = 0x70;
constexpr uint32_t kEepromSize = 64;
/// The "PixelFormat" value of the 12-bit format, whose samples take two bytes.
constexpr uint32_t kMono12Value = 2;

struct Camera {
  uint8_t registers[kRegisterCount] = {};
  Camera() {
    std::memcpy(registers + 0x00, "SIMGT1", 6);
    std::memcpy(registers + 0x10, "Simulated Grabber Camera", 24);
    std::memcpy(registers + 0xF0, "3.2", 3);
    const uint32_t width = 640, height = 480;
    std::memcpy(registers + 0x40, &width, 4);
    std::memcpy(registers + 0x44, &height, 4);
    Put(kWidthRegister, width);
    Put(kHeightRegister, height);
    Put(kExposureRegister, 20000);
    Put(kEepromLengthRegister, kEepromSize);
  }
  void Put(uint64_t address, uint32_t value) { std::memcpy(registers + address, &value, 4); }
  [[nodiscard]] uint32_t Get(uint64_t address) const {
    uint32_t value = 0;
    std::memcpy(&value, registers + address, 4);
    return value;
  }
};

/// A camera of another maker: its description has none of our features.
constexpr char kForeignDescription[] = R"(<?xml version="1.0"?>
<RegisterDescription><IntReg Name="Width"><Address>0</Address></IntReg></RegisterDescription>
)";

struct Buffer {
  uint8_t* data = nullptr;
  size_t size = 0;
  void* user = nullptr;
};

/// The one data stream of our camera: buffers wait in `queued` until a wait for an event fills one.
struct Stream {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<Buffer> buffers;
  std::deque<Buffer*> queued;
  bool open = false;
  bool acquiring = false;
  bool eventRegistered = false;
  uint32_t frames = 0;
};

struct State {
  int initialised = 0;
  int systemHandle = 0;
  int interfaceHandle = 0;
  int deviceHandle = 0;
  int foreignHandle = 0;
  Camera camera;
  Stream stream;
  int eventHandle = 0;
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
  const std::lock_guard lock(state.stream.mutex);
  std::memcpy(state.camera.registers + address, buffer, *size);
  state.stream.changed.notify_all();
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

// Frames are made when they are waited for. In video mode a queued buffer is filled at once: each sample is the
// exposure time in hundreds of microseconds plus the position in its row, and the frame has the size that width,
// height and pixel format give. In trigger mode no frame comes.
EXPORT GC_ERROR DevGetDataStreamID(DEV_HANDLE device, uint32_t index, char* id, size_t* size) {
  if (device != &state.deviceHandle) return GC_ERR_INVALID_HANDLE;
  if (index != 0) return GC_ERR_INVALID_INDEX;
  return CopyText("stream0", id, size);
}
EXPORT GC_ERROR DevOpenDataStream(DEV_HANDLE device, const char* id, DS_HANDLE* stream) {
  if (device != &state.deviceHandle || std::strcmp(id, "stream0") != 0) return GC_ERR_INVALID_ID;
  const std::lock_guard lock(state.stream.mutex);
  state.stream.open = true;
  *stream = &state.stream;
  return GC_ERR_SUCCESS;
}
EXPORT GC_ERROR DSGetInfo(DS_HANDLE, int32_t, INFO_DATATYPE*, void*, size_t*) { return GC_ERR_NOT_IMPLEMENTED; }
EXPORT GC_ERROR DSAnnounceBuffer(DS_HANDLE stream, void* buffer, size_t size, void* user, BUFFER_HANDLE* handle) {
  if (stream != &state.stream) return GC_ERR_INVALID_HANDLE;
  const std::lock_guard lock(state.stream.mutex);
  state.stream.buffers.push_back({static_cast<uint8_t*>(buffer), size, user});
  *handle = &state.stream.buffers.back();
  return GC_ERR_SUCCESS;
}
EXPORT GC_ERROR DSStartAcquisition(DS_HANDLE stream, int32_t, uint64_t) {
  if (stream != &state.stream) return GC_ERR_INVALID_HANDLE;
  const std::lock_guard lock(state.stream.mutex);
  state.stream.acquiring = true;
  state.stream.changed.notify_all();
  return GC_ERR_SUCCESS;
}
EXPORT GC_ERROR DSStopAcquisition(DS_HANDLE stream, int32_t) {
  if (stream != &state.stream) return GC_ERR_INVALID_HANDLE;
  const std::lock_guard lock(state.stream.mutex);
  state.stream.acquiring = false;
  state.stream.changed.notify_all();
  return GC_ERR_SUCCESS;
}
EXPORT GC_ERROR DSClose(DS_HANDLE stream) {
  if (stream != &state.stream) return GC_ERR_INVALID_HANDLE;
  const std::lock_guard lock(state.stream.mutex);
  state.stream.open = false;
  state.stream.acquiring = false;
  state.stream.queued.clear();
  state.stream.buffers.clear();
  return GC_ERR_SUCCESS;
}
#ifndef ORVEX_SIM_GENTL_BROKEN
EXPORT GC_ERROR DSQueueBuffer(DS_HANDLE stream, BUFFER_HANDLE buffer) {
  if (stream != &state.stream || !buffer) return GC_ERR_INVALID_HANDLE;
  const std::lock_guard lock(state.stream.mutex);
  state.stream.queued.push_back(static_cast<Buffer*>(buffer));
  state.stream.changed.notify_all();
  return GC_ERR_SUCCESS;
}
#endif
EXPORT GC_ERROR GCRegisterEvent(EVENTSRC_HANDLE source, int32_t event, EVENT_HANDLE* handle) {
  if (source != &state.stream || event != EVENT_NEW_BUFFER) return GC_ERR_NOT_IMPLEMENTED;
  state.stream.eventRegistered = true;
  *handle = &state.eventHandle;
  return GC_ERR_SUCCESS;
}
EXPORT GC_ERROR GCUnregisterEvent(EVENTSRC_HANDLE source, int32_t) {
  if (source != &state.stream) return GC_ERR_INVALID_HANDLE;
  state.stream.eventRegistered = false;
  return GC_ERR_SUCCESS;
}
EXPORT GC_ERROR EventGetData(EVENT_HANDLE event, void* buffer, size_t* size, uint64_t timeoutMs) {
  if (event != &state.eventHandle || !size || *size < sizeof(EVENT_NEW_BUFFER_DATA)) return GC_ERR_INVALID_PARAMETER;
  Stream& stream = state.stream;
  std::unique_lock lock(stream.mutex);
  const auto ready = [&] {
    return stream.acquiring && !stream.queued.empty() && state.camera.Get(kTriggerModeRegister) == 0;
  };
  if (!stream.changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready)) return GC_ERR_TIMEOUT;
  Buffer* filled = stream.queued.front();
  stream.queued.pop_front();
  const Camera& camera = state.camera;
  const uint32_t width = camera.Get(kWidthRegister), height = camera.Get(kHeightRegister);
  const size_t sampleBytes = camera.Get(kPixelFormatRegister) == kMono12Value ? 2 : 1;
  if (size_t{width} * height * sampleBytes > filled->size) return GC_ERR_BUFFER_TOO_SMALL;
  const uint32_t level = camera.Get(kExposureRegister) / 100;
  const uint32_t left = camera.Get(kOffsetXRegister);
  // Every row is the same ramp, so it is made once and copied.
  std::vector<uint8_t> row(size_t{width} * sampleBytes);
  for (uint32_t x = 0; x < width; ++x) {
    const uint32_t sample = level + left + x;
    if (sampleBytes == 2) {
      const auto word = static_cast<uint16_t>(sample & 0xFFF);
      std::memcpy(row.data() + size_t{x} * 2, &word, 2);
    } else {
      row[x] = static_cast<uint8_t>(sample);
    }
  }
  for (uint32_t y = 0; y < height; ++y) std::memcpy(filled->data + size_t{y} * row.size(), row.data(), row.size());
  ++stream.frames;
  const EVENT_NEW_BUFFER_DATA data{filled, filled->user};
  std::memcpy(buffer, &data, sizeof data);
  *size = sizeof data;
  return GC_ERR_SUCCESS;
}
