#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/usb/usb_handle_table.h"
#include "sdk/usb/usb_transport.h"

namespace orvex {

class Clock;

/// An attached device, of any vendor.
struct UsbDeviceInfo {
  std::string id;
  uint16_t vid = 0;
  uint16_t pid = 0;
};

/// One way of reaching USB devices: it names, lists and opens them.
class UsbBackend {
 public:
  virtual ~UsbBackend() = default;

  virtual std::vector<UsbDeviceInfo> List() = 0;

  /// Opens and claims a device. A device that is already open in this process is shared above this call.
  virtual HRESULT Open(std::string_view id, std::unique_ptr<UsbTransport>& transport) = 0;

  /// The vendor and product that an id names, without touching the device. By default the forms of usb_id.h.
  virtual std::optional<UsbIdentity> ParseId(std::string_view id) const;

  /// A text that is the same for all ids of one device.
  virtual std::string DeviceKey(std::string_view id) const;

  /// Makes a device leave the bus and return. The number of devices that did, or a failure.
  virtual int Replug(std::string_view /*id*/) { return E_NOTIMPL; }

  /// Switches a device off or on.
  virtual HRESULT Enable(std::string_view /*id*/, bool /*on*/) { return E_NOTIMPL; }

  /// The time in which this back end's devices live: drivers sleep and time out by it.
  virtual Clock& GetClock() const;

  UsbHandleTable& Handles() { return handles_; }

 private:
  UsbHandleTable handles_;
};

/// The back end that devices are listed and opened through. A device keeps the one that it was created with.
std::shared_ptr<UsbBackend> CurrentUsbBackend();

/// Replaces the platform's back end; null restores it.
void SetUsbBackend(std::shared_ptr<UsbBackend> backend);

/// The back end of this flavour of the library.
std::shared_ptr<UsbBackend> NewPlatformUsbBackend();

}  // namespace orvex
