#include "sim/usb/usb_link.h"

#include <algorithm>

namespace orvex::sim {

UsbLink::UsbLink(std::shared_ptr<UsbDevice> device) : device_(std::move(device)) {
  const std::lock_guard lock(device_->mutex_);
  unplugs_ = device_->unplugs_;
}

bool UsbLink::IsGone() const {
  const std::lock_guard lock(device_->mutex_);
  return Gone();
}

bool UsbLink::Claim() {
  const auto lock = device_->Lock();
  if (!Gone() && device_->claimant_ == nullptr) device_->claimant_ = this;
  return device_->claimant_ == this;
}

void UsbLink::Release() {
  const auto lock = device_->Lock();
  if (device_->claimant_ == this) device_->claimant_ = nullptr;
}

Outcome UsbLink::Control(Request request, std::span<uint8_t> data) {
  const auto lock = device_->Lock();
  request.length = static_cast<uint16_t>(data.size());
  if (Gone()) return {Status::Gone};
  return request.length == data.size() ? device_->Control(request, data) : kRefused;
}

Outcome UsbLink::Write(uint8_t endpoint, ByteSpan data) {
  const auto lock = device_->Lock();
  return Gone() ? Outcome{Status::Gone} : device_->OnWrite(endpoint, data);
}

Status UsbLink::ClearHalt(uint8_t endpoint) {
  const auto lock = device_->Lock();
  if (Gone()) return Status::Gone;
  device_->pipes_[endpoint].halted = false;
  return Status::Ok;
}

Status UsbLink::Reset() {
  const auto lock = device_->Lock();
  if (Gone()) return Status::Gone;
  device_->Reset();
  return Status::Ok;
}

Status UsbLink::Submit(BulkIn& read) {
  const auto lock = device_->Lock();
  if (Gone()) return Status::Gone;
  read.outcome.reset();
  queue_.push_back(&read);
  return Status::Ok;
}

void UsbLink::Cancel(BulkIn& read) {
  const auto lock = device_->Lock();
  if (std::ranges::find(queue_, &read) == queue_.end() || read.outcome) return;
  read.outcome = {Status::Cancelled};
  const UsbDevice::Pipe& pipe = device_->pipes_[read.endpoint];
  if (!Gone() && pipe.sending && pipe.sent > 0) device_->Discard(read.endpoint);
}

BulkIn* UsbLink::Await(TimePoint deadline, const BulkIn* wanted) {
  std::unique_lock lock(device_->mutex_);
  for (;;) {
    if (BulkIn* ended = TakeEnded(wanted)) return ended;
    if (interrupted_) return nullptr;
    const TimePoint retry = Serve(wanted, lock);
    const TimePoint now = Now();
    if (retry <= now) continue;
    if (deadline <= now) return nullptr;
    // Bounded, since not every platform can wait until the end of time.
    device_->changed_.wait_until(lock, std::min({retry, deadline, now + std::chrono::hours(1)}));
  }
}

void UsbLink::Interrupt() {
  const auto lock = device_->Lock();
  interrupted_ = true;
}

bool UsbLink::Gone() const { return !device_->plugged_ || device_->unplugs_ != unplugs_; }

BulkIn* UsbLink::OldestPending(uint8_t endpoint) const {
  const auto found =
      std::ranges::find_if(queue_, [&](const BulkIn* read) { return read->endpoint == endpoint && !read->outcome; });
  return found == queue_.end() ? nullptr : *found;
}

BulkIn* UsbLink::TakeEnded(const BulkIn* wanted) {
  const auto found = std::ranges::find_if(
      queue_, [&](const BulkIn* read) { return (wanted == nullptr || read == wanted) && (read->outcome || Gone()); });
  if (found == queue_.end()) return nullptr;
  BulkIn* read = *found;
  queue_.erase(found);
  if (!read->outcome) read->outcome = {Status::Gone};
  return read;
}

TimePoint UsbLink::Serve(const BulkIn* wanted, std::unique_lock<std::mutex>& lock) {
  TimePoint retry = kNever;
  for (BulkIn* read : queue_) {
    const uint8_t endpoint = read->endpoint;
    if (read != OldestPending(endpoint) || (wanted != nullptr && wanted->endpoint != endpoint)) continue;
    read->outcome = device_->Send(endpoint, read->buffer);
    if (read->outcome) {
      device_->changed_.notify_all();
      return Now();
    }
    retry = std::min(retry, device_->Prepare(endpoint, lock));
    // A message was composed without the lock, so the queue may have changed.
    if (retry <= Now()) break;
  }
  return retry;
}

}  // namespace orvex::sim
