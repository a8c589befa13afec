#include "sdk/device/inflight_counter.h"

namespace orvex {

bool InflightCounter::Enter() {
  const std::lock_guard lock(mutex_);
  if (closing_) return false;
  ++count_;
  return true;
}

void InflightCounter::Leave() {
  const std::lock_guard lock(mutex_);
  if (--count_ == 0 && closing_) empty_.notify_all();
}

void InflightCounter::Drain() {
  std::unique_lock lock(mutex_);
  closing_ = true;
  empty_.wait(lock, [this] { return count_ == 0; });
}

void InflightCounter::Reopen() {
  const std::lock_guard lock(mutex_);
  closing_ = false;
}

}  // namespace orvex
