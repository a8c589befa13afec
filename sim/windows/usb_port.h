#pragma once

#include <list>
#include <thread>

#include "sim/usb/usb_link.h"
#include "sim/windows/machine.h"

namespace orvex::sim {

enum class UsbDriver { WinUsb, Kernel };

/// A USB device on a port of the machine, bound to one of the two drivers.
class UsbPort final : public SystemDevice {
 public:
  UsbPort(std::shared_ptr<UsbDevice> device, UsbDriver driver, int number)
      : device_(std::move(device)), driver_(driver), number_(number) {}

  UsbDevice& Device() const { return *device_; }

  std::string InstanceId() const override;
  std::vector<std::string> Paths() const override;
  DWORD Open(std::string_view rest, std::shared_ptr<DriverFile>& file) override;
  void SetPower(bool on) override { on ? device_->Plug() : device_->Unplug(); }

 private:
  const std::shared_ptr<UsbDevice> device_;
  const UsbDriver driver_;
  const int number_;
};

/// An open USB device: what both drivers do with it. By itself it is WinUSB's file, which takes no I/O of its own.
class UsbFile : public DriverFile {
 public:
  explicit UsbFile(std::shared_ptr<UsbDevice> device);
  ~UsbFile() override;

  UsbLink& Link() { return link_; }

  void Describe(IoRequest request, std::span<uint8_t> data);
  void VendorRequest(IoRequest request, const Request& setup, std::span<uint8_t> data);
  void ReadPipe(IoRequest request, uint8_t endpoint, std::span<uint8_t> data);
  void WritePipe(IoRequest request, uint8_t endpoint, ByteSpan data);
  void AbortPipe(IoRequest request, uint8_t endpoint);
  void ResetPipe(IoRequest request, uint8_t endpoint);
  void Cancel(const OVERLAPPED* record) override;

 private:
  struct PendingRead {
    IoRequest request;
    BulkIn transfer;
  };

  /// Ends the reads as the device serves them.
  void Pump();

  UsbLink link_;
  std::mutex mutex_;
  std::list<PendingRead> reads_;
  std::thread pump_;
};

/// The file of the kernel driver, which is driven by I/O controls and reads.
std::shared_ptr<UsbFile> NewKernelDriverFile(std::shared_ptr<UsbDevice> device);

}  // namespace orvex::sim
