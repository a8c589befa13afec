#pragma once

#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "sim/usb/usb_device.h"

namespace orvex::sim {

/// One read of a bulk endpoint. Its owner keeps it alive from `Submit` until `Await` has returned it.
struct BulkIn {
  uint8_t endpoint = 0;
  std::span<uint8_t> buffer;
  std::optional<Outcome> outcome = std::nullopt;  ///< Set by the link.
};

/// A host's open handle of a device: what a host controller and its driver do. Once the device has been unplugged the
/// link reports `Gone` for good. Thread-safe.
class UsbLink {
 public:
  explicit UsbLink(std::shared_ptr<UsbDevice> device);
  UsbLink(const UsbLink&) = delete;
  UsbLink& operator=(const UsbLink&) = delete;
  ~UsbLink() { Release(); }

  const UsbDevice& Device() const { return *device_; }
  bool IsGone() const;

  /// Takes the interface; false while another link has it, or when the device is gone.
  bool Claim();
  void Release();

  /// One vendor request, whose length is that of `data`.
  Outcome Control(Request request, std::span<uint8_t> data = {});
  Outcome Write(uint8_t endpoint, ByteSpan data);
  Status ClearHalt(uint8_t endpoint);
  /// A port reset: the device starts afresh, and the link stays.
  Status Reset();

  /// Queues a read. The reads of an endpoint are served in order, one for each `Await`, so that the device never runs
  /// ahead of the host.
  Status Submit(BulkIn& read);
  /// Ends a read, unless it has ended already. The device abandons a message that the host gives up half way.
  void Cancel(BulkIn& read);

  /// Waits until `wanted`, or without it any read, has ended, and takes it off the queue. Null at the deadline, and
  /// after `Interrupt`.
  BulkIn* Await(TimePoint deadline, const BulkIn* wanted = nullptr);
  /// Makes this and every later `Await` return without waiting.
  void Interrupt();

 private:
  bool Gone() const;
  BulkIn* OldestPending(uint8_t endpoint) const;
  BulkIn* TakeEnded(const BulkIn* wanted);
  /// Serves at most one read. Returns when it is worth trying again.
  TimePoint Serve(const BulkIn* wanted, std::unique_lock<std::mutex>& lock);

  const std::shared_ptr<UsbDevice> device_;
  // Guarded by the device's lock.
  uint32_t unplugs_ = 0;
  bool interrupted_ = false;
  std::vector<BulkIn*> queue_;
};

}  // namespace orvex::sim
