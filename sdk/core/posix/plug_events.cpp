/*
 * Turns libusb's hot-plug callbacks into a flag that `Wait` collects. `Open` creates a context and
 * registers the object with it; libusb then runs `HotPlugCallback` while `Wait` handles events,
 * and the callback raises the flag for devices that `FindUsbModel` knows. The registration holds
 * the object's address, so the object must not move.
 */
#include <libusb.h>

#include <atomic>

#include "sdk/base/log.h"
#include "sdk/core/enumeration.h"
#include "sdk/core/hot_plug.h"

namespace orvex {
namespace {

class LibusbPlugEvents final : public PlugEvents {
 public:
  /// Ending the context also drops its callback.
  using Context = std::unique_ptr<libusb_context, decltype(&libusb_exit)>;

  explicit LibusbPlugEvents(Context context) : context_(std::move(context)) {}

  int Register() {
    // Without the enumerate flag, devices that are already attached cause no callback at
    // registration.
    return libusb_hotplug_register_callback(
        context_.get(), LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED | LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT, LIBUSB_HOTPLUG_NO_FLAGS,
        LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY, HotPlugCallback, this, nullptr);
  }

  bool Wait(std::chrono::milliseconds timeout) override {
    timeval limit{};
    limit.tv_sec = timeout.count() / 1000;
    // The rest goes in as microseconds: 250 ms becomes 0 s and 250000 µs.
    limit.tv_usec = timeout.count() % 1000 * 1000;
    // A lasting failure returns at once, and must not turn the caller's loop into a spin.
    if (libusb_handle_events_timeout_completed(context_.get(), &limit, nullptr) < 0) SystemClock().Sleep(timeout);
    // Several events in one wait count as one, and the flag is cleared for the next.
    return changed_.exchange(false);
  }

 private:
  static int HotPlugCallback(libusb_context*, libusb_device* device, libusb_hotplug_event, void* self) {
    libusb_device_descriptor descriptor{};
    if (device && libusb_get_device_descriptor(device, &descriptor) == LIBUSB_SUCCESS &&
        FindUsbModel(descriptor.idVendor, descriptor.idProduct)) {
      static_cast<LibusbPlugEvents*>(self)->changed_ = true;
    }
    return 0;  // Stay registered.
  }

  std::atomic<bool> changed_ = false;
  // Declared last so that it is destroyed first: the callback writes to `changed_` and must be
  // gone before it.
  Context context_;
};

}  // namespace

std::unique_ptr<PlugEvents> PlugEvents::Open() {
  libusb_context* context = nullptr;
  if (libusb_init(&context) != LIBUSB_SUCCESS) {
    LOG_ERROR("HotPlug", "libusb_init failed");
    return nullptr;
  }
  auto events = std::make_unique<LibusbPlugEvents>(LibusbPlugEvents::Context(context, libusb_exit));
  // When this fails, destroying `events` also ends the context.
  if (const int result = events->Register(); result != LIBUSB_SUCCESS) {
    LOG_ERROR("HotPlug", "libusb_hotplug_register_callback = %d", result);
    return nullptr;
  }
  return events;
}

}  // namespace orvex
