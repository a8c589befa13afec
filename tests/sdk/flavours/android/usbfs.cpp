// Stands in for the kernel behind the descriptor that an Android application hands to the SDK. The real libusb talks to
// it, because this program's ioctl() hides the C library's.

#include <linux/usb/ch9.h>
#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdarg>
#include <deque>

#include "sim/camera/usb_camera.h"
#include "sim/usb/descriptors.h"
#include "sim/usb/usb_link.h"

namespace orvex::sim {
namespace {

class Usbfs {
 public:
  explicit Usbfs(uint16_t productId) : link_(std::make_shared<UsbCamera>(productId)) {
    const Bytes descriptors = Descriptors(link_.Device().Identity());
    if (pwrite(descriptor_, descriptors.data(), descriptors.size(), 0) < 0) std::abort();
  }

  int Descriptor() const { return descriptor_; }

  /// The library works with a duplicate.
  bool IsBehind(int descriptor) const {
    struct stat ours {};
    struct stat theirs {};
    return fstat(descriptor_, &ours) == 0 && fstat(descriptor, &theirs) == 0 && ours.st_dev == theirs.st_dev &&
           ours.st_ino == theirs.st_ino;
  }

  /// The call's result, or a negated error number.
  int Ioctl(unsigned long request, void* argument) {
    switch (request) {
      case USBDEVFS_SUBMITURB: return Submit(*static_cast<usbdevfs_urb*>(argument));
      case USBDEVFS_DISCARDURB: return Discard(static_cast<usbdevfs_urb*>(argument));
      case USBDEVFS_REAPURBNDELAY: return Reap(*static_cast<usbdevfs_urb**>(argument));
      case USBDEVFS_CONTROL: {
        const auto& call = *static_cast<usbdevfs_ctrltransfer*>(argument);
        return Control({call.bRequestType, call.bRequest, call.wValue, call.wIndex, call.wLength}, call.data);
      }
      case USBDEVFS_GET_CAPABILITIES: StoreLe<uint32_t>(argument, USBDEVFS_CAP_BULK_SCATTER_GATHER); return 0;
      case USBDEVFS_CONNECTINFO: *static_cast<usbdevfs_connectinfo*>(argument) = {.devnum = 2}; return 0;
      case USBDEVFS_CLAIMINTERFACE:
      case USBDEVFS_DISCONNECT_CLAIM: return link_.Claim() ? 0 : -EBUSY;
      case USBDEVFS_RELEASEINTERFACE: link_.Release(); return 0;
      case USBDEVFS_CLEAR_HALT: return link_.ClearHalt(LoadLe<uint8_t>(argument)) == Status::Ok ? 0 : -EPIPE;
      case USBDEVFS_SETCONFIGURATION:
      case USBDEVFS_SETINTERFACE: return 0;
      case USBDEVFS_GETDRIVER:
      case USBDEVFS_IOCTL: return -ENODATA;
      default: return -ENOTTY;
    }
  }

 private:
  int Control(const usb_ctrlrequest& setup, void* buffer) {
    const std::span data(static_cast<uint8_t*>(buffer), setup.wLength);
    const Request request{(setup.bRequestType & USB_DIR_IN) != 0, setup.bRequest, setup.wValue, setup.wIndex,
                          setup.wLength};
    const Outcome outcome = (setup.bRequestType & USB_TYPE_MASK) == USB_TYPE_VENDOR
                                ? link_.Control(request, data)
                                : AnswerStandardRequest(link_.Device().Identity(), request, data);
    return outcome.status == Status::Ok ? static_cast<int>(outcome.length) : -EPIPE;
  }

  int Submit(usbdevfs_urb& urb) {
    const std::lock_guard lock(mutex_);
    if (urb.type == USBDEVFS_URB_TYPE_BULK) {
      reads_[&urb] = {urb.endpoint, {static_cast<uint8_t*>(urb.buffer), static_cast<size_t>(urb.buffer_length)}};
      return link_.Submit(reads_[&urb]) == Status::Ok ? 0 : -ENODEV;
    }
    auto* setup = static_cast<usb_ctrlrequest*>(urb.buffer);
    const int result = Control(*setup, setup + 1);
    urb.status = std::min(result, 0);
    urb.actual_length = std::max(result, 0);
    answered_.push_back(&urb);
    return 0;
  }

  int Discard(usbdevfs_urb* urb) {
    const std::lock_guard lock(mutex_);
    if (!reads_.contains(urb)) return -EINVAL;
    link_.Cancel(reads_[urb]);
    return 0;
  }

  int Reap(usbdevfs_urb*& urb) {
    std::unique_lock lock(mutex_);
    if (!answered_.empty()) {
      urb = answered_.front();
      answered_.pop_front();
      return 0;
    }
    // A plain file is always ready, so libusb would spin unless an empty answer takes a moment.
    lock.unlock();
    const BulkIn* ended = link_.Await(Now() + std::chrono::microseconds(200));
    if (!ended) return -EAGAIN;
    lock.lock();
    urb = std::ranges::find_if(reads_, [&](const auto& read) { return &read.second == ended; })->first;
    urb->status = ended->outcome->status == Status::Ok ? 0 : -ENOENT;
    urb->actual_length = static_cast<int>(ended->outcome->length);
    reads_.erase(urb);
    return 0;
  }

  const int descriptor_ = memfd_create("usbfs", MFD_CLOEXEC);
  UsbLink link_;
  std::mutex mutex_;
  std::map<usbdevfs_urb*, BulkIn> reads_;
  std::deque<usbdevfs_urb*> answered_;
};

std::optional<Usbfs> usbfs;

}  // namespace

extern "C" int OpenSimulatedUsbfs(uint16_t productId) { return usbfs.emplace(productId).Descriptor(); }

extern "C" int ioctl(int descriptor, unsigned long request, ...) noexcept {
  va_list arguments;
  va_start(arguments, request);
  void* argument = va_arg(arguments, void*);
  va_end(arguments);
  if (!usbfs || !usbfs->IsBehind(descriptor)) return syscall(SYS_ioctl, descriptor, request, argument);
  const int result = usbfs->Ioctl(request, argument);
  if (result < 0) errno = -result;
  return std::max(result, -1);
}

}  // namespace orvex::sim
