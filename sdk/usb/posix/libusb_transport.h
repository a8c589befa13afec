#pragma once

#include "sdk/usb/posix/libusb_support.h"
#include "sdk/usb/usb_transport.h"

namespace orvex {

/// A device that is open through libusb, in a context of its own.
class LibusbTransport final : public UsbTransport {
 public:
  LibusbTransport() = default;
  ~LibusbTransport() override;
  LibusbTransport(const LibusbTransport&) = delete;
  LibusbTransport& operator=(const LibusbTransport&) = delete;

  /// Opens the device and claims its first interface. Called once.
  HRESULT UsbOpen(const UsbId& id);

  /// Resets the device's port.
  HRESULT Reset();

  UsbIdentity Identity() const override { return identity_; }
  GrabPolicy Policy() const override { return GrabPolicy::WholeFrame; }
  int Control(const VenReqSetup& setup, std::span<uint8_t> data) override;
  int BulkWrite(uint8_t endpoint, std::span<const uint8_t> data) override;
  std::unique_ptr<BulkRead> NewRead(uint8_t endpoint, size_t size, ReadUse use) override;
  TransferStatus ClearHalt(uint8_t endpoint) override;

 private:
  HRESULT OpenByAddress(const UsbId& id);
  HRESULT OpenByDescriptor(int descriptor);

  LibusbContext context_;
  LibusbHandle handle_;
  int descriptor_ = -1;  ///< Our duplicate of the application's descriptor.
  bool claimed_ = false;
  UsbIdentity identity_;
};

}  // namespace orvex
