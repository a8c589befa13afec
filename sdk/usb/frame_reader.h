#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <span>

#include "sdk/usb/usb_transport.h"

namespace orvex {

class Clock;
class Event;

/// How long a wait for a transfer lasts before the stop event is looked at again.
inline constexpr std::chrono::milliseconds kReapSlice{20};

/// The limits of one frame read.
struct GrabLimits {
  std::optional<std::chrono::milliseconds> timeout;  ///< None while a trigger is awaited.
  bool silenceIsFault = false;                       ///< A time-out gives `kGrabNoPacket`, not `kGrabNothing`.
  int retries = 0;                                   ///< How often a frame may be begun again after a bad block.
};

/// Assembles frames from a bulk endpoint, with several reads in flight so that the device never waits for the host.
///
/// A frame arrives as whole blocks and then one shorter block, which may be empty. Nothing but these lengths marks its
/// bounds, so a block of any other length spoils the frame, and the next block is taken for the start of a new one.
/// No read is in flight between two calls.
class FrameReader {
 public:
  static constexpr size_t kSlots = 4;

  /// Null when memory is short. `transport` and `clock` must outlive the reader.
  static std::unique_ptr<FrameReader> Create(UsbTransport& transport, Clock& clock, uint8_t endpoint,
                                             uint32_t blockSize, bool zeroCopy);
  FrameReader(UsbTransport& transport, Clock& clock, uint8_t endpoint, uint32_t blockSize);

  /// Fills all of `frame`; one of the `kGrab` results. Only one thread reads.
  int Read(std::span<uint8_t> frame, const GrabLimits& limits, const Event& stop);

  /// Clears a halted endpoint; true when the device is gone.
  bool ResetPipe();

  /// May be called from any thread.
  UsbCounters Counters() const { return {packets_, badPackets_, retries_}; }

 private:
  struct Grab;

  int Assemble(Grab& grab);
  TransferStatus SubmitReads(const Grab& grab);
  std::optional<TransferResult> ReapOldest(std::chrono::milliseconds timeout);
  bool OnGrabPacket(Grab& grab, const TransferResult& block);
  bool Restart(Grab& grab, const TransferResult& block);
  int OnTimeout(const Grab& grab);
  int OnTransferError(Grab& grab, TransferStatus status);
  int OnErrorBudget(TransferStatus status);
  void CancelAndReap();

  UsbTransport& transport_;
  Clock& clock_;
  const uint8_t endpoint_;
  const uint32_t blockSize_;
  const bool perBlock_;

  // A ring: reads complete in the order in which they were submitted.
  std::array<std::unique_ptr<BulkRead>, kSlots> reads_;
  size_t oldest_ = 0;
  size_t inFlight_ = 0;

  int errorBudget_;
  std::atomic<uint32_t> packets_{0};
  std::atomic<uint32_t> badPackets_{0};
  std::atomic<uint32_t> retries_{0};
};

}  // namespace orvex
