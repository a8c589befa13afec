#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "viewer/base/image.h"

namespace skylarq::pixwerk {

/// A worker thread with a mailbox of one frame, under the live engines: a frame that comes while it is busy is
/// dropped, so that the camera never waits for it.
class FrameWorker {
 public:
  /// `work` runs on the worker's thread, one frame at a time.
  explicit FrameWorker(std::function<void(const ImageDib& frame)> work);
  /// Waits for the frame being worked on.
  ~FrameWorker();
  FrameWorker(const FrameWorker&) = delete;
  FrameWorker& operator=(const FrameWorker&) = delete;

  /// False when the frame was dropped: the worker is busy, or the frame is not 24-bit colour.
  bool Offer(SharedImage frame);
  /// Waits until the frames offered so far are done.
  void Settle();

 private:
  void Work();

  const std::function<void(const ImageDib&)> work_;
  std::mutex mutex_;
  std::condition_variable changed_;
  SharedImage mailbox_;
  bool busy_ = false;
  bool ending_ = false;
  std::thread thread_;
};

}  // namespace skylarq::pixwerk
