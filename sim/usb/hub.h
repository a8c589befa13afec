#pragma once

#include <functional>
#include <vector>

#include "sim/usb/usb_device.h"

namespace orvex::sim {

/// A SuperSpeed root hub whose ports can be switched off one by one. It answers the hub class's requests; what hangs on
/// its ports is up to its owner. Ports count from 1.
class Hub final : public UsbDevice {
 public:
  /// `onSwitch` is told that a port's power has changed. It must not call the hub.
  Hub(size_t ports, std::function<void()> onSwitch);

  bool IsPowered(size_t port) const;
  void SetConnected(size_t port, bool connected);

 private:
  struct Port {
    bool powered = true;
    bool connected = false;
  };

  Outcome OnRequest(const Request& request, std::span<uint8_t> data) override;
  void OnReset() override {}

  std::function<void()> onSwitch_;
  std::vector<Port> ports_;
};

}  // namespace orvex::sim
