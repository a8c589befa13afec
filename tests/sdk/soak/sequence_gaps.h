#pragma once

#include <atomic>
#include <cstdint>

namespace orvex::soak {

/// Sorts the gaps in a stream's sequence numbers into those that a change restarting the stream may have flushed and
/// the rest. A change is under way from `BeginChange` to `EndChange`: its restart flushes the frames in flight at some
/// point in between, and frames may be delivered on either side of that point, so a gap counts as flushed when a change
/// began or ended since the frame before it, or is still under way.
class SequenceGaps {
 public:
  /// May be called on another thread than `Frame`.
  void BeginChange() { ++marks_; }
  void EndChange() { ++marks_; }

  /// The next frame delivered with a sequence number.
  void Frame(uint32_t seq) {
    const uint64_t marks = marks_;
    if (seen_ && seq <= last_) {
      ++backwards_;
    } else if (seen_) {
      const bool restarted = marks != marksAtLast_ || marks % 2 != 0;
      (restarted ? flushed_ : unexplained_) += seq - last_ - 1;
      if (seq - last_ > 1) lastGap_ = seq - last_ - 1;
    }
    if (!seen_) first_ = seq;
    seen_ = true;
    last_ = seq;
    marksAtLast_ = marks;
  }

  /// The frames that the camera numbered from the first delivered to the last.
  uint64_t Span() const { return seen_ ? static_cast<uint64_t>(last_) - first_ + 1 : 0; }
  uint64_t Flushed() const { return flushed_; }
  /// Gaps that no change explains: only the library's reported drops may account for them.
  uint64_t Unexplained() const { return unexplained_; }
  uint64_t Backwards() const { return backwards_; }
  /// The frames missing in the latest gap, whatever explains it; 0 before the first gap.
  uint32_t LastGap() const { return lastGap_; }

 private:
  /// Odd while a change is under way.
  std::atomic<uint64_t> marks_ = 0;
  uint64_t marksAtLast_ = 0;
  uint64_t flushed_ = 0;
  uint64_t unexplained_ = 0;
  uint64_t backwards_ = 0;
  uint32_t lastGap_ = 0;
  bool seen_ = false;
  uint32_t first_ = 0;
  uint32_t last_ = 0;
};

}  // namespace orvex::soak
