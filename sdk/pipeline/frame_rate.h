#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "sdk/platform/clock.h"

namespace orvex {

/// How many frames arrived, and how many were let through, in the last `milliseconds` and altogether.
struct FrameRateStats {
  uint32_t frames = 0;
  uint32_t milliseconds = 1;
  uint32_t total = 0;
  uint32_t passedFrames = 0;
  uint32_t passedTotal = 0;
};

/// Measures a frame rate and, given a target, decides which frames to drop. Safe on any thread.
class CFrameRate {
 public:
  explicit CFrameRate(const Clock& clock = SystemClock()) : clock_(clock) {}

  /// Forgets the counts and the history; the target and the switch stay.
  void Reset();
  /// Frames per second; 0 is no limit.
  void SetFrameRate(uint32_t target);
  uint32_t Target() const;
  /// While disabled, every frame passes.
  void SetDisabled(bool disabled);

  void OnArrive();
  /// Whether letting one more frame through keeps to the target. `bypass` marks a frame that must not be dropped.
  bool Check(bool bypass) const;
  void OnPass();
  /// All three steps for one frame.
  bool Pass();

  /// The window reaches just over 1.5 s back. With `roundUp`, `frames` is one higher at rates above three a second.
  FrameRateStats Stats(bool roundUp = true) const;

 private:
  /// The counts as they were right after one event.
  struct Record {
    uint32_t time;
    uint32_t arrivals;
    uint32_t passes;
  };
  static constexpr size_t kHistoryLength = 151;

  uint32_t Now() const { return static_cast<uint32_t>(clock_.NowMs()); }
  const Record& At(size_t index) const { return history_[(oldest_ + index) % kHistoryLength]; }
  /// The index of the oldest record that is less than `age` old, or the record count.
  size_t FirstYoungerThan(uint32_t age, uint32_t now) const;
  void Remember(uint32_t now);

  const Clock& clock_;
  mutable std::mutex mutex_;
  uint32_t firstArrival_ = 0;
  uint32_t arrivals_ = 0;
  uint32_t passes_ = 0;
  std::array<Record, kHistoryLength> history_{};
  size_t oldest_ = 0;
  size_t records_ = 0;
  bool disabled_ = false;
  uint32_t target_ = 0;
};

}  // namespace orvex
