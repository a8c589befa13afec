/*
 * Carries USB traffic over a kernel driver's device file: vendor requests, bulk writes and pipe
 * resets are I/O controls, while frames are read from the file itself. `OpenKernelDriver` builds a
 * transport, lets `Open` fetch the identity and hands the object over once that has worked. The
 * reads made by `NewRead` run on the transport's file and share its record of whether the device
 * is gone, so the transport must outlive them.
 */
#include "sdk/usb/windows/windows_transport.h"

#include <atomic>
#include <bit>

#include "common/byte_io.h"
#include "sdk/base/log.h"

namespace orvex {
namespace {

// The driver's I/O controls.
constexpr DWORD kGetDescriptor = 0x222004;
constexpr DWORD kResetFramePipe = 0x222035;
constexpr DWORD kAbortFramePipe = 0x22203D;
constexpr DWORD kReadPipe = 0x22204E;
constexpr DWORD kWritePipe = 0x222051;
constexpr DWORD kVendorRequest = 0x222059;
constexpr DWORD kAskRemoved = 0x2220AC;

using PipeNumber = std::array<uint8_t, 4>;
// The number travels as four bytes in native order, so `Pipe(2)` is 02 00 00 00.
constexpr PipeNumber Pipe(uint32_t number) { return std::bit_cast<PipeNumber>(number); }
constexpr PipeNumber kFramePipe = Pipe(0);

/// The input of `kVendorRequest`.
struct RequestRecord {
  // The fields add up to 10 bytes without padding, with `request` at offset 4 and `value` at 6;
  // the bit cast in `Control` needs exactly that size.
  uint8_t in;
  uint8_t type = 2;  ///< A vendor request.
  uint16_t recipient = 0;
  uint8_t request;
  uint8_t reserved = 0;
  uint16_t value;
  uint16_t index;
};

class KernelDriverTransport final : public UsbTransport {
 public:
  HRESULT Open(std::string_view id) {
    const std::string name = R"(\\.\)" + std::string(kKernelDevicePrefix) + std::string(id);
    if (const DWORD error = file_.Open(name, DeviceFile::Mode::Overlapped)) return OpenFailure(error);
    DeviceDescriptor descriptor{};
    const IoResult read = file_.Control(kGetDescriptor, {}, descriptor);
    // A descriptor shorter than 18 bytes fails too, even when the call itself reported no error.
    if (!read || read.bytes != descriptor.size()) return OpenFailure(read.error);
    identity_ = IdentityOf(descriptor);
    return S_OK;
  }

  UsbIdentity Identity() const override { return identity_; }
  GrabPolicy Policy() const override { return GrabPolicy::PerBlock; }

  int Control(const VenReqSetup& setup, std::span<uint8_t> data) override {
    const RequestRecord record{.in = setup.in, .request = setup.request, .value = setup.value, .index = setup.index};
    return RequestResult(file_.Control(kVendorRequest, std::bit_cast<std::array<uint8_t, 10>>(record), data));
  }

  int BulkWrite(uint8_t endpoint, std::span<const uint8_t> data) override {
    // The driver takes what it sends from the output buffer, and does not change it.
    return CountOrFailure(file_.Control(kWritePipe, Pipe(endpoint), {const_cast<uint8_t*>(data.data()), data.size()}));
  }

  std::unique_ptr<BulkRead> NewRead(uint8_t endpoint, size_t size, ReadUse use) override {
    AlignedBuffer buffer = OverlappedRead::NewBuffer(size);
    if (buffer.size() != size) return nullptr;
    std::optional<PipeNumber> pipe;
    // Drops the direction bit and counts from zero: endpoint 0x82 becomes 2, then pipe 1. Frame
    // reads leave `pipe` empty, which makes `Start` read the file.
    if (use == ReadUse::Pipe) pipe = Pipe((endpoint & ~kEndpointIn) - 1);
    return std::make_unique<Read>(*this, pipe, std::move(buffer));
  }

  TransferStatus ClearHalt(uint8_t /*endpoint*/) override {
    return file_.Control(kResetFramePipe, kFramePipe) ? TransferStatus::Complete : TransferStatus::Error;
  }

 private:
  /// Frames are read from the device file itself, every other pipe by an I/O control.
  class Read final : public OverlappedRead {
   public:
    Read(KernelDriverTransport& transport, std::optional<PipeNumber> pipe, AlignedBuffer buffer)
        : OverlappedRead(std::move(buffer)), transport_(transport), file_(transport.file_), pipe_(pipe) {}

    void Cancel() override {
      // A frame read aborts the whole frame pipe, and cancels its own I/O if the driver refuses
      // that; a pipe read goes straight to its own I/O.
      if (pipe_ || !file_.Control(kAbortFramePipe, kFramePipe)) file_.Cancel(&io_);
    }

   private:
    DWORD Start(std::span<uint8_t> buffer) override {
      return pipe_ ? file_.StartControl(io_, kReadPipe, *pipe_, buffer) : file_.StartRead(io_, buffer);
    }
    IoResult Finish() override { return file_.Finish(io_); }
    bool IsRemoved(DWORD error) override { return transport_.IsRemoved(error); }

    KernelDriverTransport& transport_;
    const DeviceFile& file_;
    const std::optional<PipeNumber> pipe_;
  };

  // Asks the driver after a general failure and remembers a yes, so that later errors of other
  // kinds count as removal as well. The flag is atomic because reads may end on several threads.
  bool IsRemoved(DWORD error) {
    uint8_t removed = 0;
    if (!removed_ && error == ERROR_GEN_FAILURE && file_.Control(kAskRemoved, {}, {&removed, 1}) && removed) {
      removed_ = true;
    }
    return removed_;
  }

  DeviceFile file_;
  UsbIdentity identity_;
  std::atomic<bool> removed_ = false;
};

}  // namespace

HRESULT OpenKernelDriver(std::string_view id, std::unique_ptr<UsbTransport>& transport) {
  auto opened = std::make_unique<KernelDriverTransport>();
  RETURN_IF_FAILED(opened->Open(id));
  transport = std::move(opened);
  return S_OK;
}

}  // namespace orvex
