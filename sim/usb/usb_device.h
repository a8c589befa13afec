#pragma once

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>

#include "common/byte_io.h"
#include "sim/usb/trace.h"
#include "sim/usb/usb_types.h"

namespace orvex::sim {

enum class RequestFault {
  None,
  Stall,
  Timeout,  ///< Reported at once, without the wait.
  Short,    ///< The request is carried out, but its reply lacks the last byte.
  Unplug,
};

enum class BlockFault {
  Stall,  ///< The endpoint halts until the host clears it, and the message is lost.
  Short,  ///< The block is cut in half, and the rest of the message is lost.
  Stray,  ///< A few foreign bytes arrive first.
  Unplug,
};

/// What every simulated USB device has: a plug, endpoints that send messages in blocks, faults and a trace. A derived
/// class is the firmware. A host reaches the device through a `UsbLink`.
///
/// A device has no thread of its own: it works while a host calls or waits. Public functions are thread-safe, and the
/// virtual ones are called with the device's lock held.
class UsbDevice {
 public:
  explicit UsbDevice(DeviceIdentity identity) : identity_(std::move(identity)) {}
  virtual ~UsbDevice() = default;

  const DeviceIdentity& Identity() const { return identity_; }

  /// Ends every transfer, and every link for good. The device keeps only what it would keep without power.
  void Unplug();
  void Plug();
  bool IsPlugged() const;
  /// Whether a host holds the interface; false again once it has cleaned up.
  bool IsClaimed() const;

  /// Fails the `nth` vendor request from now, counting from 1.
  void FailRequest(int nth, RequestFault fault = RequestFault::Stall);
  /// Asks `rule`, which must not call the device, about every vendor request. Replaces the earlier rule.
  void FailRequests(std::function<RequestFault(const Request&)> rule);
  /// Spoils the `nth` block from now that the endpoint sends, counting from 1.
  void FailBlock(int nth, BlockFault fault, uint8_t endpoint = kFrameEndpoint);

  void SetTrace(std::shared_ptr<Trace> trace);

 protected:
  /// An IN endpoint's answer to "is there something to send?".
  struct Offer {
    /// Writes the next message. It runs without the lock, so that a slow frame does not hold up requests.
    std::function<void(Bytes&)> compose;
    /// With nothing to send yet: when to ask again, unless the device is told something before.
    TimePoint retry = kNever;
  };

  /// `data` has the request's length.
  virtual Outcome OnRequest(const Request& request, std::span<uint8_t> data) = 0;
  virtual Offer OnRead(uint8_t /*endpoint*/, TimePoint /*now*/) { return {}; }
  virtual Outcome OnWrite(uint8_t /*endpoint*/, ByteSpan /*data*/) { return kRefused; }
  /// Forgets all that does not outlast a loss of power.
  virtual void OnReset() = 0;

  /// For the public functions of a derived class. Waiting hosts look at the device afresh once it is released.
  [[nodiscard]] std::unique_lock<std::mutex> Lock() const;

  /// Makes waiting hosts ask again, after a change that came from neither a request nor a public function.
  void Wake() const { changed_.notify_all(); }
  /// Drops the message that the endpoint is sending or composing. Needs the lock.
  void Discard(uint8_t endpoint);
  /// Adds to the trace. Needs the lock.
  void Note(const RegisterWrite& write);

 private:
  friend class UsbLink;

  struct Pipe {
    Bytes message;
    size_t sent = 0;
    bool sending = false;
    bool composing = false;
    bool halted = false;
    uint32_t discards = 0;
    uint64_t blocks = 0;
    std::map<uint64_t, BlockFault> faults;  ///< By the number of the block.
  };

  Outcome Control(const Request& request, std::span<uint8_t> data);
  /// Gets the endpoint's next message ready, which may release the lock for a while. Returns when to try again.
  TimePoint Prepare(uint8_t endpoint, std::unique_lock<std::mutex>& lock);
  /// Fills one read; empty when the endpoint has nothing for it.
  std::optional<Outcome> Send(uint8_t endpoint, std::span<uint8_t> buffer);
  void Reset();
  void Disconnect();

  const DeviceIdentity identity_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool plugged_ = true;
  uint32_t unplugs_ = 0;
  const class UsbLink* claimant_ = nullptr;
  std::map<uint8_t, Pipe> pipes_;
  std::function<RequestFault(const Request&)> requestRule_;
  std::shared_ptr<Trace> trace_;
};

}  // namespace orvex::sim
