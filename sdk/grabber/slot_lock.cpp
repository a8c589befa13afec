#include "sdk/grabber/slot_lock.h"

#include <utility>

#include "sdk/base/log.h"

namespace orvex::grabber {
namespace {

constexpr auto kPollStep = std::chrono::milliseconds(16);

uint32_t Bit(uint32_t number) { return 1u << (number % 32); }

}  // namespace

bool CtiLock::Free(uint32_t number) const {
  if (number == kWholeSlot) return mask_ == 0;
  return (mask_ & (Bit(number) | Bit(kWholeSlot))) == 0;
}

bool CtiLock::lock_slot(uint32_t number, bool wait, Clock& clock) {
  const Clock::Duration deadline = clock.Now() + kWait;
  for (;;) {
    {
      const std::lock_guard lock(mutex_);
      if (Free(number)) {
        mask_ |= Bit(number);
        return true;
      }
    }
    if (!wait || clock.Now() >= deadline) return false;
    clock.Sleep(kPollStep);
  }
}

void CtiLock::unlock_slot(uint32_t number) {
  const std::lock_guard lock(mutex_);
  mask_ &= ~Bit(number);
}

uint32_t CtiLock::mask() const {
  const std::lock_guard lock(mutex_);
  return mask_;
}

HRESULT SlotHold::Take(CtiLock& lock, uint32_t number, Clock& clock, const std::string& id) {
  const bool taken = lock.lock_slot(number, true, clock);
  LOG_DEBUG("acquire", "%s, id = %s", taken ? "ok" : "busy", id.c_str());
  if (!taken) return E_BUSY;
  const std::lock_guard guard(mutex_);
  lock_ = &lock;
  number_ = number;
  return S_OK;
}

void SlotHold::Give() {
  CtiLock* lock = nullptr;
  uint32_t number = 0;
  {
    const std::lock_guard guard(mutex_);
    lock = std::exchange(lock_, nullptr);
    number = number_;
  }
  if (lock) lock->unlock_slot(number);
}

bool SlotHold::Held() const {
  const std::lock_guard guard(mutex_);
  return lock_ != nullptr;
}

}  // namespace orvex::grabber
