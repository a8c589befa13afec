#include "sim/usb/hub.h"

namespace orvex::sim {
namespace {

// The ids that Linux gives its SuperSpeed root hubs.
constexpr uint16_t kHubVendorId = 0x1D6B;
constexpr uint16_t kHubProductId = 0x0003;

enum HubRequest : uint8_t { kGetStatus = 0, kClearFeature = 1, kSetFeature = 3, kGetDescriptor = 6 };

constexpr uint8_t kHubDescriptor = 0x2A;
constexpr uint8_t kSwitchesEachPort = 0x01;
constexpr uint16_t kPortPowerFeature = 8;
constexpr uint8_t kConnectedAndEnabled = 0x03;  // In the status word's low byte.
constexpr uint8_t kPowered = 0x02;              // In its high byte.

}  // namespace

Hub::Hub(size_t ports, std::function<void()> onSwitch)
    : UsbDevice({.vendorId = kHubVendorId, .productId = kHubProductId, .hub = true, .product = "Simulated root hub"}),
      onSwitch_(std::move(onSwitch)),
      ports_(ports) {}

bool Hub::IsPowered(size_t port) const {
  const auto lock = Lock();
  return ports_.at(port - 1).powered;
}

void Hub::SetConnected(size_t port, bool connected) {
  const auto lock = Lock();
  ports_.at(port - 1).connected = connected;
}

Outcome Hub::OnRequest(const Request& request, std::span<uint8_t> data) {
  if (request.in && request.code == kGetDescriptor && request.value >> 8 == kHubDescriptor) {
    Bytes descriptor{12, kHubDescriptor, static_cast<uint8_t>(ports_.size()), kSwitchesEachPort};
    descriptor.resize(descriptor.front());
    return Reply(data, descriptor);
  }
  if (request.index < 1 || request.index > ports_.size()) return kRefused;
  Port& port = ports_[request.index - 1];
  if (request.in && request.code == kGetStatus) {
    Bytes status(4);
    if (port.powered && port.connected) status[0] = kConnectedAndEnabled;
    if (port.powered) status[1] = kPowered;
    return Reply(data, status);
  }
  const bool switches = request.code == kSetFeature || request.code == kClearFeature;
  if (request.in || !switches || request.value != kPortPowerFeature) return kRefused;
  port.powered = request.code == kSetFeature;
  onSwitch_();
  return kAccepted;
}

}  // namespace orvex::sim
