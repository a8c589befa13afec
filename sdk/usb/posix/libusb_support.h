#pragma once

#include <libusb.h>

#include <memory>
#include <span>

#include "sdk/base/result.h"
#include "sdk/usb/usb_id.h"

namespace orvex {

/// S_OK for any result that is not an error.
HRESULT LibusbToHresult(int result);

struct LibusbDeleter {
  void operator()(libusb_context* context) const { libusb_exit(context); }
  void operator()(libusb_device_handle* handle) const { libusb_close(handle); }
  void operator()(libusb_transfer* transfer) const { libusb_free_transfer(transfer); }
};

using LibusbContext = std::unique_ptr<libusb_context, LibusbDeleter>;
using LibusbHandle = std::unique_ptr<libusb_device_handle, LibusbDeleter>;

/// Logs a failure under `name`.
HRESULT NewLibusbContext(const char* name, LibusbContext& context);

/// The libusb result; `handle` is null on failure.
int OpenLibusbDevice(libusb_device* device, LibusbHandle& handle);

libusb_device_descriptor DescriptorOf(libusb_device* device);

/// The devices that were attached when it was made.
class LibusbDeviceList {
 public:
  explicit LibusbDeviceList(libusb_context* context) : count_(libusb_get_device_list(context, &devices_)) {}
  ~LibusbDeviceList() { libusb_free_device_list(devices_, 1); }
  LibusbDeviceList(const LibusbDeviceList&) = delete;
  LibusbDeviceList& operator=(const LibusbDeviceList&) = delete;

  /// The libusb result of the listing.
  int Result() const { return count_ < 0 ? static_cast<int>(count_) : 0; }
  std::span<libusb_device* const> Devices() const { return {devices_, count_ < 0 ? 0 : static_cast<size_t>(count_)}; }

  /// The device at the id's bus and address, provided that it is the product that the id names: addresses are reused.
  libusb_device* Find(const UsbId& id) const;

 private:
  libusb_device** devices_ = nullptr;
  ssize_t count_;
};

}  // namespace orvex
