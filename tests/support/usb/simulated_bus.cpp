/*
 * Puts simulated USB devices behind the SDK's backend interface and gives the drivers a clock on
 * which sleeping costs little real time. A bus registers its backend when it is built and takes it
 * away when it is destroyed. Attaching a device hands it the shared trace and then a port, whose
 * id is how the backend finds the device again to open, replug or switch it. The mutex guards just
 * the port list, so calls on devices run on a copy of that list, outside the lock.
 */
#include "tests/support/usb/simulated_bus.h"

#include <array>
#include <cstdio>
#include <mutex>

#include "tests/support/usb/simulated_transport.h"

namespace orvex {

void HastyClock::Sleep(Duration duration) {
  // A trace of real waiting keeps a retry loop from spinning, and the clock from racing away with it.
  constexpr int kHaste = 50;
  // A negative duration would turn the clock back through `Advance`.
  if (duration <= Duration::zero()) return;
  SystemClock().Sleep(duration / kHaste);
  // Only the part not really slept is skipped: a sleep of 100 ms waits 2 ms and skips 98 ms. Skips
  // of several threads add up, as they share one counter.
  Advance(duration - duration / kHaste);
}

class SimulatedBus::Backend final : public UsbBackend {
 public:
  explicit Backend(GrabPolicy policy) : policy_(policy) {}

  void Add(std::shared_ptr<sim::UsbDevice> device) {
    const std::lock_guard lock(mutex_);
    // Ports count from 1 and are not given out again, since nothing leaves the list. The first
    // device's id therefore starts with "qx-1-1-2-", the second's with "qx-1-2-3-".
    const size_t port = ports_.size() + 1;
    std::array<char, 64> id{};
    std::snprintf(id.data(), id.size(), "qx-1-%u-%u-%04x-%04x", static_cast<unsigned>(port),
                  static_cast<unsigned>(port + 1), device->Identity().vendorId, device->Identity().productId);
    ports_.push_back({id.data(), std::move(device)});
  }

  std::string IdOf(const sim::UsbDevice& device) const {
    for (const Port& port : Ports()) {
      if (port.device.get() == &device) return port.id;
    }
    return {};
  }

  std::vector<UsbDeviceInfo> List() override {
    std::vector<UsbDeviceInfo> list;
    for (const auto& [id, device] : Ports()) {
      // An unplugged device keeps its port and id, so `Enable` can still find it and plug it in
      // again.
      if (device->IsPlugged()) list.push_back({id, device->Identity().vendorId, device->Identity().productId});
    }
    return list;
  }

  HRESULT Open(std::string_view id, std::unique_ptr<UsbTransport>& transport) override {
    const auto device = Find(id);
    return device ? OpenSimulatedTransport(device, policy_, transport) : E_FAIL;
  }

  int Replug(std::string_view id) override {
    const auto device = Find(id);
    if (!device || !device->IsPlugged()) return E_FAIL;
    device->Unplug();
    device->Plug();
    return 1;
  }

  HRESULT Enable(std::string_view id, bool on) override {
    const auto device = Find(id);
    if (!device) return E_FAIL;
    on ? device->Plug() : device->Unplug();
    return S_OK;
  }

  HastyClock& GetClock() const override { return clock_; }

 private:
  struct Port {
    std::string id;
    std::shared_ptr<sim::UsbDevice> device;
  };

  std::vector<Port> Ports() const {
    const std::lock_guard lock(mutex_);
    return ports_;
  }

  std::shared_ptr<sim::UsbDevice> Find(std::string_view id) const {
    for (const Port& port : Ports()) {
      if (DeviceKey(port.id) == DeviceKey(id)) return port.device;
    }
    return nullptr;
  }

  const GrabPolicy policy_;
  mutable HastyClock clock_;
  mutable std::mutex mutex_;
  std::vector<Port> ports_;
};

SimulatedBus::SimulatedBus(GrabPolicy policy) : backend_(std::make_shared<Backend>(policy)) { SetUsbBackend(backend_); }

SimulatedBus::~SimulatedBus() { SetUsbBackend(nullptr); }

sim::UsbCamera& SimulatedBus::Attach(uint16_t productId, sim::CameraOptions options) {
  ++cameras_;
  // A serial number equal to `SerialNumberOf(1)` counts as not chosen and is replaced by one from
  // the running count, so the second such camera gets `SerialNumberOf(2)` when two are attached.
  if (options.unit.serialNumber == sim::SerialNumberOf(1)) options.unit.serialNumber = sim::SerialNumberOf(cameras_);
  if (!options.pace) options.pace = kPace;
  const auto camera = std::make_shared<sim::UsbCamera>(productId, std::move(options));
  Attach(camera);
  // The backend shares ownership of the camera, so the reference stays valid for as long as the
  // bus lives.
  return *camera;
}

void SimulatedBus::Attach(std::shared_ptr<sim::UsbDevice> device) {
  // The trace must be set first: the next line moves the pointer away and makes the device visible
  // to the SDK.
  device->SetTrace(trace_);
  backend_->Add(std::move(device));
}

std::string SimulatedBus::IdOf(const sim::UsbDevice& device) const { return backend_->IdOf(device); }

HastyClock& SimulatedBus::Time() { return backend_->GetClock(); }

}  // namespace orvex
