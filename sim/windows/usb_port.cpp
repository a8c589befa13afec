/*
 * Shows a simulated USB device to Windows programs as a set of device paths and, once opened, as a
 * file whose requests go through a UsbLink. Bulk reads are asynchronous: they wait in a list
 * shared under a mutex until the pump thread gets them back from the link and ends them. The other
 * requests end before their call returns. Cancelling or aborting merely asks the link to give
 * reads up, and the pump still ends them. The program must have no read in flight when it closes
 * the file.
 */
#include "sim/windows/usb_port.h"

#include <cstdio>

#include "sim/usb/descriptors.h"

namespace orvex::sim {
namespace {

constexpr char kUsbClass[] = "#{a5dcbf10-6530-11d2-901f-00c04fb951ed}";
constexpr char kOwnClass[] = "#{05476310-0000-0000-0000-000000000000}";

// Text beyond 63 characters is cut off. A path of about 40 fits, but not with its 39-character
// class suffix, which Paths therefore appends afterwards.
template <typename... Values>
std::string Format(const char* format, Values... values) {
  char text[64];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

// Translates a link's outcome into the Windows error that a driver would report; success alone
// carries a byte count.
void End(IoRequest request, const Outcome& outcome) {
  switch (outcome.status) {
    case Status::Ok: return request.End(ERROR_SUCCESS, outcome.length);
    case Status::Timeout: return request.End(ERROR_SEM_TIMEOUT);
    case Status::Cancelled: return request.End(ERROR_OPERATION_ABORTED);
    case Status::Stall:
    case Status::Gone: return request.End(ERROR_GEN_FAILURE);
  }
}

}  // namespace

std::string UsbPort::InstanceId() const {
  const DeviceIdentity& identity = device_->Identity();
  // Ports count from 0 inside and from 1 here. Paths uses the same parts in lower case with # as
  // separator, so the two must change together.
  return Format(R"(USB\VID_%04X&PID_%04X\5&2C705BFE&0&%d)", identity.vendorId, identity.productId, number_ + 1);
}

std::vector<std::string> UsbPort::Paths() const {
  const DeviceIdentity& identity = device_->Identity();
  const std::string path =
      Format(R"(\\?\usb#vid_%04x&pid_%04x#5&2c705bfe&0&%d)", identity.vendorId, identity.productId, number_ + 1);
  if (driver_ == UsbDriver::WinUsb) return {path + kUsbClass, path + kOwnClass};
  // The kernel driver's own path is a device name without a class suffix, and its port number
  // counts from 0.
  return {path + kUsbClass, Format(R"(\\.\nuvolux-%d-%04x)", number_, identity.productId)};
}

DWORD UsbPort::Open(std::string_view rest, std::shared_ptr<DriverFile>& file) {
  if (!rest.empty()) return ERROR_FILE_NOT_FOUND;
  const auto opened = driver_ == UsbDriver::Kernel ? NewKernelDriverFile(device_) : std::make_shared<UsbFile>(device_);
  // The file is handed out after the claim succeeds, so a refused caller's pointer stays as it
  // was.
  if (!opened->Link().Claim()) return ERROR_ACCESS_DENIED;
  file = opened;
  return ERROR_SUCCESS;
}

// The thread starts here and uses the link, the mutex and the list at once, which is why pump_ is
// declared last.
UsbFile::UsbFile(std::shared_ptr<UsbDevice> device) : link_(std::move(device)), pump_([this] { Pump(); }) {}

UsbFile::~UsbFile() {
  // The pump sleeps in Await without a time limit, so it has to be interrupted before the join.
  // After the join no lock is needed to look at the list.
  link_.Interrupt();
  pump_.join();
  if (reads_.empty()) return;
  // A real driver would go on writing into memory that the program has freed.
  std::fputs("orvex_sim: a USB device was closed with reads in flight\n", stderr);
  std::abort();
}

void UsbFile::Describe(IoRequest request, std::span<uint8_t> data) {
  const Bytes descriptors = Descriptors(link_.Device().Identity());
  // A USB descriptor starts with its own length, so the first byte cuts the device descriptor off
  // from what follows it.
  End(request, Reply(data, ByteSpan(descriptors).first(descriptors.front())));
}

void UsbFile::VendorRequest(IoRequest request, const Request& setup, std::span<uint8_t> data) {
  End(request, link_.Control(setup, data));
}

void UsbFile::ReadPipe(IoRequest request, uint8_t endpoint, std::span<uint8_t> data) {
  if (endpoint != kFrameEndpoint && endpoint != kEventEndpoint) return request.End(ERROR_INVALID_FUNCTION);
  // Held across listing and submitting: the pump cannot look for a read before it is listed, and
  // on failure the last entry is still the one added here.
  const std::lock_guard lock(mutex_);
  reads_.push_back({request, {endpoint, data}});
  // The link keeps the address of the transfer, which stays valid because a std::list does not
  // move its elements.
  if (const Status status = link_.Submit(reads_.back().transfer); status != Status::Ok) {
    reads_.pop_back();
    End(request, {status});
  }
}

void UsbFile::WritePipe(IoRequest request, uint8_t endpoint, ByteSpan data) {
  End(request, link_.Write(endpoint, data));
}

// Cancels the newest read first. The pump needs the same mutex to end the reads, so they end after
// this request does.
void UsbFile::AbortPipe(IoRequest request, uint8_t endpoint) {
  const std::lock_guard lock(mutex_);
  for (auto read = reads_.rbegin(); read != reads_.rend(); ++read) {
    if (read->transfer.endpoint == endpoint) link_.Cancel(read->transfer);
  }
  request.End(ERROR_SUCCESS);
}

void UsbFile::ResetPipe(IoRequest request, uint8_t endpoint) { End(request, {link_.ClearHalt(endpoint)}); }

void UsbFile::Cancel(const OVERLAPPED* record) {
  const std::lock_guard lock(mutex_);
  for (PendingRead& read : reads_) {
    if (read.request.IsMeantBy(record)) link_.Cancel(read.transfer);
  }
}

void UsbFile::Pump() {
  while (const BulkIn* ended = link_.Await(kNever)) {
    const std::lock_guard lock(mutex_);
    // The transfer's address tells which read ended; the lock is taken after Await, so new reads
    // can be submitted during the wait.
    const auto read = std::ranges::find_if(reads_, [&](const PendingRead& each) { return &each.transfer == ended; });
    End(read->request, *ended->outcome);
    // Erased last, because the outcome lies inside the list element.
    reads_.erase(read);
  }
}

}  // namespace orvex::sim
