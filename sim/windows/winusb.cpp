// The stand-in for winusb.dll. An interface handle is the open file itself.

#include <typeinfo>

#include "sim/windows/usb_port.h"

namespace orvex::sim {
namespace {

// Passed by value across the DLL boundary, so the order and sizes of the fields must stay those of
// the eight-byte USB setup packet.
struct SetupPacket {
  uint8_t type;
  uint8_t request;
  uint16_t value;
  uint16_t index;
  uint16_t length;
};

// Lets an entry point set the last error and return FALSE in one expression.
BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

}  // namespace

SIM_EXPORT BOOL SimWinUsb_Initialize(HANDLE handle, UsbFile** usb) {
  DriverFile* file = Machine::Get().File(handle).get();
  // The exact type is compared, so a file of a class derived from UsbFile is refused, which a
  // dynamic_cast would let through. The caller receives a borrowed pointer that is of use while
  // the file is open.
  if (!file || typeid(*file) != typeid(UsbFile)) return Fail(ERROR_INVALID_HANDLE);
  *usb = static_cast<UsbFile*>(file);
  return TRUE;
}

// Initialize allocated nothing, so there is nothing to release here.
SIM_EXPORT BOOL SimWinUsb_Free(UsbFile* /*usb*/) { return TRUE; }

SIM_EXPORT BOOL SimWinUsb_GetOverlappedResult(UsbFile* /*usb*/, OVERLAPPED* record, DWORD* bytes, BOOL wait) {
  // The event stands in for the file handle: GetOverlappedResult waits on the record's event if it
  // has one.
  return GetOverlappedResult(record->hEvent, record, bytes, wait);
}

SIM_EXPORT BOOL SimWinUsb_SetPipePolicy(UsbFile* /*usb*/, UCHAR /*pipe*/, ULONG policy, ULONG size, void* /*value*/) {
  constexpr ULONG kTransferTimeout = 3;
  // Checks the size of the value and ignores the value itself. Policy 3 takes four bytes and the
  // others one, so policy 3 with a size of 1 fails.
  return size == (policy == kTransferTimeout ? sizeof(ULONG) : sizeof(UCHAR)) || Fail(ERROR_INVALID_PARAMETER);
}

SIM_EXPORT BOOL SimWinUsb_GetDescriptor(UsbFile* usb, UCHAR type, UCHAR /*index*/, USHORT /*language*/, UCHAR* data,
                                        ULONG size, ULONG* bytes) {
  constexpr UCHAR kDeviceDescriptor = 1;
  if (type != kDeviceDescriptor) return Fail(ERROR_INVALID_PARAMETER);
  // There is no overlapped record here, so the result goes to the byte count alone.
  return IoRequest::Run(nullptr, bytes, [&](IoRequest request) { usb->Describe(request, {data, size}); });
}

SIM_EXPORT BOOL SimWinUsb_ControlTransfer(UsbFile* usb, SetupPacket packet, UCHAR* data, ULONG size, ULONG* bytes,
                                          OVERLAPPED* record) {
  constexpr uint8_t kVendorToDevice = 0x40;
  // With the direction bit masked out, 0x40 and 0xC0 both pass as vendor requests to the device,
  // while 0x21, a class request, fails. The packet's length must also equal the size of the
  // buffer.
  if ((packet.type & ~kInEndpointBit) != kVendorToDevice || packet.length != size) return Fail(ERROR_INVALID_PARAMETER);
  const Request setup{(packet.type & kInEndpointBit) != 0, packet.request, packet.value, packet.index};
  return IoRequest::Run(record, bytes, [&](IoRequest request) { usb->VendorRequest(request, setup, {data, size}); });
}

SIM_EXPORT BOOL SimWinUsb_ReadPipe(UsbFile* usb, UCHAR pipe, UCHAR* data, ULONG size, ULONG* bytes,
                                   OVERLAPPED* record) {
  // The read may end after this call returns, on the file's pump thread, so the buffer and the
  // record have to outlive it.
  return IoRequest::Run(record, bytes, [&](IoRequest request) { usb->ReadPipe(request, pipe, {data, size}); });
}

SIM_EXPORT BOOL SimWinUsb_WritePipe(UsbFile* usb, UCHAR pipe, UCHAR* data, ULONG size, ULONG* bytes,
                                    OVERLAPPED* record) {
  return IoRequest::Run(record, bytes, [&](IoRequest request) { usb->WritePipe(request, pipe, {data, size}); });
}

SIM_EXPORT BOOL SimWinUsb_AbortPipe(UsbFile* usb, UCHAR pipe) {
  // Success means that the reads were asked to stop; each still ends through its own record.
  return IoRequest::Run(nullptr, nullptr, [&](IoRequest request) { usb->AbortPipe(request, pipe); });
}

SIM_EXPORT BOOL SimWinUsb_ResetPipe(UsbFile* usb, UCHAR pipe) {
  return IoRequest::Run(nullptr, nullptr, [&](IoRequest request) { usb->ResetPipe(request, pipe); });
}

}  // namespace orvex::sim
