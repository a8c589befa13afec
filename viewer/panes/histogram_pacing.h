#pragma once

#include <chrono>
#include <optional>

namespace skylarq {

/// How often the pane shows a camera's histogram. Six a second: counting every sample of a frame costs a camera's
/// workers a tenth of a core at a dozen a second, which the video needs more than the pane does.
inline constexpr std::chrono::milliseconds kLiveHistogramInterval = std::chrono::milliseconds(1000) / 6;

/// Whether a camera sends its live histograms faster than the pane shows them. A camera counts every frame for as
/// long as it is asked to, so one that is faster is asked for one histogram at a time; one that keeps a slower pace
/// of its own, as its library's settings may make it, is left to keep it.
class HistogramPacing {
 public:
  using Clock = std::chrono::steady_clock;

  explicit HistogramPacing(Clock::duration shownEvery) : shownEvery_(shownEvery) {}

  /// Takes note of a histogram that has come; true from the first that came too soon after another.
  bool Arrived(Clock::time_point now) {
    if (last_ && now - *last_ < shownEvery_) oneAtATime_ = true;
    last_ = now;
    return oneAtATime_;
  }

 private:
  Clock::duration shownEvery_;
  std::optional<Clock::time_point> last_;
  bool oneAtATime_ = false;
};

}  // namespace skylarq
