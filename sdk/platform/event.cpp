#include "sdk/platform/event.h"

#include <algorithm>

namespace orvex {

void Event::Set() {
  // Notifying under the lock lets a waiter destroy the event as soon as its wait returns.
  const std::lock_guard lock(mutex_);
  set_ = true;
  changed_.notify_all();
}

void Event::Reset() {
  const std::lock_guard lock(mutex_);
  set_ = false;
}

bool Event::IsSet() const {
  const std::lock_guard lock(mutex_);
  return set_;
}

void Event::Wait() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return set_; });
  Consume();
}

bool Event::WaitFor(std::chrono::nanoseconds timeout) {
  // Keeps "for ever" from overflowing the deadline, even where time_t has 32 bits.
  constexpr std::chrono::nanoseconds kLongestWait = std::chrono::days(365);
  std::unique_lock lock(mutex_);
  if (!changed_.wait_for(lock, std::min(timeout, kLongestWait), [this] { return set_; })) return false;
  Consume();
  return true;
}

void Event::Consume() {
  if (mode_ == Mode::AutoReset) set_ = false;
}

}  // namespace orvex
