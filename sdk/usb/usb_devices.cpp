#include "sdk/usb/usb_devices.h"

#include "sdk/base/model.h"
#include "sdk/platform/flavour.h"
#include "sdk/usb/cusb.h"

namespace orvex {

std::vector<UsbDeviceInfo> ListUsbDevices() {
  std::vector<UsbDeviceInfo> devices = CurrentUsbBackend()->List();
  // The macOS build also lists a device whose descriptor carries no vendor id, as it reports its plugging.
  const bool takesNoVendor = ThisFlavour() == Flavour::Macos;
  std::erase_if(devices, [&](const UsbDeviceInfo& device) {
    return !IsAcceptedUsbId(device.vid == 0 && takesNoVendor ? kVendorId : device.vid, device.pid);
  });
  return devices;
}

std::optional<UsbIdentity> ParseUsbDeviceId(std::string_view id) { return CurrentUsbBackend()->ParseId(id); }

bool IsUsbDeviceBusy(std::string_view id) {
  const std::shared_ptr<UsbBackend> backend = CurrentUsbBackend();
  return backend->Handles().IsHeldExclusively(*backend, id);
}

HRESULT ReadNameByPath(std::string_view id, std::string& name) {
  CUsb device(id);
  RETURN_IF_FAILED(device.NewHandle());
  return device.bReadName(name);
}

HRESULT WriteNameByPath(std::string_view id, std::string_view name) {
  CUsb device(id);
  RETURN_IF_FAILED(device.NewHandle());
  return device.bWriteName(name);
}

HRESULT ReadSnByPath(std::string_view id, std::string& serial) {
  CUsb device(id);
  RETURN_IF_FAILED(device.NewHandle());
  return device.bReadSn(serial);
}

int UsbReplug(std::string_view id) { return CurrentUsbBackend()->Replug(id); }

HRESULT UsbEnable(std::string_view id, bool on) { return CurrentUsbBackend()->Enable(id, on); }

}  // namespace orvex
