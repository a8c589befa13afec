#pragma once

#include <functional>
#include <string>

#include "sim/launcher/posix.h"

namespace orvex::sim {

/// Receives orders from the simulator's own child processes, which find it through their environment.
class OrderDesk {
 public:
  /// Listens on a socket in `folder`.
  explicit OrderDesk(const std::string& folder);

  /// Polls as readable when someone has an order.
  int Doorbell() const { return socket_.Get(); }

  /// Takes one order. The sender learns when `obey` has returned, or what it threw.
  void Serve(const std::function<void(const std::string&)>& obey);

 private:
  Descriptor socket_;
};

/// Gives an order to the simulator that this process runs under, and waits until it is carried out. Throws on failure.
void SendOrder(const std::string& order);

}  // namespace orvex::sim
