#pragma once

#include <atomic>
#include <functional>
#include <opencv2/core.hpp>
#include <vector>

#include "viewer/base/image.h"
#include "viewer/libs/pixwerk/frame_worker.h"

/// Focus stacking of live video: every frame that comes while the engine is free is fused into the picture so far.
namespace skylarq::pixwerk {

enum class LiveFocusMethod {
  Sharpest = 0,  ///< each pixel from the frame where its detail was strongest so far
  Weighted = 1,  ///< each pixel the mean of the frames, weighted by their detail there
  Pyramid = 2,   ///< each level of detail from the frame where it was strongest so far
};

/// One worker with a mailbox of one frame: a frame that comes while it is busy is dropped, so the camera never waits.
/// Frames are 24-bit colour; one of another size starts the picture again. The result is handed to `fused` on the
/// worker's thread; a frame that cannot be fused, for want of memory or at an unexpected error, ends the stack, and
/// `failed` is told once why.
class LiveFocusStack {
 public:
  using Fused = std::function<void(SharedImage fused)>;
  using Failed = FrameWorker::Failed;

  LiveFocusStack(LiveFocusMethod method, Fused fused, Failed failed = {});
  LiveFocusStack(const LiveFocusStack&) = delete;
  LiveFocusStack& operator=(const LiveFocusStack&) = delete;

  /// False when the frame was dropped: the worker is busy, the frame is not 24-bit colour, or the stack has failed.
  bool Offer(SharedImage frame) { return !broken_ && worker_.Offer(std::move(frame)); }
  /// Waits until the frames offered so far are fused. For tests.
  void Settle() { worker_.Settle(); }

 private:
  void Take(const ImageDib& frame);
  void Fuse(const cv::Mat& frame);
  void Fail(FrameFailure failure);
  cv::Mat Picture() const;

  const LiveFocusMethod method_;
  const Fused fused_;
  const Failed failed_;
  std::atomic<bool> broken_ = false;

  // The worker's own: the picture so far.
  cv::Size size_;
  cv::Mat best_;     ///< the strongest detail so far, or the sum of the weights
  cv::Mat picture_;  ///< the chosen pixels, or the weighted sum
  std::vector<cv::Mat> levels_;
  std::vector<cv::Mat> strengths_;
  cv::Mat base_;
  int frames_ = 0;
  FrameWorker worker_;  ///< last, so that it ends before what it works on
};

}  // namespace skylarq::pixwerk
