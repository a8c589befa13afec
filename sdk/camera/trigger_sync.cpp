#include "sdk/camera/trigger_sync.h"

#include <chrono>

#include "include/orvex/orvex.h"

namespace orvex {

TriggerSyncWaiter::Claim::Claim(TriggerSyncWaiter& waiter) : waiter_(waiter) {
  const std::lock_guard lock(waiter_.mutex_);
  waiter_.claimed_ = true;
  cancellationsBefore_ = waiter_.cancellations_;
}

TriggerSyncWaiter::Claim::~Claim() {
  const std::lock_guard lock(waiter_.mutex_);
  waiter_.claimed_ = false;
}

bool TriggerSyncWaiter::Claim::Wait(uint32_t milliseconds) {
  std::unique_lock lock(waiter_.mutex_);
  const auto cancelled = [this] { return waiter_.cancellations_ != cancellationsBefore_; };
  const auto over = [&] { return !waiter_.claimed_ || cancelled(); };
  if (milliseconds == ORVEX_WAIT_FOREVER) {
    waiter_.changed_.wait(lock, over);
  } else {
    waiter_.changed_.wait_for(lock, std::chrono::milliseconds(milliseconds), over);
  }
  waiter_.claimed_ = false;
  return !cancelled();
}

bool TriggerSyncWaiter::Offer() {
  const std::lock_guard lock(mutex_);
  if (!claimed_) return false;
  claimed_ = false;
  changed_.notify_all();
  return true;
}

void TriggerSyncWaiter::Cancel() {
  const std::lock_guard lock(mutex_);
  claimed_ = false;
  ++cancellations_;
  changed_.notify_all();
}

}  // namespace orvex
