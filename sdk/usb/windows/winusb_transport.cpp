/*
 * Drives a USB device through WinUSB, whose functions are bound at run time, so that a missing
 * library shows up as a failed `Open`. `Open` runs in a fixed order: device file, WinUSB handle,
 * time-out of the control pipe, then the descriptor. Requests and writes block, whereas reads are
 * overlapped: `NewRead` allocates the buffer, `Start` queues it and `Finish` collects the byte
 * count. Each read borrows the transport's WinUSB handle, so it must be gone before the transport
 * is.
 */
#include <windows.h>

#include <winioctl.h>
#include <winusb.h>

#include <algorithm>

#include "sdk/base/log.h"
#include "sdk/platform/module.h"
#include "sdk/usb/windows/windows_transport.h"

namespace orvex {
namespace {

constexpr UCHAR kControlPipe = 0;
constexpr UCHAR kVendorIn = 0xC0;
constexpr UCHAR kVendorOut = 0x40;
constexpr ULONG kRequestTimeoutMs = 2000;

// Members are initialised in the order of declaration, so `module` must stay first and `bound`
// last. The chain stops at the first name that is not found; `bound` is true just when all ten
// pointers are set.
struct WinUsbApi {
  Module module = Module::Load("WinUsb.dll");
  decltype(&WinUsb_Initialize) initialize = nullptr;
  decltype(&WinUsb_Free) free = nullptr;
  decltype(&WinUsb_GetOverlappedResult) getOverlappedResult = nullptr;
  decltype(&WinUsb_AbortPipe) abortPipe = nullptr;
  decltype(&WinUsb_ResetPipe) resetPipe = nullptr;
  decltype(&WinUsb_ControlTransfer) controlTransfer = nullptr;
  decltype(&WinUsb_ReadPipe) readPipe = nullptr;
  decltype(&WinUsb_WritePipe) writePipe = nullptr;
  decltype(&WinUsb_SetPipePolicy) setPipePolicy = nullptr;
  decltype(&WinUsb_GetDescriptor) getDescriptor = nullptr;
  bool bound = module.Resolve("WinUsb_Initialize", initialize) && module.Resolve("WinUsb_Free", free) &&
               module.Resolve("WinUsb_GetOverlappedResult", getOverlappedResult) &&
               module.Resolve("WinUsb_AbortPipe", abortPipe) && module.Resolve("WinUsb_ResetPipe", resetPipe) &&
               module.Resolve("WinUsb_ControlTransfer", controlTransfer) &&
               module.Resolve("WinUsb_ReadPipe", readPipe) && module.Resolve("WinUsb_WritePipe", writePipe) &&
               module.Resolve("WinUsb_SetPipePolicy", setPipePolicy) &&
               module.Resolve("WinUsb_GetDescriptor", getDescriptor);
};

// Loaded once, by the first caller; C++ makes other threads wait until that is done.
const WinUsbApi& Api() {
  static const WinUsbApi api;
  return api;
}

/// Runs a call that reports a byte count through its argument and a failure through the thread's last error.
template <typename Call>
IoResult Counted(Call call) {
  IoResult result;
  // Read at once, because a further Windows call could overwrite it.
  if (!call(&result.bytes)) result.error = GetLastError();
  return result;
}

class WinUsbRead final : public OverlappedRead {
 public:
  WinUsbRead(WINUSB_INTERFACE_HANDLE usb, uint8_t endpoint, AlignedBuffer buffer)
      : OverlappedRead(std::move(buffer)), usb_(usb), endpoint_(endpoint) {}

  // This ends the endpoint's other reads as well; they are only ever cancelled together.
  void Cancel() override { Api().abortPipe(usb_, endpoint_); }

 private:
  DWORD Start(std::span<uint8_t> buffer) override {
    const auto size = static_cast<ULONG>(buffer.size());
    // No count is asked for here since the read may still be running; `Finish` gets it.
    return PendingIo::StartError(Api().readPipe(usb_, endpoint_, buffer.data(), size, nullptr, io_.Begin()));
  }

  IoResult Finish() override {
    // `FALSE` means do not wait: `Reap` comes here after its own wait has succeeded.
    return Counted([&](DWORD* bytes) { return Api().getOverlappedResult(usb_, io_.Record(), bytes, FALSE); });
  }

  WINUSB_INTERFACE_HANDLE usb_;
  uint8_t endpoint_;
};

class WinUsbTransport final : public UsbTransport {
 public:
  ~WinUsbTransport() override {
    // The body runs before the members are destroyed, so WinUSB lets go of its handle while
    // `file_` still exists.
    if (usb_) Api().free(usb_);
  }

  HRESULT Open(std::string_view name) {
    if (!Api().bound) return OpenFailure(ERROR_MOD_NOT_FOUND);
    if (const DWORD error = file_.Open(name, DeviceFile::Mode::Overlapped)) {
      LOG_ERROR("acquire", "errno = %u, createfile", error);
      return OpenFailure(error);
    }
    if (!Api().initialize(file_.Handle(), &usb_)) {
      const DWORD error = GetLastError();
      // Keeps the destructor from freeing a handle that was never made.
      usb_ = nullptr;
      LOG_ERROR("acquire", "errno = %u, initialize", error);
      return OpenFailure(error);
    }
    SetPolicy(kControlPipe, PIPE_TRANSFER_TIMEOUT, kRequestTimeoutMs);

    DeviceDescriptor descriptor{};
    const IoResult read = Counted([&](DWORD* bytes) {
      return Api().getDescriptor(usb_, USB_DEVICE_DESCRIPTOR_TYPE, 0, 0, descriptor.data(), descriptor.size(), bytes);
    });
    if (!read || read.bytes != descriptor.size()) return OpenFailure(read.error);
    identity_ = IdentityOf(descriptor);
    return S_OK;
  }

  UsbIdentity Identity() const override { return identity_; }
  GrabPolicy Policy() const override { return GrabPolicy::PerBlock; }

  int Control(const VenReqSetup& setup, std::span<uint8_t> data) override {
    IoResult result = Transfer(setup, data);
    if (!result && !data.empty()) {
      // Some host controllers refuse a buffer that is not aligned.
      AlignedBuffer copy(data.size());
      std::ranges::copy(data, copy.data());
      result = Transfer(setup, copy.span());
      // An OUT request leaves `data` alone, as the transport promises; a failed IN request copies
      // nothing back.
      if (result && setup.in) std::ranges::copy(copy.span(), data.begin());
    }
    return RequestResult(result);
  }

  int BulkWrite(uint8_t endpoint, std::span<const uint8_t> data) override {
    return CountOrFailure(Counted([&](DWORD* bytes) {
      const auto size = static_cast<ULONG>(data.size());
      // A null overlapped pointer makes the call wait, although the file was opened for overlapped
      // I/O.
      return Api().writePipe(usb_, endpoint, const_cast<uint8_t*>(data.data()), size, bytes, nullptr);
    }));
  }

  std::unique_ptr<BulkRead> NewRead(uint8_t endpoint, size_t size, ReadUse use) override {
    AlignedBuffer buffer = OverlappedRead::NewBuffer(size);
    if (buffer.size() != size) return nullptr;
    // Without raw I/O the driver passes reads to the bus one at a time, and the camera waits between them.
    if (use != ReadUse::Pipe) SetPolicy(endpoint, RAW_IO, UCHAR{TRUE});
    return std::make_unique<WinUsbRead>(usb_, endpoint, std::move(buffer));
  }

  TransferStatus ClearHalt(uint8_t endpoint) override {
    if (Api().resetPipe(usb_, endpoint)) return TransferStatus::Complete;
    const DWORD error = GetLastError();
    LOG_ERROR("ResetPipe", "errno = %u", error);
    // These two errors are taken to mean that the device is gone.
    return error == ERROR_BAD_COMMAND || error == ERROR_GEN_FAILURE ? TransferStatus::NoDevice : TransferStatus::Error;
  }

 private:
  template <typename Value>
  void SetPolicy(UCHAR pipe, ULONG policy, Value value) {
    // WinUSB checks the size against the policy, a `ULONG` for the time-out and a `UCHAR` for raw
    // I/O, so the type of `value` matters.
    Api().setPipePolicy(usb_, pipe, policy, sizeof value, &value);
  }

  IoResult Transfer(const VenReqSetup& setup, std::span<uint8_t> data) {
    // The length field has 16 bits, so one request carries at most 65535 bytes.
    const WINUSB_SETUP_PACKET packet{setup.in ? kVendorIn : kVendorOut, setup.request, setup.value, setup.index,
                                     static_cast<USHORT>(data.size())};
    return Counted(
        [&](DWORD* bytes) { return Api().controlTransfer(usb_, packet, data.data(), packet.Length, bytes, nullptr); });
  }

  DeviceFile file_;
  WINUSB_INTERFACE_HANDLE usb_ = nullptr;
  UsbIdentity identity_;
};

}  // namespace

HRESULT OpenWinUsb(std::string_view name, std::unique_ptr<UsbTransport>& transport) {
  auto opened = std::make_unique<WinUsbTransport>();
  // On failure `opened` is destroyed, which releases what `Open` had got so far, and `transport`
  // stays as it was.
  RETURN_IF_FAILED(opened->Open(name));
  transport = std::move(opened);
  return S_OK;
}

}  // namespace orvex
