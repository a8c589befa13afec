#include <sys/stat.h>

#include "sdk/base/log.h"
#include "sdk/platform/flavour.h"
#include "sdk/usb/posix/hub_power.h"
#include "sdk/usb/posix/libusb_transport.h"
#include "sdk/usb/usb_backend.h"

namespace orvex {
namespace {

class LibusbBackend final : public UsbBackend {
 public:
  std::vector<UsbDeviceInfo> List() override {
    // An Android application gets its devices from the system, and makes their ids itself.
    if (ThisFlavour() == Flavour::Android) return {};
    LibusbContext context;
    if (FAILED(NewLibusbContext("UsbEnum", context))) return {};
    const LibusbDeviceList list(context.get());

    std::vector<UsbDeviceInfo> devices;
    for (libusb_device* device : list.Devices()) {
      const libusb_device_descriptor descriptor = DescriptorOf(device);
      const std::string id = FormatUsbId(libusb_get_bus_number(device), libusb_get_port_number(device),
                                         libusb_get_device_address(device), descriptor.idVendor, descriptor.idProduct);
      devices.push_back({id, descriptor.idVendor, descriptor.idProduct});
    }
    return devices;
  }

  HRESULT Open(std::string_view id, std::unique_ptr<UsbTransport>& transport) override {
    const std::optional<UsbId> parsed = ParseUsbId(id);
    if (!parsed) {
      LOG_ERROR("UsbOpen", "bad devpath, %s", std::string(id).c_str());
      return E_INVALIDARG;
    }
    auto opened = std::make_unique<LibusbTransport>();
    const HRESULT result = opened->UsbOpen(*parsed);
    LOG_DEBUG("UsbOpen", "hr = 0x%08x", result);
    if (SUCCEEDED(result)) transport = std::move(opened);
    return result;
  }

  std::string DeviceKey(std::string_view id) const override {
    // A descriptor's number says nothing: the application may close it and get the same for another device.
    const std::optional<UsbId> parsed = ParseUsbId(id);
    struct stat node {};
    if (!parsed || !parsed->descriptor || fstat(*parsed->descriptor, &node) != 0) return UsbBackend::DeviceKey(id);
    return "node " + std::to_string(node.st_dev) + ':' + std::to_string(node.st_ino);
  }

  int Replug(std::string_view id) override {
    std::unique_ptr<UsbTransport> transport;
    if (const HRESULT result = Open(id, transport); FAILED(result)) {
      LOG_ERROR("UsbReplug", "usb open, hr = 0x%08x", result);
      return result;
    }
    RETURN_IF_FAILED(static_cast<LibusbTransport&>(*transport).Reset());
    return 1;
  }

  HRESULT Enable(std::string_view id, bool on) override {
    const std::optional<UsbId> parsed = ParseUsbId(id);
    return parsed && !parsed->descriptor ? SwitchHubPort(*parsed, on) : E_INVALIDARG;
  }
};

}  // namespace

std::shared_ptr<UsbBackend> NewPlatformUsbBackend() { return std::make_shared<LibusbBackend>(); }

}  // namespace orvex
