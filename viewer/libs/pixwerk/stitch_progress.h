#pragma once

#include <algorithm>
#include <cstddef>
#include <mutex>

#include "viewer/libs/pixwerk/stitch.h"

/// The progress of a stitch, which its stages tell from any of its threads.
namespace skylarq::pixwerk {

/// Where a stage ends on the progress. The registration takes its share from the copies to `kRegistered`: the
/// features of each picture, the matches of each pair, and the rounds of each model's bundle adjustment, which take the
/// most of its time; the turned views have the first half of the models' share, and the shifted tiles most of the rest,
/// or most of all of it when they are the only model. The whole-pixel shifts that the pixels give come last.
enum StitchStage {
  kCopied = 20,
  kFeatures = 22,
  kMatched = 25,
  kTurned = 35,
  kTiled = 42,
  kRegistered = 45,
  kWarped = 65,
  kEvened = 70,
  kSeams = 80,
  kBlended = 100
};

/// Where `done` of a stage's `steps` lie on the progress between `from` and `to`.
inline int Along(int from, int to, size_t done, size_t steps) {
  return from + static_cast<int>(static_cast<size_t>(to - from) * done / steps);
}

/// Tells the caller of the progress and hears whether to stop. The stages that run on several threads ask from each,
/// and the caller hears from one at a time; once it said to stop, it hears nothing more, and the asking goes on only
/// in `checksAfterStop`.
class Stopper {
 public:
  Stopper(const StitchProgress& progress, size_t& checksAfterStop)
      : progress_(progress), checksAfterStop_(checksAfterStop) {}
  /// False once the caller asked to stop. The progress never goes back: a step that one thread ends after another
  /// thread told of a later one tells no less.
  bool Report(int percent) {
    const std::lock_guard lock(mutex_);
    if (stopped_) return AfterStop();
    reported_ = std::max(reported_, percent);
    if (progress_ && !progress_(reported_)) stopped_ = true;
    return !stopped_;
  }
  /// The same between the steps of a stage, which tell no progress of their own.
  bool Going() {
    const std::lock_guard lock(mutex_);
    if (stopped_) return AfterStop();
    if (progress_ && !progress_(reported_)) stopped_ = true;
    return !stopped_;
  }

 private:
  bool AfterStop() {
    ++checksAfterStop_;
    return false;
  }

  const StitchProgress& progress_;
  size_t& checksAfterStop_;
  std::mutex mutex_;
  int reported_ = 0;
  bool stopped_ = false;
};

}  // namespace skylarq::pixwerk
