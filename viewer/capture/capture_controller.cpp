/*
 * Turns the event times it is given into yes-or-no answers and due times, with no clock or timer
 * of its own; Unadmit and Untake take back the count alone, not an over_ already set or a due_
 * already moved on.
 */
#include "viewer/capture/capture_controller.h"

#include <algorithm>

namespace skylarq::capture {

bool RecordingLimiter::TimeIsUp(Instant now) const {
  return limits_.seconds > 0 && now - start_ >= Seconds(limits_.seconds);
}

bool RecordingLimiter::Admit(Instant now) {
  if (over_ || TimeIsUp(now) || (limits_.frames > 0 && frames_ >= limits_.frames)) {
    over_ = true;
    return false;
  }
  ++frames_;
  return true;
}

void RecordingLimiter::Unadmit() {
  if (frames_ > 0) --frames_;
}

TimeLapse::TimeLapse(TimeLapsePlan plan, Instant start) : plan_(plan), due_(start) {
  plan_.total = std::clamp(plan_.total, 1u, 99999u);
  plan_.interval = std::clamp(plan_.interval, 1u, 86400u);
}

bool TimeLapse::Take(Instant now) {
  if (IsDone()) return false;
  if (!plan_.everyFrame) {
    // With an interval of 6 and a start at 0, a frame at 13 is taken and moves due_ past 6 and 12
    // to 18.
    if (now < due_) return false;
    // Keep to the grid of the start, so that slow frames do not make the interval drift.
    while (due_ <= now) due_ += Seconds(plan_.interval);
  }
  ++taken_;
  return true;
}

void TimeLapse::Untake() {
  if (taken_ > 0) --taken_;
}

std::optional<Instant> BatchRecording::Ended(Instant now) const {
  if (IsComplete()) return std::nullopt;
  return now + Seconds(plan_.interval);
}

}  // namespace skylarq::capture
