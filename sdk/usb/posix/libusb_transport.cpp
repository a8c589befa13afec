#include "sdk/usb/posix/libusb_transport.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>

#include "sdk/base/log.h"
#include "sdk/platform/aligned_buffer.h"
#include "sdk/platform/flavour.h"
#include "sdk/platform/posix/linux_kernel.h"

namespace orvex {
namespace {

constexpr int kInterface = 0;
constexpr unsigned kControlTimeoutMs = 2000;
constexpr unsigned kNoTimeout = 0;
constexpr size_t kMappedGranule = 512;
constexpr size_t kHeapAlignment = 1024;

static_assert(static_cast<int>(TransferStatus::Stall) == LIBUSB_TRANSFER_STALL &&
                  static_cast<int>(TransferStatus::Overflow) == LIBUSB_TRANSFER_OVERFLOW,
              "the two enumerations are in the same order");

TransferStatus StatusOf(int result) {
  if (result >= 0) return TransferStatus::Complete;
  return result == LIBUSB_ERROR_NO_DEVICE ? TransferStatus::NoDevice : TransferStatus::Error;
}

/// libusb runs a completion on whichever thread happens to handle the context's events. All that the completion does
/// is to set a mark, as its last access to the read, so the frame logic stays on the thread that reaps.
class LibusbRead final : public BulkRead {
 public:
  LibusbRead(libusb_context* context, libusb_device_handle* handle, uint8_t endpoint, size_t size, bool zeroCopy)
      : context_(context), handle_(handle), size_(size), transfer_(libusb_alloc_transfer(0)) {
    if (zeroCopy && size % kMappedGranule == 0) mapped_ = libusb_dev_mem_alloc(handle, size);
    if (mapped_) {
      LOG_DEBUG("bOpenDevice", "devmem = %p, size = %zu", static_cast<void*>(mapped_), size);
    } else {
      heap_ = AlignedBuffer::TryAllocate(size, kHeapAlignment);
    }
    if (!IsUsable()) return;
    libusb_fill_bulk_transfer(transfer_.get(), handle, endpoint, mapped_ ? mapped_ : heap_.data(),
                              static_cast<int>(size), OnCompletion, this, kNoTimeout);
  }

  ~LibusbRead() override {
    if (mapped_) libusb_dev_mem_free(handle_, mapped_, size_);
  }

  bool IsUsable() const { return transfer_ && (mapped_ || heap_.size() == size_); }

  TransferStatus Submit() override {
    Completed().store(0, std::memory_order_release);
    return StatusOf(libusb_submit_transfer(transfer_.get()));
  }

  void Cancel() override { libusb_cancel_transfer(transfer_.get()); }

  std::optional<TransferResult> Reap(std::chrono::milliseconds timeout) override {
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + timeout;
    while (!Completed().load(std::memory_order_acquire)) {
      const auto left = duration_cast<microseconds>(deadline - steady_clock::now()).count();
      if (left <= 0) return std::nullopt;
      timeval wait{static_cast<time_t>(left / 1'000'000), static_cast<suseconds_t>(left % 1'000'000)};
      libusb_handle_events_timeout_completed(context_, &wait, &completed_);
    }
    return TransferResult{static_cast<TransferStatus>(transfer_->status),
                          {transfer_->buffer, static_cast<size_t>(transfer_->actual_length)}};
  }

 private:
  static void LIBUSB_CALL OnCompletion(libusb_transfer* transfer) {
    static_cast<LibusbRead*>(transfer->user_data)->Completed().store(1, std::memory_order_release);
  }

  std::atomic_ref<int> Completed() { return std::atomic_ref(completed_); }

  libusb_context* const context_;
  libusb_device_handle* const handle_;
  const size_t size_;
  const std::unique_ptr<libusb_transfer, LibusbDeleter> transfer_;
  uint8_t* mapped_ = nullptr;
  AlignedBuffer heap_;
  int completed_ = 0;  ///< A plain int because libusb watches it too.
};

}  // namespace

LibusbTransport::~LibusbTransport() {
  // Releasing the interface gives it back to the kernel driver that had it, if any.
  if (claimed_) libusb_release_interface(handle_.get(), kInterface);
  handle_.reset();
  context_.reset();
  if (descriptor_ >= 0) close(descriptor_);
}

HRESULT LibusbTransport::UsbOpen(const UsbId& id) {
  RETURN_IF_FAILED(id.descriptor ? OpenByDescriptor(*id.descriptor) : OpenByAddress(id));
  const libusb_device_descriptor descriptor = DescriptorOf(libusb_get_device(handle_.get()));
  identity_ = {descriptor.idVendor, descriptor.idProduct, descriptor.bcdDevice};
  if (!UsbIdentity{id.vid, id.pid}.Names(identity_)) {
    LOG_ERROR("UsbOpen", "another device, vid = 0x%04x, pid = 0x%04x", identity_.vid, identity_.pid);
    return E_FAIL;
  }

  libusb_set_auto_detach_kernel_driver(handle_.get(), 1);
  if (const int error = libusb_claim_interface(handle_.get(), kInterface); error < 0) {
    LOG_ERROR("UsbOpen", "libusb_claim_interface, err = %d", error);
    return LibusbToHresult(error);
  }
  claimed_ = true;
  LOG_DEBUG("UsbOpen", "ok");
  return S_OK;
}

HRESULT LibusbTransport::OpenByAddress(const UsbId& id) {
  RETURN_IF_FAILED(NewLibusbContext("UsbOpen", context_));
  const LibusbDeviceList list(context_.get());
  libusb_device* const device = list.Find(id);
  if (!device) return E_FAIL;
  const int result = OpenLibusbDevice(device, handle_);
  if (result < 0) LOG_ERROR("UsbOpen", "libusb_open, err = %d", result);
  return LibusbToHresult(result);
}

HRESULT LibusbTransport::OpenByDescriptor(int descriptor) {
  if (ThisFlavour() == Flavour::Macos) return E_INVALIDARG;
  // An Android application may not scan the bus, and libusb fails to start if it tries. The option lasts for the whole
  // process, so anywhere else it would empty every later device list.
  if (ThisFlavour() == Flavour::Android) libusb_set_option(nullptr, LIBUSB_OPTION_NO_DEVICE_DISCOVERY);
  RETURN_IF_FAILED(NewLibusbContext("AndroidOpen", context_));
  descriptor_ = fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
  if (descriptor_ < 0) {
    LOG_ERROR("AndroidOpen", "dup, fd = %d, errno = %d", descriptor, errno);
    return E_INVALIDARG;
  }

  libusb_device_handle* wrapped = nullptr;
  if (const int error = libusb_wrap_sys_device(context_.get(), descriptor_, &wrapped); error < 0) {
    LOG_ERROR("AndroidOpen", "libusb_wrap_sys_device, err = %d", error);
    return LibusbToHresult(error);
  }
  handle_.reset(wrapped);
  LOG_VERBOSE("AndroidOpen", "ok, %p", static_cast<void*>(wrapped));
  return S_OK;
}

HRESULT LibusbTransport::Reset() {
  const int result = libusb_reset_device(handle_.get());
  LOG_DEBUG("UsbReplug", "libusb_reset_device, err = %d", result);
  return LibusbToHresult(result);
}

int LibusbTransport::Control(const VenReqSetup& setup, std::span<uint8_t> data) {
  const auto type = static_cast<uint8_t>(LIBUSB_REQUEST_TYPE_VENDOR | (setup.in ? kEndpointIn : 0));
  const int result = libusb_control_transfer(handle_.get(), type, setup.request, setup.value, setup.index, data.data(),
                                             static_cast<uint16_t>(data.size()), kControlTimeoutMs);
  if (HasPrivateFlag(PrivateFlag::kHardwareTrace)) {
    LOG_DEBUG("VenReq", "req = 0x%02x, ret = %d", setup.request, result);
  } else if (result < 0) {
    LOG_ERROR("VenReq", "err, ret = %d", result);
  }
  return result < 0 ? LibusbToHresult(result) : result;
}

int LibusbTransport::BulkWrite(uint8_t endpoint, std::span<const uint8_t> data) {
  if (data.size() > INT_MAX) return E_INVALIDARG;
  int written = 0;
  const int result = libusb_bulk_transfer(handle_.get(), endpoint, const_cast<uint8_t*>(data.data()),
                                          static_cast<int>(data.size()), &written, kNoTimeout);
  return result < 0 ? LibusbToHresult(result) : written;
}

std::unique_ptr<BulkRead> LibusbTransport::NewRead(uint8_t endpoint, size_t size, ReadUse use) {
  if (size > INT_MAX) return nullptr;
  const bool zeroCopy = use == ReadUse::FramesZeroCopy && KernelSupportsZeroCopy();
  auto read = std::make_unique<LibusbRead>(context_.get(), handle_.get(), endpoint, size, zeroCopy);
  return read->IsUsable() ? std::move(read) : nullptr;
}

TransferStatus LibusbTransport::ClearHalt(uint8_t endpoint) {
  const int result = libusb_clear_halt(handle_.get(), endpoint);
  if (result < 0) LOG_ERROR("ResetPipe", "libusb_clear_halt, err = %d", result);
  return StatusOf(result);
}

}  // namespace orvex
