#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "sdk/base/result.h"
#include "sdk/device/device_types.h"

namespace orvex {

/// The direction bit of an endpoint address.
inline constexpr uint8_t kEndpointIn = 0x80;

/// From the device descriptor.
struct UsbIdentity {
  uint16_t vid = 0;
  uint16_t pid = 0;
  uint16_t revision = 0;  ///< bcdDevice.

  /// Whether these ids, taken from an id text in which vendor 0 means any, are those of `device`.
  constexpr bool Names(const UsbIdentity& device) const { return (vid == 0 || vid == device.vid) && pid == device.pid; }
};

/// How a transfer ended. The numbers appear in the log.
enum class TransferStatus { Complete, Error, Timeout, Cancelled, Stall, NoDevice, Overflow };

constexpr const char* TransferStatusName(TransferStatus status) {
  constexpr const char* kNames[] = {"complete", "error", "timeout", "cancel", "stall", "nodevice", "overflow"};
  return kNames[static_cast<int>(status)];
}

struct TransferResult {
  TransferStatus status = TransferStatus::Complete;
  std::span<const uint8_t> data;  ///< What arrived; valid until the read is submitted again or destroyed.
};

/// One asynchronous read of a bulk endpoint, with its own buffer. It can be submitted again once it has been reaped.
/// Reads of one endpoint complete in the order of submission. One thread uses a read at a time, and reaps it before
/// destroying it.
class BulkRead {
 public:
  virtual ~BulkRead() = default;

  /// `Complete` when the read is now in flight; otherwise why it is not.
  virtual TransferStatus Submit() = 0;

  /// Asks a read in flight to end soon. It must still be reaped.
  virtual void Cancel() = 0;

  /// Waits at most `timeout` for the read to end; empty while it is still in flight.
  virtual std::optional<TransferResult> Reap(std::chrono::milliseconds timeout) = 0;
};

/// What a read is for.
enum class ReadUse {
  Pipe,
  Frames,
  FramesZeroCopy,  ///< Frames, into a buffer that the kernel fills directly, where there is such a thing.
};

/// How frames are timed, and what a failed transfer costs.
enum class GrabPolicy {
  WholeFrame,  ///< libusb: the time-out covers the frame, and a failed transfer is one more bad block.
  PerBlock,    ///< Windows: the time-out covers each block, and failed transfers use up an error budget.
};

/// An open USB device with its first interface claimed. Requests and reads may come from several threads at once.
class UsbTransport {
 public:
  virtual ~UsbTransport() = default;

  virtual UsbIdentity Identity() const = 0;
  virtual GrabPolicy Policy() const = 0;

  /// One vendor request, with a time-out of two seconds; `data` is only read when the request goes out. Returns the
  /// bytes moved, or a failure: 0x8007001F when the device does not answer or is gone.
  virtual int Control(const VenReqSetup& setup, std::span<uint8_t> data) = 0;

  /// Writes to an OUT endpoint and waits. Returns the bytes written, or a failure.
  virtual int BulkWrite(uint8_t endpoint, std::span<const uint8_t> data) = 0;

  /// A read of up to `size` bytes from `endpoint` (with its direction bit), which must not outlive the transport.
  /// Null without memory.
  virtual std::unique_ptr<BulkRead> NewRead(uint8_t endpoint, size_t size, ReadUse use) = 0;

  /// Clears a stalled endpoint. `NoDevice` when that shows the device to be gone.
  virtual TransferStatus ClearHalt(uint8_t endpoint) = 0;
};

}  // namespace orvex
