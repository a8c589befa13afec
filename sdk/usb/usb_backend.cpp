#include "sdk/usb/usb_backend.h"

#include <mutex>

#include "sdk/platform/clock.h"
#include "sdk/usb/usb_id.h"

namespace orvex {
namespace {

std::mutex backendMutex;
std::shared_ptr<UsbBackend> currentBackend;

}  // namespace

std::optional<UsbIdentity> UsbBackend::ParseId(std::string_view id) const {
  const std::optional<UsbId> parsed = ParseUsbId(id);
  if (!parsed) return std::nullopt;
  return UsbIdentity{.vid = parsed->vid, .pid = parsed->pid};
}

std::string UsbBackend::DeviceKey(std::string_view id) const {
  const std::optional<UsbId> parsed = ParseUsbId(id);
  if (!parsed || parsed->descriptor) return std::string(id);
  return std::to_string(parsed->bus) + ':' + std::to_string(parsed->address);
}

Clock& UsbBackend::GetClock() const { return SystemClock(); }

std::shared_ptr<UsbBackend> CurrentUsbBackend() {
  const std::lock_guard lock(backendMutex);
  if (!currentBackend) currentBackend = NewPlatformUsbBackend();
  return currentBackend;
}

void SetUsbBackend(std::shared_ptr<UsbBackend> backend) {
  const std::lock_guard lock(backendMutex);
  currentBackend = std::move(backend);
}

}  // namespace orvex
