#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "viewer/measure/model/lua_bridge.h"

namespace skylarq {

/// A clock for the scripts' time limit that moves only as it is read: each read after the first `stillReads` moves it
/// on by `step` before it answers. A run that never ends is then ended after a known number of reads, however busy the
/// machine; on one that stands still, a run is never out of time. Every run reads it as it begins, so its reads show
/// whether a script ran.
class StepClock final : public ScriptClock {
 public:
  explicit StepClock(std::chrono::nanoseconds step, int stillReads = 0) : step_(step), stillReads_(stillReads) {}

  [[nodiscard]] std::chrono::steady_clock::time_point Now() const override {
    // A run that reads a clock gone this far was not ended by its limit: the test stops here rather than run on for
    // ever.
    constexpr std::chrono::nanoseconds kFarPastAnyLimit = 1000 * kScriptTimeLimit;
    if (now_.time_since_epoch() > kFarPastAnyLimit) {
      std::fprintf(stderr, "a script ran far past its time limit\n");
      std::abort();
    }
    if (++reads_ > stillReads_) now_ += step_;
    return now_;
  }

  [[nodiscard]] int Reads() const { return reads_; }

 private:
  std::chrono::nanoseconds step_;
  int stillReads_;
  mutable int reads_ = 0;
  mutable std::chrono::steady_clock::time_point now_;
};

}  // namespace skylarq
