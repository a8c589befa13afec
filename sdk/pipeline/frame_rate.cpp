/*
 * Counts arriving and passed frames and keeps snapshots of both counts in a ring ordered by time.
 * Rates come from subtracting a snapshot from the running counts, both for the limiter and for the
 * statistics. A caller reports an arrival, asks whether the frame may go on and reports the pass
 * only if it did. One non-recursive mutex guards all the state.
 */
#include "sdk/pipeline/frame_rate.h"

#include <algorithm>
#include <ranges>

namespace orvex {
namespace {

constexpr uint32_t kMsPerSecond = 1000;
/// Events that lie closer together than this share one record.
constexpr uint32_t kRecordSpacingMs = 10;
/// The limiter looks back this many frame periods.
constexpr uint32_t kLimiterPeriods = 2;
// The 151 records lie at least 10 ms apart, so a full ring spans at least 1500 ms.
constexpr uint32_t kStatsWindowMs = 1500;
constexpr uint32_t kRoundUpAboveFps = 3;

}  // namespace

void CFrameRate::Reset() {
  const std::lock_guard lock(mutex_);
  firstArrival_ = arrivals_ = passes_ = 0;
  oldest_ = records_ = 0;
}

void CFrameRate::SetFrameRate(uint32_t target) {
  const std::lock_guard lock(mutex_);
  target_ = target;
}

uint32_t CFrameRate::Target() const {
  const std::lock_guard lock(mutex_);
  return target_;
}

void CFrameRate::SetDisabled(bool disabled) {
  const std::lock_guard lock(mutex_);
  disabled_ = disabled;
}

void CFrameRate::OnArrive() {
  const std::lock_guard lock(mutex_);
  const uint32_t now = Now();
  if (arrivals_++ == 0) firstArrival_ = now;
  Remember(now);
}

void CFrameRate::OnPass() {
  const std::lock_guard lock(mutex_);
  ++passes_;
  Remember(Now());
}

bool CFrameRate::Check(bool bypass) const {
  const std::lock_guard lock(mutex_);
  if (bypass || disabled_ || target_ == 0 || records_ == 0) return true;
  const uint32_t now = Now();
  const size_t first = FirstYoungerThan(kLimiterPeriods * kMsPerSecond / target_, now);
  const Record& since = At(std::min(first, records_ - 1));
  // At a target of 30 and a snapshot 40 ms old, one pass since then fits (1000 <= 1200), two do
  // not.
  return uint64_t{passes_ - since.passes} * kMsPerSecond <= uint64_t{now - since.time} * target_;
}

bool CFrameRate::Pass() {
  OnArrive();
  if (!Check(false)) return false;
  OnPass();
  return true;
}

FrameRateStats CFrameRate::Stats(bool roundUp) const {
  const std::lock_guard lock(mutex_);
  const uint32_t now = Now();
  FrameRateStats stats{.frames = arrivals_, .total = arrivals_, .passedFrames = passes_, .passedTotal = passes_};
  if (arrivals_ != 0) stats.milliseconds = std::max(now - firstArrival_, 1U);
  if (records_ == 0) return stats;

  const size_t firstInWindow = FirstYoungerThan(kStatsWindowMs + 1, now);
  // The youngest record older than the window, or the oldest one held if none is.
  const Record& reference = At(firstInWindow == 0 ? 0 : firstInWindow - 1);
  if (now - reference.time <= kMsPerSecond) return stats;
  stats.frames = arrivals_ - reference.arrivals;
  stats.passedFrames = passes_ - reference.passes;
  stats.milliseconds = now - reference.time;
  // Five frames in 1600 ms give 5000 > 4800 and become six; four stay four.
  const bool fast = uint64_t{stats.frames} * kMsPerSecond > uint64_t{kRoundUpAboveFps} * stats.milliseconds;
  if (roundUp && fast) ++stats.frames;
  return stats;
}

size_t CFrameRate::FirstYoungerThan(uint32_t age, uint32_t now) const {
  // Ages, unlike times, stay ordered when the 32-bit millisecond count wraps.
  const auto indices = std::views::iota(size_t{0}, records_);
  const auto found = std::ranges::partition_point(indices, [&](size_t index) { return now - At(index).time >= age; });
  return static_cast<size_t>(found - indices.begin());
}

void CFrameRate::Remember(uint32_t now) {
  // A skipped event still counts, since differences use the running totals.
  if (records_ != 0 && now - At(records_ - 1).time < kRecordSpacingMs) return;
  history_[(oldest_ + records_) % kHistoryLength] = {now, arrivals_, passes_};
  if (records_ < kHistoryLength) {
    ++records_;
  } else {
    oldest_ = (oldest_ + 1) % kHistoryLength;
  }
}

}  // namespace orvex
