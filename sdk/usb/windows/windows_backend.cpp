/*
 * Finds USB devices on Windows and opens them through one of two drivers, chosen by the form of
 * the id. `List` gathers kernel driver names first and device interfaces after them; the ids it
 * gives out are what `Open`, `ParseId` and `DeviceKey` take. An id that starts with a backslash is
 * an interface path without its class suffix and goes to WinUSB, and any other goes to the kernel
 * driver.
 */
#include "sdk/usb/windows/windows_transport.h"

#include <algorithm>
#include <cstdlib>

#include "sdk/base/log.h"
#include "sdk/base/model.h"
#include "sdk/platform/windows/device_interfaces.h"
#include "sdk/usb/usb_backend.h"
#include "sdk/usb/windows/windows_usb_id.h"

namespace orvex {
namespace {

struct InterfaceClass {
  GUID guid;
  std::string_view suffix;  ///< How the path of such an interface ends.
};

// The suffix is in lower case because `EnumSetupDi` compares it with a lower-case copy of the
// path.
constexpr InterfaceClass kOwnClass{{0x05476310, 0, 0, {}}, "#{05476310-0000-0000-0000-000000000000}"};
constexpr InterfaceClass kUsbClass{{0xA5DCBF10, 0x6530, 0x11D2, {0x90, 0x1F, 0x00, 0xC0, 0x4F, 0xB9, 0x51, 0xED}},
                                   "#{a5dcbf10-6530-11d2-901f-00c04fb951ed}"};

constexpr unsigned kKernelDevicesPerProduct = 20;

std::string LowerCase(std::string_view text) {
  std::string lower(text);
  std::ranges::transform(lower, lower.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; });
  return lower;
}

/// The kernel driver's names leave the vendor out.
uint16_t VendorOf(uint16_t pid) { return pid == kBootProductId ? kBootVendorId : kVendorId; }

std::vector<UsbDeviceInfo> KernelDriverDevices() {
  std::vector<UsbDeviceInfo> devices;
  for (const std::string& name : DosDeviceNames()) {
    if (!LowerCase(name).starts_with(kKernelDevicePrefix)) continue;
    const std::string id = LowerCase(name.substr(kKernelDevicePrefix.size()));
    const std::optional<uint16_t> pid = ParseKernelDriverId(id);
    // The name "nuvolux-3-1234" gives the id "3-1234": `strtoul` stops at the dash with 3, which
    // is below 20, and the product id is 0x1234.
    if (pid && std::strtoul(id.c_str(), nullptr, 10) < kKernelDevicesPerProduct) {
      devices.push_back({id, VendorOf(*pid), *pid});
    }
  }
  return devices;
}

void EnumSetupDi(const InterfaceClass& kind, std::vector<UsbDeviceInfo>& devices) {
  for (const std::string& path : ListDeviceInterfaces(kind.guid)) {
    UsbDeviceInfo device;
    if (!ParseUsbPath(path, device.vid, device.pid) || !LowerCase(path).ends_with(kind.suffix)) continue;
    device.id = path.substr(0, path.size() - kind.suffix.size());
    // Two paths that differ in nothing but the class suffix give the same id, so a device already
    // listed under the own class is not added again.
    if (std::ranges::count(devices, device.id, &UsbDeviceInfo::id) == 0) devices.push_back(std::move(device));
  }
}

/// WinUSB for an id that is a device path, the kernel driver for any other.
class WindowsBackend final : public UsbBackend {
 public:
  std::vector<UsbDeviceInfo> List() override {
    std::vector<UsbDeviceInfo> devices = KernelDriverDevices();
    // The generic class would show the kernel driver's devices a second time, under ids that WinUSB cannot open.
    const bool scanGenericClass = devices.empty();
    EnumSetupDi(kOwnClass, devices);
    if (scanGenericClass) EnumSetupDi(kUsbClass, devices);
    return devices;
  }

  HRESULT Open(std::string_view id, std::unique_ptr<UsbTransport>& transport) override {
    if (id.empty()) return E_FAIL;
    if (!ParseId(id)) {
      LOG_ERROR("NewHandle", "failed to parse path");
      return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    }
    // `EnumSetupDi` cut the suffix off; the generic one is put back, whichever class the device
    // was found in.
    if (id.front() == '\\') return OpenWinUsb(std::string(id) + std::string(kUsbClass.suffix), transport);
    return OpenKernelDriver(id, transport);
  }

  std::optional<UsbIdentity> ParseId(std::string_view id) const override {
    // A failed parse may leave half an identity behind, so this one is confined to the `if` and
    // dropped.
    if (UsbIdentity identity; ParseUsbPath(id, identity.vid, identity.pid)) return identity;
    const std::optional<uint16_t> pid = ParseKernelDriverId(id);
    if (!pid) return std::nullopt;
    return UsbIdentity{.vid = VendorOf(*pid), .pid = *pid};
  }

  std::string DeviceKey(std::string_view id) const override { return LowerCase(id); }
};

}  // namespace

std::shared_ptr<UsbBackend> NewPlatformUsbBackend() { return std::make_shared<WindowsBackend>(); }

}  // namespace orvex
