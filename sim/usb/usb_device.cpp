#include "sim/usb/usb_device.h"

#include <algorithm>

namespace orvex::sim {

void UsbDevice::Unplug() {
  const auto lock = Lock();
  Disconnect();
}

void UsbDevice::Plug() {
  const auto lock = Lock();
  plugged_ = true;
}

bool UsbDevice::IsPlugged() const {
  const std::lock_guard lock(mutex_);
  return plugged_;
}

bool UsbDevice::IsClaimed() const {
  const std::lock_guard lock(mutex_);
  return claimant_ != nullptr;
}

void UsbDevice::FailRequest(int nth, RequestFault fault) {
  FailRequests([nth, fault](const Request&) mutable { return nth > 0 && --nth == 0 ? fault : RequestFault::None; });
}

void UsbDevice::FailRequests(std::function<RequestFault(const Request&)> rule) {
  const auto lock = Lock();
  requestRule_ = std::move(rule);
}

void UsbDevice::FailBlock(int nth, BlockFault fault, uint8_t endpoint) {
  const auto lock = Lock();
  Pipe& pipe = pipes_[endpoint];
  pipe.faults[pipe.blocks + nth] = fault;
}

void UsbDevice::SetTrace(std::shared_ptr<Trace> trace) {
  const auto lock = Lock();
  trace_ = std::move(trace);
}

std::unique_lock<std::mutex> UsbDevice::Lock() const {
  std::unique_lock lock(mutex_);
  changed_.notify_all();
  return lock;
}

void UsbDevice::Discard(uint8_t endpoint) {
  Pipe& pipe = pipes_[endpoint];
  pipe.sending = false;
  ++pipe.discards;
}

void UsbDevice::Note(const RegisterWrite& write) {
  if (trace_) trace_->Add(write);
}

Outcome UsbDevice::Control(const Request& request, std::span<uint8_t> data) {
  if (trace_) trace_->Add(request);
  const RequestFault fault = requestRule_ ? requestRule_(request) : RequestFault::None;
  if (fault == RequestFault::Stall) return kRefused;
  if (fault == RequestFault::Timeout) return {Status::Timeout};
  if (fault == RequestFault::Unplug) {
    Disconnect();
    return {Status::Gone};
  }
  Outcome outcome = OnRequest(request, data);
  if (outcome.status == Status::Ok && !request.in) outcome.length = data.size();
  if (fault == RequestFault::Short && outcome.length > 0) --outcome.length;
  return outcome;
}

TimePoint UsbDevice::Prepare(uint8_t endpoint, std::unique_lock<std::mutex>& lock) {
  Pipe& pipe = pipes_[endpoint];
  if (pipe.composing) return kNever;
  const TimePoint now = Now();
  if (pipe.sending) return now;
  const Offer offer = OnRead(endpoint, now);
  if (!offer.compose) return offer.retry;

  const uint32_t discards = pipe.discards;
  pipe.composing = true;
  lock.unlock();
  offer.compose(pipe.message);
  lock.lock();
  pipe.composing = false;
  pipe.sending = pipe.discards == discards;
  pipe.sent = 0;
  changed_.notify_all();
  return now;
}

std::optional<Outcome> UsbDevice::Send(uint8_t endpoint, std::span<uint8_t> buffer) {
  Pipe& pipe = pipes_[endpoint];
  if (pipe.halted) return kRefused;
  if (!pipe.sending) return std::nullopt;

  size_t length = std::min(buffer.size(), pipe.message.size() - pipe.sent);
  if (const auto fault = pipe.faults.extract(++pipe.blocks)) {
    constexpr size_t kStrayLength = 13;
    constexpr uint8_t kStrayByte = 0xEE;
    switch (fault.mapped()) {
      case BlockFault::Stall:
        pipe.halted = true;
        Discard(endpoint);
        return kRefused;
      case BlockFault::Short: length /= 2; break;
      case BlockFault::Stray:
        length = std::min(buffer.size(), kStrayLength);
        std::fill_n(buffer.begin(), length, kStrayByte);
        return Outcome{Status::Ok, length};
      case BlockFault::Unplug: Disconnect(); return Outcome{Status::Gone};
    }
  }
  std::copy_n(pipe.message.data() + pipe.sent, length, buffer.data());
  pipe.sent += length;
  // Only a read that is not filled ends a message, so one that fits exactly is followed by an empty block.
  pipe.sending = length == buffer.size();
  return Outcome{Status::Ok, length};
}

void UsbDevice::Reset() {
  for (auto& [endpoint, pipe] : pipes_) {
    pipe.halted = false;
    Discard(endpoint);
  }
  OnReset();
}

void UsbDevice::Disconnect() {
  plugged_ = false;
  ++unplugs_;
  claimant_ = nullptr;
  Reset();
  changed_.notify_all();
}

}  // namespace orvex::sim
