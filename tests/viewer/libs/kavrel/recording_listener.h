#pragma once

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

}  // namespace skylarq::kavrel
