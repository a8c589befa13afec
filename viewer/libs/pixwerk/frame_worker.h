#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "viewer/base/image.h"

namespace skylarq::pixwerk {

/// A worker thread with a short queue of frames, under the live engines: a frame that comes while the queue is full
/// is dropped, so that the camera never waits for it.
class FrameWorker {
 public:
  /// `work` runs on the worker's thread, one frame at a time. The worker holds at most `queue` frames, the one in work
  /// included: with one, a frame is taken only while it is idle.
  explicit FrameWorker(std::function<void(const ImageDib& frame)> work, int queue = 1);
  /// Waits for the frame being worked on; those still waiting are dropped.
  ~FrameWorker();
  FrameWorker(const FrameWorker&) = delete;
  FrameWorker& operator=(const FrameWorker&) = delete;

  /// False when the frame was dropped: the queue is full, or the frame is not 24-bit colour.
  bool Offer(SharedImage frame);
  /// Waits until the frames offered so far are done.
  void Settle();

 private:
  void Work();

  const std::function<void(const ImageDib&)> work_;
  std::mutex mutex_;
  std::condition_variable changed_;
  const size_t capacity_;
  std::deque<SharedImage> queue_;
  bool busy_ = false;
  bool ending_ = false;
  std::thread thread_;
};

}  // namespace skylarq::pixwerk
