#include "sdk/usb/posix/libusb_support.h"

#include "sdk/base/log.h"
#include "sdk/usb/usb_transport.h"

namespace orvex {

HRESULT LibusbToHresult(int result) {
  if (result >= 0) return S_OK;
  switch (result) {
    case LIBUSB_ERROR_IO:
    case LIBUSB_ERROR_NO_DEVICE:
    case LIBUSB_ERROR_NOT_FOUND:
    case LIBUSB_ERROR_TIMEOUT: return E_GEN_FAILURE;
    case LIBUSB_ERROR_INVALID_PARAM: return E_INVALIDARG;
    case LIBUSB_ERROR_ACCESS: return E_ACCESSDENIED;
    case LIBUSB_ERROR_BUSY: return E_BUSY;
    case LIBUSB_ERROR_NO_MEM: return E_OUTOFMEMORY;
    case LIBUSB_ERROR_NOT_SUPPORTED: return E_NOTIMPL;
    default: return E_FAIL;
  }
}

HRESULT NewLibusbContext(const char* name, LibusbContext& context) {
  libusb_context* created = nullptr;
  if (const int error = libusb_init(&created); error < 0) {
    LOG_ERROR(name, "libusb_init, err = %d", error);
    return LibusbToHresult(error);
  }
  context.reset(created);
  return S_OK;
}

int OpenLibusbDevice(libusb_device* device, LibusbHandle& handle) {
  libusb_device_handle* opened = nullptr;
  const int result = libusb_open(device, &opened);
  handle.reset(result < 0 ? nullptr : opened);
  return result;
}

libusb_device_descriptor DescriptorOf(libusb_device* device) {
  libusb_device_descriptor descriptor{};
  libusb_get_device_descriptor(device, &descriptor);
  return descriptor;
}

libusb_device* LibusbDeviceList::Find(const UsbId& id) const {
  for (libusb_device* device : Devices()) {
    if (libusb_get_bus_number(device) != id.bus || libusb_get_device_address(device) != id.address) continue;
    const libusb_device_descriptor descriptor = DescriptorOf(device);
    return UsbIdentity{id.vid, id.pid}.Names({descriptor.idVendor, descriptor.idProduct}) ? device : nullptr;
  }
  return nullptr;
}

}  // namespace orvex
