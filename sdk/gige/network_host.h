#pragma once

#include <memory>

#include "sdk/gige/adapter.h"
#include "sdk/gige/channel/command_queue.h"

namespace orvex::gige {

/// What all cameras of a process share. They keep it alive, since an open camera may outlive the manager.
class NetworkHost {
 public:
  /// `sendAddressCommand` is only called from the address queue's `Tick` and `OnReply`.
  explicit NetworkHost(GQueue::Sender sendAddressCommand);

  /// Ends the manager thread's wait.
  void Wake() const;
  const UdpSocket& WakeSocket() const { return wake_; }

  /// An id other than 0, and other than those that this and other processes took lately.
  uint8_t NewSession();

  /// For commands that change a camera's address. They go to the discovery port, and need no session.
  GQueue& AddressQueue() { return addressQueue_; }

 private:
  UdpSocket wake_;
  std::shared_ptr<uint32_t> sessionCounter_;
  GQueue addressQueue_;
};

}  // namespace orvex::gige
