#pragma once

#include <algorithm>
#include <cstdint>

#include "sim/usb/usb_types.h"

namespace orvex::sim {

/// Decides when the next frame is finished, running freely or on triggers. Frames are made only when the host reads,
/// so a slow host gets fewer frames but never an old one.
class FrameTimer {
 public:
  static constexpr uint16_t kEndless = 0xFFFF;

  /// Begins the next exposure afresh.
  void Restart(TimePoint now) {
    start_ = now;
    first_ = true;
  }

  /// Orders `count` more frames.
  void Trigger(uint16_t count, TimePoint now) {
    if (!IsTriggered()) Restart(now);
    endless_ = count == kEndless;
    ordered_ = endless_ ? 0 : ordered_ + std::max<uint16_t>(count, 1);
  }

  void DropTriggers() {
    endless_ = false;
    ordered_ = 0;
  }

  bool IsTriggered() const { return endless_ || ordered_ > 0; }

  /// The first frame of a run needs only its exposure; the others keep the period.
  TimePoint Due(Duration exposure, Duration period) const { return start_ + (first_ ? exposure : period); }

  /// The frame that was due at `due` is taken at `now`.
  void Take(TimePoint due, TimePoint now) {
    // Making up for short delays keeps the rate; after a long one there is no burst.
    constexpr std::chrono::milliseconds kLongestCatchUp{30};
    start_ = std::max(due, now - kLongestCatchUp);
    first_ = false;
    if (ordered_ > 0) --ordered_;
  }

 private:
  TimePoint start_;
  bool first_ = true;
  bool endless_ = false;
  uint32_t ordered_ = 0;
};

}  // namespace orvex::sim
