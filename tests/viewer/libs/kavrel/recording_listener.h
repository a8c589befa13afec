#pragma once

#include <atomic>
#include <functional>
#include <mutex>

#include "tests/viewer/support/viewer_test.h"
#include "viewer/libs/kavrel/source.h"

namespace skylarq::kavrel {

/// Keeps what a source says.
class RecordingListener : public SourceListener {
 public:
  void OnFrame(Frame frame) override {
    const std::lock_guard lock(mutex_);
    frames_ << frame;
  }
  void OnStill(Frame) override {}
  void OnEvent(unsigned, int) override {}
  void OnFailure(HRESULT reason) override { failure = reason; }

  /// Waits for this many frames and takes all that there are.
  QList<Frame> Take(qsizetype count) {
    EXPECT_TRUE(WaitFor([&] {
      const std::lock_guard lock(mutex_);
      return frames_.size() >= count;
    }));
    const std::lock_guard lock(mutex_);
    return std::exchange(frames_, {});
  }

  std::atomic<HRESULT> failure = ORVEX_S_OK;

 private:
  std::mutex mutex_;
  QList<Frame> frames_;
};

/// Counts what a source says, and throws where it is told to, each time, as a frame hook or a copy short of memory
/// would.
class ThrowingListener : public SourceListener {
 public:
  enum class At { Frame, Still, Event };

  ThrowingListener(At at, std::function<void()> failure) : at_(at), failure_(std::move(failure)) {}

  void OnFrame(Frame /*frame*/) override { Heard(At::Frame, frames); }
  void OnStill(Frame /*still*/) override { Heard(At::Still, stills); }
  void OnEvent(unsigned /*code*/, int /*value*/) override { Heard(At::Event, events); }
  void OnFailure(HRESULT reason) override {
    failure = reason;
    framesBeforeFailure = frames.load();
    ++failures;
    if (throwsOnFailure) failure_();
  }

  /// Whether it throws when told of the failure too, as one short of memory may.
  bool throwsOnFailure = false;

  std::atomic<int> frames = 0;
  std::atomic<int> stills = 0;
  std::atomic<int> events = 0;
  std::atomic<int> failures = 0;
  std::atomic<HRESULT> failure = ORVEX_S_OK;
  std::atomic<int> framesBeforeFailure = 0;

 private:
  void Heard(At at, std::atomic<int>& count) {
    ++count;
    if (at == at_) failure_();
  }

  const At at_;
  const std::function<void()> failure_;
};

}  // namespace skylarq::kavrel
