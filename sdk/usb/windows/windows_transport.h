#pragma once

// The two ways to a USB device on Windows, and what they have in common.

#include <array>
#include <string_view>

#include "sdk/platform/aligned_buffer.h"
#include "sdk/platform/windows/device_file.h"
#include "sdk/usb/usb_transport.h"

namespace orvex {

/// `name` is the device's whole interface path.
HRESULT OpenWinUsb(std::string_view name, std::unique_ptr<UsbTransport>& transport);

/// A device of the kernel driver is named by this and its id.
inline constexpr std::string_view kKernelDevicePrefix = "nuvolux-";
HRESULT OpenKernelDriver(std::string_view id, std::unique_ptr<UsbTransport>& transport);

using DeviceDescriptor = std::array<uint8_t, 18>;
UsbIdentity IdentityOf(const DeviceDescriptor& descriptor);

/// Logs why a device could not be opened, and gives the result for it.
HRESULT OpenFailure(DWORD error);

/// The bytes that a vendor request moved, or its failure.
int RequestResult(const IoResult& result);

/// The bytes that a write moved, or its failure.
int CountOrFailure(const IoResult& result);

/// A read whose end the system signals by an event.
class OverlappedRead : public BulkRead {
 public:
  explicit OverlappedRead(AlignedBuffer buffer) : buffer_(std::move(buffer)) {}

  /// Empty without memory.
  static AlignedBuffer NewBuffer(size_t size);

  TransferStatus Submit() final;
  std::optional<TransferResult> Reap(std::chrono::milliseconds timeout) final;

 protected:
  virtual DWORD Start(std::span<uint8_t> buffer) = 0;
  virtual IoResult Finish() = 0;
  /// Whether a read failed because the device is gone, for a driver that can tell.
  virtual bool IsRemoved(DWORD /*error*/) { return false; }

  PendingIo io_;

 private:
  TransferStatus StatusOf(DWORD error);

  AlignedBuffer buffer_;
};

}  // namespace orvex
