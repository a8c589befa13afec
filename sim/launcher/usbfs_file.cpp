/*
 * Takes URBs from a program through one open descriptor, runs them on the simulated device and
 * hands them back. Writes and control transfers run within the submitting ioctl, while bulk reads
 * are queued on `link_` and awaited by the pump thread. Both end in `ended_`, from which `Reap`
 * returns the results. `mutex_` guards `ended_` and `closing_`; `urbs_` needs no lock, as the pump
 * does not touch it. The node is kept informed of how many transfers wait to be reaped.
 */
#include "sim/launcher/usbfs_file.h"

#include <linux/usb/ch9.h>
#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cstddef>

#include "sim/usb/descriptors.h"

namespace orvex::sim {
namespace {

// With these libusb sends a whole block as one transfer.
constexpr uint32_t kCapabilities = USBDEVFS_CAP_ZERO_PACKET | USBDEVFS_CAP_BULK_CONTINUATION |
                                   USBDEVFS_CAP_NO_PACKET_SIZE_LIM | USBDEVFS_CAP_BULK_SCATTER_GATHER |
                                   USBDEVFS_CAP_REAP_AFTER_DISCONNECT;
constexpr size_t kBufferPointer = offsetof(usbdevfs_urb, buffer);

/// Fetches what the pointer at `offset` in `parent` points to.
Ref<UMockdevIoctlData> Resolve(UMockdevIoctlData* parent, size_t offset, size_t length) {
  Ref<UMockdevIoctlData> data(
      OrThrow([&](GError** error) { return umockdev_ioctl_data_resolve(parent, offset, length, error); }));
  if (!data) throw std::runtime_error("null pointer in an ioctl");
  return data;
}

uint32_t NumberAt(UMockdevIoctlData* argument) { return LoadLe<uint32_t>(Resolve(argument, 0, 4)->data); }

usbdevfs_urb& Fields(const Ref<UMockdevIoctlData>& record) { return *reinterpret_cast<usbdevfs_urb*>(record->data); }

int ErrnoOf(Status status) {
  switch (status) {
    case Status::Ok: return 0;
    case Status::Stall: return EPIPE;
    case Status::Timeout: return ETIME;
    case Status::Cancelled: return ENOENT;
    case Status::Gone: return ENODEV;
  }
  return EPROTO;
}

}  // namespace

// The thread is declared last in the class, so it starts when the members that it uses exist.
UsbfsFile::UsbfsFile(std::shared_ptr<UsbDevice> device, std::shared_ptr<DeviceNode> node, int address)
    : node_(std::move(node)), address_(address), link_(std::move(device)), pump_([this] { Pump(); }) {}

UsbfsFile::~UsbfsFile() {
  {
    // The pump may be waiting for a reap or for the link, so both waits are ended below.
    // `closing_` is set under the lock so that the pump cannot miss the notice between its check
    // and its wait.
    const std::lock_guard lock(mutex_);
    closing_ = true;
  }
  reaped_.notify_all();
  link_.Interrupt();
  pump_.join();
  // The node's count is shared with other descriptors, so what was never reaped has to be taken
  // off.
  node_->AddReapable(-static_cast<int>(ended_.size()));
}

int UsbfsFile::Ioctl(unsigned long request, UMockdevIoctlData* argument) {
  // Reaping comes before the check for a lost device, so a program can still collect ended
  // transfers after an unplug, as `kCapabilities` promises.
  if (request == USBDEVFS_REAPURBNDELAY) return Reap(argument);
  if (link_.IsGone()) return ENODEV;
  switch (request) {
    case USBDEVFS_SUBMITURB: return Submit(argument);
    case USBDEVFS_DISCARDURB: return Discard(argument);
    case USBDEVFS_GET_CAPABILITIES: StoreLe(Resolve(argument, 0, sizeof kCapabilities)->data, kCapabilities); return 0;
    case USBDEVFS_CONNECTINFO:
      StoreLe(Resolve(argument, 0, sizeof(usbdevfs_connectinfo::devnum))->data, address_);
      return 0;
    case USBDEVFS_CLAIMINTERFACE:
    case USBDEVFS_DISCONNECT_CLAIM:
      if (NumberAt(argument) != 0) return ENOENT;
      return link_.Claim() ? 0 : EBUSY;
    case USBDEVFS_RELEASEINTERFACE: link_.Release(); return 0;
    case USBDEVFS_CLEAR_HALT: return ErrnoOf(link_.ClearHalt(static_cast<uint8_t>(NumberAt(argument))));
    case USBDEVFS_RESET: return ErrnoOf(link_.Reset());
    case USBDEVFS_SETCONFIGURATION:
    case USBDEVFS_SETINTERFACE: return 0;
    case USBDEVFS_GETDRIVER:
    case USBDEVFS_IOCTL: return ENODATA;  // No kernel driver is bound, or wants to be.
    default: return ENOTTY;
  }
}

int UsbfsFile::Submit(UMockdevIoctlData* argument) {
  // Resolving replaces the program's pointer by a local one.
  const auto address = LoadLe<uintptr_t>(argument->data);
  // `link_` and `ended_` deal in pointers to the transfer inside the `Urb`, so it must not move:
  // splicing relinks its list node instead. After an error the list just drops it.
  std::list<Urb> fresh;
  fresh.push_back({.record = Resolve(argument, 0, sizeof(usbdevfs_urb)), .address = address});
  const int error = Start(fresh.front());
  if (error == 0) urbs_.splice(urbs_.end(), fresh);
  return error;
}

int UsbfsFile::Start(Urb& urb) {
  const usbdevfs_urb fields = Fields(urb.record);
  if (fields.buffer_length < 0) return EINVAL;
  const auto length = static_cast<size_t>(fields.buffer_length);
  const bool bulk = fields.type == USBDEVFS_URB_TYPE_BULK;
  urb.data = std::make_unique_for_overwrite<uint8_t[]>(length);
  urb.transfer = {fields.endpoint, {urb.data.get(), length}};

  if (bulk && (fields.endpoint & kInEndpointBit) != 0) {
    if (fields.endpoint != kFrameEndpoint && fields.endpoint != kEventEndpoint) return ENOENT;
    urb.in = true;
    // Success here only means that the read is queued; its result comes through `Pump`.
    return ErrnoOf(link_.Submit(urb.transfer));
  }
  // A control transfer's buffer starts with the 8-byte setup packet, on which `RunControl` relies.
  if (!bulk && (fields.type != USBDEVFS_URB_TYPE_CONTROL || length < sizeof(usb_ctrlrequest))) return EINVAL;
  if (length > 0) urb.buffer = Resolve(urb.record.get(), kBufferPointer, length);
  const ByteSpan packet(urb.buffer ? urb.buffer->data : nullptr, length);
  // A failure is kept in the outcome and reaches the program when it reaps; the submission itself
  // succeeds.
  urb.transfer.outcome = bulk ? link_.Write(fields.endpoint, packet) : RunControl(urb, packet);
  MarkEnded(&urb.transfer);
  return 0;
}

Outcome UsbfsFile::RunControl(Urb& urb, ByteSpan packet) {
  usb_ctrlrequest setup{};
  std::memcpy(&setup, packet.data(), sizeof setup);
  urb.dataOffset = sizeof setup;
  urb.in = (setup.bRequestType & USB_DIR_IN) != 0;
  // The length that the setup packet claims must fit what was sent: with 26 bytes, 18 are left for
  // data, so a `wLength` of 19 is refused.
  if (setup.wLength > packet.size() - sizeof setup) return kRefused;

  const Request request{urb.in, setup.bRequest, setup.wValue, setup.wIndex, setup.wLength};
  const std::span data(urb.data.get(), setup.wLength);
  std::ranges::copy(packet.subspan(sizeof setup, data.size()), data.begin());
  const DeviceIdentity& identity = link_.Device().Identity();
  const int type = setup.bRequestType & USB_TYPE_MASK;
  if (type == USB_TYPE_STANDARD) return AnswerStandardRequest(identity, request, data);
  // The hub takes class requests, and other devices take vendor requests.
  return type == (identity.hub ? USB_TYPE_CLASS : USB_TYPE_VENDOR) ? link_.Control(request, data) : kRefused;
}

int UsbfsFile::Discard(UMockdevIoctlData* argument) {
  const auto urb = std::ranges::find(urbs_, LoadLe<uintptr_t>(argument->data), &Urb::address);
  if (urb == urbs_.end()) return EINVAL;
  // The URB stays in the list until it is reaped.
  link_.Cancel(urb->transfer);
  return 0;
}

int UsbfsFile::Reap(UMockdevIoctlData* argument) {
  std::unique_lock lock(mutex_);
  if (ended_.empty()) return EAGAIN;
  const BulkIn* transfer = ended_.front();
  ended_.pop_front();
  node_->AddReapable(-1);
  lock.unlock();
  reaped_.notify_all();

  const auto found = std::ranges::find_if(urbs_, [&](const Urb& urb) { return &urb.transfer == transfer; });
  Urb urb = std::move(*found);
  urbs_.erase(found);
  const Outcome outcome = *urb.transfer.outcome;
  Fields(urb.record).status = -ErrnoOf(outcome.status);
  Fields(urb.record).actual_length = static_cast<int>(outcome.length);
  if (urb.in && outcome.length > 0) {
    // Fetching a buffer costs as much as filling it, so a read fetches only the part that it fills.
    if (!urb.buffer) urb.buffer = Resolve(urb.record.get(), kBufferPointer, outcome.length);
    // For a control transfer the offset is 8, which keeps its setup packet intact; `actual_length`
    // counts the data alone.
    std::memcpy(urb.buffer->data + urb.dataOffset, urb.data.get(), outcome.length);
  }
  // The program gets back the address of its own record, by which it knows the URB.
  umockdev_ioctl_data_set_ptr(Resolve(argument, 0, sizeof(void*)).get(), 0, urb.record.get());
  return 0;
}

void UsbfsFile::MarkEnded(BulkIn* transfer) {
  const std::lock_guard lock(mutex_);
  ended_.push_back(transfer);
  node_->AddReapable(1);
}

void UsbfsFile::Pump() {
  while (BulkIn* transfer = link_.Await(kNever)) {
    MarkEnded(transfer);
    // Waiting here keeps a second read from being awaited while the program still has something to
    // reap.
    std::unique_lock lock(mutex_);
    reaped_.wait(lock, [this] { return ended_.empty() || closing_; });
  }
}

}  // namespace orvex::sim
