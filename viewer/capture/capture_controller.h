#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

/// The rhythm of captures, apart from cameras, files and widgets: when a recording stops, when the next still of a
/// time-lapse is due and when the next recording of a batch starts. The caller hands in the time of each event, from
/// whatever clock it runs on.
namespace skylarq::capture {

using Instant = std::chrono::steady_clock::time_point;
using Seconds = std::chrono::seconds;

/// 0 means no limit.
struct RecordLimits {
  int seconds = 0;
  int frames = 0;
};

/// Counts the frames of one recording and says which belong into it.
class RecordingLimiter {
 public:
  RecordingLimiter(RecordLimits limits, Instant start) : limits_(limits), start_(start) {}

  /// Whether a frame that arrives now is to be written. Once it says no, the recording is over for good.
  bool Admit(Instant now);
  /// Call when a frame could not be written after all, so that it does not count.
  void Unadmit();
  bool IsOver() const { return over_; }
  int64_t Frames() const { return frames_; }
  /// Whether the time limit has passed, for a timer that ends a recording whose camera went quiet.
  bool TimeIsUp(Instant now) const;

 private:
  RecordLimits limits_;
  Instant start_;
  int64_t frames_ = 0;
  bool over_ = false;
};

struct TimeLapsePlan {
  bool everyFrame = false;
  bool totalLimit = true;
  unsigned total = 100;   ///< 1 to 99999
  unsigned interval = 6;  ///< seconds, 1 to 86400
};

/// Decides which frames of a time-lapse become stills. The first frame after the start is always taken.
class TimeLapse {
 public:
  TimeLapse(TimeLapsePlan plan, Instant start);

  /// Whether to take this frame. It counts as taken.
  bool Take(Instant now);
  /// A still that could not be saved is not counted.
  void Untake();
  bool IsDone() const { return plan_.totalLimit && taken_ >= plan_.total; }
  unsigned Taken() const { return taken_; }

 private:
  TimeLapsePlan plan_;
  Instant due_;
  unsigned taken_ = 0;
};

struct BatchPlan {
  int number = 10;    ///< 2 to 10000
  int interval = 10;  ///< seconds between the end of one recording and the start of the next, 0 to 36000
};

/// Counts the recordings of a batch and says when the next one may start.
class BatchRecording {
 public:
  explicit BatchRecording(BatchPlan plan) : plan_(plan) {}

  /// A recording has started: the count goes up.
  void Started() { ++started_; }
  /// The last one ended now. Gives the time to start the next one, or nothing when the batch is complete.
  std::optional<Instant> Ended(Instant now) const;
  int Count() const { return started_; }
  bool IsComplete() const { return started_ >= plan_.number; }

 private:
  BatchPlan plan_;
  int started_ = 0;
};

}  // namespace skylarq::capture
