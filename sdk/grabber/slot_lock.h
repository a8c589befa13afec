#pragma once

// The busy bits that let one camera object at a time use a device of an interface or board.

#include <cstdint>
#include <mutex>
#include <string>

#include "sdk/base/result.h"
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

/// One camera object's hold on the bit of its device. Only a bit that this hold took is given back: another object
/// may hold the device.
class SlotHold {
 public:
  /// Waits for the bit of `number` as `CtiLock::lock_slot` does: S_OK, or E_BUSY while another object keeps it.
  HRESULT Take(CtiLock& lock, uint32_t number, Clock& clock, const std::string& id);
  /// Gives the bit back if this hold took it.
  void Give();
  [[nodiscard]] bool Held() const;

 private:
  mutable std::mutex mutex_;
  CtiLock* lock_ = nullptr;
  uint32_t number_ = 0;
};

}  // namespace orvex::grabber
