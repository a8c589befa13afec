/*
 * Fixes the binary contract between the SDK and a producer module: handle aliases, status codes,
 * command numbers and a pointer type per function, gathered in one table. Control runs down a
 * chain of handles, in which the system opens an interface, the interface opens a device, and the
 * device yields a port and a data stream. Images come back the other way, as buffers announced to
 * a stream are reported through an event and then queued again. Both sides are built separately,
 * so a changed number, signature or struct layout breaks modules that already exist.
 */
#pragma once

// The C interface of producer modules, as the SDK calls it and the simulated producer answers it: handles, the
// information codes that the SDK asks for, and the functions that it binds by name.

#include <cstddef>
#include <cstdint>

namespace orvex::gentl {

#if defined(_WIN32) && !defined(_WIN64)
// On 32-bit Windows the callee pops the arguments under this convention, so a pointer type without
// it would unbalance the stack at the first call. 64-bit Windows has a single convention and needs
// no keyword.
#define ORVEX_GENTL_CALL __stdcall
#else
#define ORVEX_GENTL_CALL
#endif

using GC_ERROR = int32_t;
using Handle = void*;
using TL_HANDLE = Handle;
using IF_HANDLE = Handle;
using DEV_HANDLE = Handle;
using DS_HANDLE = Handle;
using PORT_HANDLE = Handle;
using BUFFER_HANDLE = Handle;
using EVENT_HANDLE = Handle;
using EVENTSRC_HANDLE = Handle;
using bool8_t = uint8_t;
using INFO_DATATYPE = int32_t;

// Success is zero and the failures listed here are negative, so comparing with this value also
// catches codes that have no name here.
inline constexpr GC_ERROR GC_ERR_SUCCESS = 0;
inline constexpr GC_ERROR GC_ERR_ERROR = -1001;
inline constexpr GC_ERROR GC_ERR_NOT_IMPLEMENTED = -1003;
inline constexpr GC_ERROR GC_ERR_INVALID_HANDLE = -1006;
inline constexpr GC_ERROR GC_ERR_INVALID_ID = -1007;
inline constexpr GC_ERROR GC_ERR_INVALID_PARAMETER = -1009;
inline constexpr GC_ERROR GC_ERR_INVALID_ADDRESS = -1015;
// The `size_t*` of the ID and info calls goes both ways: the buffer's capacity goes in, the size
// of the data comes out. This code means that the capacity was not enough.
inline constexpr GC_ERROR GC_ERR_BUFFER_TOO_SMALL = -1016;
inline constexpr GC_ERROR GC_ERR_INVALID_INDEX = -1017;
// The result of an EventGetData() whose wait ran out. An acquisition loop meets it in normal
// operation and can simply wait again.
inline constexpr GC_ERROR GC_ERR_TIMEOUT = -1011;

inline constexpr INFO_DATATYPE INFO_DATATYPE_STRING = 1;
// Command numbers have a meaning only together with the function they are passed to: this one and
// INTERFACE_INFO_TLTYPE are both 2, one for GCGetInfo(), the other for TLGetInterfaceInfo().
inline constexpr int32_t TL_INFO_MODEL = 2;
inline constexpr int32_t TL_INFO_VERSION = 3;
inline constexpr int32_t INTERFACE_INFO_TLTYPE = 2;
// Zero is a real command here, so it cannot serve as a mark for "no command".
inline constexpr int32_t URL_INFO_URL = 0;
// Has to fill all 64 bits. 0xFFFFFFFF would be a finite wait of about 49.7 days in milliseconds.
inline constexpr uint64_t GENTL_INFINITE = UINT64_MAX;
inline constexpr int32_t DEVICE_ACCESS_EXCLUSIVE = 4;
// Names the event both when registering and when unregistering: GCUnregisterEvent() takes the
// source and this number, not the event handle.
inline constexpr int32_t EVENT_NEW_BUFFER = 1;
inline constexpr int32_t ACQ_START_FLAGS_DEFAULT = 0;
inline constexpr int32_t ACQ_STOP_FLAGS_KILL = 1;

/// What a new-buffer event carries: the buffer, and the pointer given when it was announced.
struct EVENT_NEW_BUFFER_DATA {
  // EventGetData() fills this struct through a `void*`, so the order and size of the two members
  // are part of the contract. This handle is what DSQueueBuffer() takes to reuse the buffer.
  BUFFER_HANDLE BufferHandle;
  // The `context` argument of DSAnnounceBuffer(), handed back so that the receiver finds its own
  // record without a search by handle.
  void* pUserPointer;
};

extern "C" {
using PGCInitLib = GC_ERROR(ORVEX_GENTL_CALL*)();
using PGCCloseLib = GC_ERROR(ORVEX_GENTL_CALL*)();
using PGCGetInfo = GC_ERROR(ORVEX_GENTL_CALL*)(int32_t command, INFO_DATATYPE* type, void* buffer, size_t* size);
using PGCReadPort = GC_ERROR(ORVEX_GENTL_CALL*)(PORT_HANDLE port, uint64_t address, void* buffer, size_t* size);
using PGCWritePort = GC_ERROR(ORVEX_GENTL_CALL*)(PORT_HANDLE port, uint64_t address, const void* buffer, size_t* size);
using PGCRegisterEvent = GC_ERROR(ORVEX_GENTL_CALL*)(EVENTSRC_HANDLE source, int32_t event, EVENT_HANDLE* handle);
using PGCUnregisterEvent = GC_ERROR(ORVEX_GENTL_CALL*)(EVENTSRC_HANDLE source, int32_t event);
using PEventGetData = GC_ERROR(ORVEX_GENTL_CALL*)(EVENT_HANDLE event, void* buffer, size_t* size, uint64_t timeout);
using PTLOpen = GC_ERROR(ORVEX_GENTL_CALL*)(TL_HANDLE* system);
using PTLClose = GC_ERROR(ORVEX_GENTL_CALL*)(TL_HANDLE system);
using PTLGetNumInterfaces = GC_ERROR(ORVEX_GENTL_CALL*)(TL_HANDLE system, uint32_t* count);
using PTLGetInterfaceID = GC_ERROR(ORVEX_GENTL_CALL*)(TL_HANDLE system, uint32_t index, char* id, size_t* size);
using PTLGetInterfaceInfo = GC_ERROR(ORVEX_GENTL_CALL*)(TL_HANDLE system, const char* id, int32_t command,
                                                        INFO_DATATYPE* type, void* buffer, size_t* size);
using PTLOpenInterface = GC_ERROR(ORVEX_GENTL_CALL*)(TL_HANDLE system, const char* id, IF_HANDLE* handle);
using PTLUpdateInterfaceList = GC_ERROR(ORVEX_GENTL_CALL*)(TL_HANDLE system, bool8_t* changed, uint64_t timeout);
using PIFClose = GC_ERROR(ORVEX_GENTL_CALL*)(IF_HANDLE handle);
using PIFGetNumDevices = GC_ERROR(ORVEX_GENTL_CALL*)(IF_HANDLE handle, uint32_t* count);
using PIFGetDeviceID = GC_ERROR(ORVEX_GENTL_CALL*)(IF_HANDLE handle, uint32_t index, char* id, size_t* size);
using PIFUpdateDeviceList = GC_ERROR(ORVEX_GENTL_CALL*)(IF_HANDLE handle, bool8_t* changed, uint64_t timeout);
using PIFOpenDevice = GC_ERROR(ORVEX_GENTL_CALL*)(IF_HANDLE handle, const char* id, int32_t access, DEV_HANDLE* device);
using PDevGetPort = GC_ERROR(ORVEX_GENTL_CALL*)(DEV_HANDLE device, PORT_HANDLE* port);
using PDevGetDataStreamID = GC_ERROR(ORVEX_GENTL_CALL*)(DEV_HANDLE device, uint32_t index, char* id, size_t* size);
using PDevOpenDataStream = GC_ERROR(ORVEX_GENTL_CALL*)(DEV_HANDLE device, const char* id, DS_HANDLE* stream);
using PDevClose = GC_ERROR(ORVEX_GENTL_CALL*)(DEV_HANDLE device);
using PDSGetInfo = GC_ERROR(ORVEX_GENTL_CALL*)(DS_HANDLE stream, int32_t command, INFO_DATATYPE* type, void* buffer,
                                               size_t* size);
using PDSAnnounceBuffer = GC_ERROR(ORVEX_GENTL_CALL*)(DS_HANDLE stream, void* buffer, size_t size, void* context,
                                                      BUFFER_HANDLE* handle);
using PDSStartAcquisition = GC_ERROR(ORVEX_GENTL_CALL*)(DS_HANDLE stream, int32_t flags, uint64_t count);
using PDSStopAcquisition = GC_ERROR(ORVEX_GENTL_CALL*)(DS_HANDLE stream, int32_t flags);
using PDSClose = GC_ERROR(ORVEX_GENTL_CALL*)(DS_HANDLE stream);
using PDSQueueBuffer = GC_ERROR(ORVEX_GENTL_CALL*)(DS_HANDLE stream, BUFFER_HANDLE buffer);
using PGCGetPortURLInfo = GC_ERROR(ORVEX_GENTL_CALL*)(PORT_HANDLE port, uint32_t index, int32_t command,
                                                      INFO_DATATYPE* type, void* buffer, size_t* size);
}

/// A producer's functions, in binding order.
struct FunctionTable {
  // Members start as null, so an unbound function can be told from a bound one. A new member's
  // place matters, since the order here is the order of binding. This function is called before
  // any system is opened.
  PGCInitLib GCInitLib = nullptr;
  PGCCloseLib GCCloseLib = nullptr;
  PGCGetInfo GCGetInfo = nullptr;
  PGCReadPort GCReadPort = nullptr;
  PGCWritePort GCWritePort = nullptr;
  PGCRegisterEvent GCRegisterEvent = nullptr;
  PGCUnregisterEvent GCUnregisterEvent = nullptr;
  // Waits on the handle that GCRegisterEvent() returned, for at most `timeout` milliseconds.
  PEventGetData EventGetData = nullptr;
  PTLOpen TLOpen = nullptr;
  PTLClose TLClose = nullptr;
  // Gives the bound for TLGetInterfaceID(), whose index runs from 0 to the count minus one. Call
  // TLUpdateInterfaceList() first, since the count describes the list as of the last update.
  PTLGetNumInterfaces TLGetNumInterfaces = nullptr;
  PTLGetInterfaceID TLGetInterfaceID = nullptr;
  PTLGetInterfaceInfo TLGetInterfaceInfo = nullptr;
  PTLOpenInterface TLOpenInterface = nullptr;
  PTLUpdateInterfaceList TLUpdateInterfaceList = nullptr;
  PIFClose IFClose = nullptr;
  PIFGetNumDevices IFGetNumDevices = nullptr;
  PIFGetDeviceID IFGetDeviceID = nullptr;
  PIFUpdateDeviceList IFUpdateDeviceList = nullptr;
  PIFOpenDevice IFOpenDevice = nullptr;
  PDevGetPort DevGetPort = nullptr;
  PDevGetDataStreamID DevGetDataStreamID = nullptr;
  PDevOpenDataStream DevOpenDataStream = nullptr;
  PDevClose DevClose = nullptr;
  PDSGetInfo DSGetInfo = nullptr;
  // The memory stays the caller's and must outlive its use by the stream. Announcing only makes it
  // known; DSQueueBuffer() hands it over for filling, once at the start and again after each
  // delivery.
  PDSAnnounceBuffer DSAnnounceBuffer = nullptr;
  PDSStartAcquisition DSStartAcquisition = nullptr;
  PDSStopAcquisition DSStopAcquisition = nullptr;
  PDSClose DSClose = nullptr;
  PDSQueueBuffer DSQueueBuffer = nullptr;
  // Tells where the port's description file lies. That may be in the port's own address space,
  // from which GCReadPort() fetches it.
  PGCGetPortURLInfo GCGetPortURLInfo = nullptr;
};

}  // namespace orvex::gentl
