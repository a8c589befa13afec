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

#include "common/gentl_types.h"
#include "sim/grabber/camera_registers.h"

using namespace orvex::gentl;
namespace grabber = orvex::sim::grabber;

namespace {

// The description lies far above the registers, which end at 0x100, so an address alone tells
// GCReadPort which of the two is meant.
constexpr uint64_t kDescriptionAddress = 0x10000;
// Counts bytes. The last register text, at 0xF0 with 16 bytes, ends exactly here, so another
// register needs a gap lower down or a larger bank.
constexpr uint64_t kRegisterCount = 0x100;

constexpr uint32_t kSensorWidth = 640;
constexpr uint32_t kSensorHeight = 480;
/// The frame's size and offsets go in steps of this many pixels.
constexpr uint32_t kStep = 2;

// Built on the first call and kept, so the length given in the URL and the text read later agree,
// and the pointer from c_str() stays valid. The addresses written out in the text must match the
// register constants below.
const std::string& Description() {
  static const std::string text =
      R"(<?xml version="1.0"?>
<RegisterDescription ModelName="Simulated">
  <Category Name="Root">
)" + grabber::DescribeRegisters(kSensorWidth, kSensorHeight, kStep) +
      R"(    <StringReg Name="DeviceUserID"><Address>0x30</Address><Length>16</Length></StringReg>
    <Integer Name="OffsetX"><Address>0x5C</Address><Length>4</Length><Inc>2</Inc></Integer>
    <Integer Name="OffsetY"><Address>0x60</Address><Length>4</Length><Inc>2</Inc></Integer>
    <Integer Name="Gain"><Address>0x64</Address><Length>4</Length><Min>100</Min><Max>500</Max></Integer>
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
  return text;
}

// The same address as OffsetX in the description; change both together.
constexpr uint32_t kOffsetXRegister = 0x5C;
constexpr uint32_t kHardwareVersionRegister = 0xF0;
// The EEPROM is a window of registers; the serial port is another, whose bytes read back as written.
constexpr uint32_t kEepromLengthRegister = 0x70;
// The window starts at 0x80, so 64 bytes take it up to 0xBF, right before the serial port at 0xC0.
constexpr uint32_t kEepromSize = 64;
// A plain bank of bytes: a write stores its value and sets off nothing by itself. Acquisition is
// switched by DSStartAcquisition and DSStopAcquisition, not by the command registers.
struct Camera {
  uint8_t registers[kRegisterCount] = {};
  Camera() {
    grabber::StartRegisters(registers, "SIMGT1", "Simulated Grabber Camera", kSensorWidth, kSensorHeight);
    // Copies no terminator; the initialiser of the array has already zeroed the bytes that follow.
    std::memcpy(registers + kHardwareVersionRegister, "3.2", 3);
    grabber::PutRegister(registers, kEepromLengthRegister, kEepromSize);
  }
  [[nodiscard]] uint32_t Get(uint32_t address) const { return grabber::GetRegister(registers, address); }
};

/// A camera of another maker: its description has none of our features.
constexpr char kForeignDescription[] = R"(<?xml version="1.0"?>
<RegisterDescription><IntReg Name="Width"><Address>0</Address></IntReg></RegisterDescription>
)";

// Memory that the host announced and still owns; nothing here frees it. `user` is handed back
// untouched with the filled buffer.
struct Buffer {
  uint8_t* data = nullptr;
  size_t size = 0;
  void* user = nullptr;
};

/// The one data stream of our camera: buffers wait in `queued` until a wait for an event fills one.
struct Stream {
  // Held for changes to the queue and to `acquiring`, and for register writes too, because the
  // wait in EventGetData depends on all three.
  std::mutex mutex;
  // Notified after each change that can let a waiting EventGetData go on: a start, a queued buffer
  // or a register write.
  std::condition_variable changed;
  // A buffer's handle is the address of its element here. A deque keeps those addresses when it
  // grows at the end; a vector would move its elements and break the handles.
  std::deque<Buffer> buffers;
  // Points into `buffers`, oldest first, so it must be emptied whenever that is.
  std::deque<Buffer*> queued;
  bool open = false;
  bool acquiring = false;
  bool eventRegistered = false;
  uint32_t frames = 0;
};

// One instance serves the whole process, so opening something twice gives the same handle and the
// same state.
struct State {
  int initialised = 0;
  // The handles are the addresses of these members. Their values don't matter, only that the
  // addresses differ.
  int systemHandle = 0;
  int interfaceHandle = 0;
  int deviceHandle = 0;
  int foreignHandle = 0;
  Camera camera;
  Stream stream;
  int eventHandle = 0;
} state;

/// The one interface, and the cameras on it.
constexpr const char* kInterfaceId = "sim0";
// The order matters: IFOpenDevice takes the first as the camera that streams and the second as the
// foreign one.
constexpr const char* kDeviceIds[] = {"simcam0", "foreign0"};
/// The answer before GCInitLib.
constexpr GC_ERROR kNotInitialised = -1002;

// Serves the usual two calls: one with a null buffer to learn the size, one to get the text. The
// size includes the terminator, so "CXP" asks for 4; a buffer of 3 is refused, with nothing copied
// and `*size` left alone.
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

// Address and length are hexadecimal without a prefix: a description of 300 bytes gives
// "local:sim.xml;10000;12c?SchemaVersion=1.1.0".
std::string DescriptionUrl(size_t length) {
  // Two numbers of 16 digits and the fixed text come to 67 characters, so this leaves room to
  // spare.
  char url[128];
  std::snprintf(url, sizeof url, "local:sim.xml;%llx;%zx?SchemaVersion=1.1.0",
                static_cast<unsigned long long>(kDescriptionAddress), length);
  return url;
}

/// Copies from a description that lies at its address.
bool ReadDescription(const char* text, size_t length, uint64_t address, void* buffer, size_t size) {
  // The lower bound is tested first, as the subtraction would wrap below it. A read past the end
  // is refused, not shortened: of 300 bytes, 16 from offset 290 would end at 306 and fail.
  if (address < kDescriptionAddress || address - kDescriptionAddress + size > length) return false;
  std::memcpy(buffer, text + (address - kDescriptionAddress), size);
  return true;
}

}  // namespace

#define EXPORT extern "C" __attribute__((visibility("default")))

// Calls are counted, so after two of these and one GCCloseLib the producer can still be opened.
EXPORT GC_ERROR GCInitLib() {
  ++state.initialised;
  return GC_ERR_SUCCESS;
}
EXPORT GC_ERROR GCCloseLib() {
  --state.initialised;
  return GC_ERR_SUCCESS;
}
// Works before GCInitLib as well. Any command but the model gets "1.0".
EXPORT GC_ERROR GCGetInfo(int32_t command, INFO_DATATYPE* type, void* buffer, size_t* size) {
  if (type) *type = INFO_DATATYPE_STRING;
  return CopyText(command == TL_INFO_MODEL ? "simulated producer" : "1.0", buffer, size);
}
EXPORT GC_ERROR GCReadPort(PORT_HANDLE port, uint64_t address, void* buffer, size_t* size) {
  if (port == &state.foreignHandle) {
    // Leaves out the literal's terminator, so the length matches the one that GCGetPortURLInfo
    // puts in the URL.
    return ReadDescription(kForeignDescription, sizeof kForeignDescription - 1, address, buffer, *size)
               ? GC_ERR_SUCCESS
               : GC_ERR_INVALID_ADDRESS;
  }
  if (port != &state.deviceHandle) return GC_ERR_INVALID_HANDLE;
  // An address below the description fails this test and falls through to the registers.
  if (ReadDescription(Description().c_str(), Description().size(), address, buffer, *size)) return GC_ERR_SUCCESS;
  // 16 bytes from 0xF0 end at 0x100 and pass; 17 do not.
  if (address + *size > kRegisterCount) return GC_ERR_INVALID_ADDRESS;
  std::memcpy(buffer, state.camera.registers + address, *size);
  return GC_ERR_SUCCESS;
}
// Only our camera can be written, and only its registers: the address of the description is out of
// range here.
EXPORT GC_ERROR GCWritePort(PORT_HANDLE port, uint64_t address, const void* buffer, size_t* size) {
  if (port != &state.deviceHandle) return GC_ERR_INVALID_HANDLE;
  if (address + *size > kRegisterCount) return GC_ERR_INVALID_ADDRESS;
  // EventGetData reads the registers under this lock, so a frame never sees a half-written value.
  const std::lock_guard lock(state.stream.mutex);
  std::memcpy(state.camera.registers + address, buffer, *size);
  // The write may have put the trigger mode back to 0, which a waiter needs before it can fill a
  // buffer.
  state.stream.changed.notify_all();
  return GC_ERR_SUCCESS;
}
// Both cameras give the same address and differ in length; the port that is read later decides
// whose text comes back.
EXPORT GC_ERROR GCGetPortURLInfo(PORT_HANDLE port, uint32_t index, int32_t command, INFO_DATATYPE* type, void* buffer,
                                 size_t* size) {
  if (port != &state.deviceHandle && port != &state.foreignHandle) return GC_ERR_NOT_IMPLEMENTED;
  if (index != 0 || command != URL_INFO_URL) return GC_ERR_INVALID_INDEX;
  if (type) *type = INFO_DATATYPE_STRING;
  const size_t length = port == &state.deviceHandle ? Description().size() : sizeof kForeignDescription - 1;
  return CopyText(DescriptionUrl(length), buffer, size);
}

EXPORT GC_ERROR TLOpen(TL_HANDLE* system) {
  // The one place that looks at the count; the calls after it go by the handles and ids they are
  // given.
  if (!state.initialised) return kNotInitialised;
  *system = &state.systemHandle;
  return GC_ERR_SUCCESS;
}
EXPORT GC_ERROR TLClose(TL_HANDLE) { return GC_ERR_SUCCESS; }
// The set of interfaces is fixed, so there is never a change to report.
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
  return CopyText(kInterfaceId, id, size);
}
// The command is not looked at: whatever is asked about the interface, the answer is "CXP".
EXPORT GC_ERROR TLGetInterfaceInfo(TL_HANDLE, const char* id, int32_t, INFO_DATATYPE* type, void* buffer,
                                   size_t* size) {
  if (std::strcmp(id, kInterfaceId) != 0) return GC_ERR_INVALID_ID;
  if (type) *type = INFO_DATATYPE_STRING;
  return CopyText("CXP", buffer, size);
}
EXPORT GC_ERROR TLOpenInterface(TL_HANDLE, const char* id, IF_HANDLE* handle) {
  if (std::strcmp(id, kInterfaceId) != 0) return GC_ERR_INVALID_ID;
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
// Device and port share one handle, which is why the port functions compare against the device
// handles.
EXPORT GC_ERROR DevGetPort(DEV_HANDLE device, PORT_HANDLE* port) {
  *port = device;
  return GC_ERR_SUCCESS;
}
// Leaves the stream as it is; DSClose is what drops its buffers.
EXPORT GC_ERROR DevClose(DEV_HANDLE) { return GC_ERR_SUCCESS; }

// Frames are made when they are waited for. In video mode a queued buffer is filled at once: each sample is the
// exposure time in hundreds of microseconds plus the position in its row, and the frame has the size that width,
// height and pixel format give. In trigger mode no frame comes.
EXPORT GC_ERROR DevGetDataStreamID(DEV_HANDLE device, uint32_t index, char* id, size_t* size) {
  // The foreign camera has no stream, so its handle is refused here.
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
// Only makes the memory known. It gets no frame until DSQueueBuffer is called with the handle
// returned here.
EXPORT GC_ERROR DSAnnounceBuffer(DS_HANDLE stream, void* buffer, size_t size, void* user, BUFFER_HANDLE* handle) {
  if (stream != &state.stream) return GC_ERR_INVALID_HANDLE;
  const std::lock_guard lock(state.stream.mutex);
  state.stream.buffers.push_back({static_cast<uint8_t*>(buffer), size, user});
  *handle = &state.stream.buffers.back();
  return GC_ERR_SUCCESS;
}
// The number of frames and the flags are ignored: acquisition goes on until DSStopAcquisition or
// DSClose.
EXPORT GC_ERROR DSStartAcquisition(DS_HANDLE stream, int32_t, uint64_t) {
  if (stream != &state.stream) return GC_ERR_INVALID_HANDLE;
  const std::lock_guard lock(state.stream.mutex);
  state.stream.acquiring = true;
  state.stream.changed.notify_all();
  return GC_ERR_SUCCESS;
}
// Queued buffers stay queued and are filled in the same order after the next start. A waiter woken
// here finds its condition false and sleeps on until its time-out.
EXPORT GC_ERROR DSStopAcquisition(DS_HANDLE stream, int32_t) {
  if (stream != &state.stream) return GC_ERR_INVALID_HANDLE;
  const std::lock_guard lock(state.stream.mutex);
  state.stream.acquiring = false;
  state.stream.changed.notify_all();
  return GC_ERR_SUCCESS;
}
// Ends the life of all buffer handles, as their elements go away. The host's memory itself is not
// touched.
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
// Defining ORVEX_SIM_GENTL_BROKEN builds a producer that lacks this function. The handle must come
// from DSAnnounceBuffer and the stream must not have been closed since, for it is used as a
// pointer without a lookup.
EXPORT GC_ERROR DSQueueBuffer(DS_HANDLE stream, BUFFER_HANDLE buffer) {
  if (stream != &state.stream || !buffer) return GC_ERR_INVALID_HANDLE;
  const std::lock_guard lock(state.stream.mutex);
  state.stream.queued.push_back(static_cast<Buffer*>(buffer));
  state.stream.changed.notify_all();
  return GC_ERR_SUCCESS;
}
#endif
// New buffers on the stream are the only event on offer, so one handle is enough.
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
// Makes the frame within the call: waits until one can be made, takes the oldest queued buffer,
// fills it and reports its handle and user pointer. `*size` must hold the room for the event data
// on entry and gets the size written on success.
EXPORT GC_ERROR EventGetData(EVENT_HANDLE event, void* buffer, size_t* size, uint64_t timeoutMs) {
  if (event != &state.eventHandle || !size || *size < sizeof(EVENT_NEW_BUFFER_DATA)) return GC_ERR_INVALID_PARAMETER;
  Stream& stream = state.stream;
  std::unique_lock lock(stream.mutex);
  // Evaluated with the lock held, both before sleeping and after each wake-up, so a change made
  // before the call is not missed.
  const auto ready = [&] {
    return stream.acquiring && !stream.queued.empty() && state.camera.Get(grabber::kTriggerModeRegister) == 0;
  };
  if (!stream.changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready)) return GC_ERR_TIMEOUT;
  Buffer* filled = stream.queued.front();
  stream.queued.pop_front();
  const Camera& camera = state.camera;
  // The buffer has already left the queue, so after this error the host must queue it again to use
  // it. The lock is still held, which keeps the size registers from changing between this check
  // and the fill.
  if (grabber::FrameBytes(camera.registers) > filled->size) return GC_ERR_BUFFER_TOO_SMALL;
  grabber::FillFrame(camera.registers, {filled->data, filled->size}, camera.Get(kOffsetXRegister));
  ++stream.frames;
  const EVENT_NEW_BUFFER_DATA data{filled, filled->user};
  // Copied bytewise, since nothing is known of how the host's memory is aligned.
  std::memcpy(buffer, &data, sizeof data);
  *size = sizeof data;
  return GC_ERR_SUCCESS;
}
