#pragma once

// The busy bits that let one camera object at a time use a device of an interface or board.

#include <cstdint>
#include <mutex>

#include "sdk/platform/clock.h"

namespace orvex::grabber {

/// Bit n belongs to the devices whose number modulo 32 is n. Bit 31 also marks a scan of the interface, or a hold on
/// all of it.
class CtiLock {
 public:
  static constexpr uint32_t kWholeSlot = 31;
  static constexpr auto kWait = std::chrono::seconds(3);

  /// True when the bit of `number` was taken. With `wait`, tries for up to 3 seconds of `clock`.
  bool lock_slot(uint32_t number, bool wait, Clock& clock);
  void unlock_slot(uint32_t number);
  [[nodiscard]] uint32_t mask() const;

 private:
  [[nodiscard]] bool Free(uint32_t number) const;
  mutable std::mutex mutex_;
  uint32_t mask_ = 0;
};

}  // namespace orvex::grabber
