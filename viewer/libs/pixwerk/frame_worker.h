#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "viewer/base/image.h"

namespace skylarq::pixwerk {

/// Why work on a frame failed.
enum class FrameFailure {
  Memory,      ///< memory ran short, or the image library failed, as it does for want of memory
  Unexpected,  ///< the work threw what it has no words for
};

/// What the exception being handled stands for. Only within a `catch`.
FrameFailure CurrentFrameFailure();

/// A worker thread with a short queue of frames, under the live engines: a frame that comes while the queue is full
/// is dropped, so that the camera never waits for it. Work that throws fails that frame alone: the worker tells why,
/// and goes on with the next.
class FrameWorker {
 public:
  /// Called on the worker's thread after the work on a frame threw.
  using Failed = std::function<void(FrameFailure failure)>;

  /// `work` runs on the worker's thread, one frame at a time. The worker holds at most `queue` frames, the one in work
  /// included: with one, a frame is taken only while it is idle.
  explicit FrameWorker(std::function<void(const ImageDib& frame)> work, Failed failed = {}, int queue = 1);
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
  const Failed failed_;
  std::mutex mutex_;
  std::condition_variable changed_;
  const size_t capacity_;
  std::deque<SharedImage> queue_;
  bool busy_ = false;
  bool ending_ = false;
  std::thread thread_;
};

}  // namespace skylarq::pixwerk
