#pragma once

#include <atomic>
#include <mutex>

#include "viewer/base/image.h"
#include "viewer/view/overlay.h"

namespace skylarq {

/// An overlay that shows the live frames as they come: a frame hook hands each over from the camera's thread, and
/// asks for one repaint at a time.
class LiveFrameOverlay : public Overlay {
 public:
  /// From any thread. True when no repaint is pending since the last paint, so that the caller asks for one.
  bool SetFrame(SharedImage frame) {
    {
      const std::lock_guard lock(mutex_);
      frame_ = std::move(frame);
    }
    return !repaintAsked_.exchange(true);
  }
  /// On the canvas's thread: paints the latest frame soon.
  void Refresh() { Repaint(); }

 protected:
  /// The latest frame, for a paint: the next frame asks for a repaint again.
  SharedImage TakeFrame() {
    repaintAsked_ = false;
    const std::lock_guard lock(mutex_);
    return frame_;
  }

 private:
  std::mutex mutex_;
  SharedImage frame_;
  std::atomic<bool> repaintAsked_ = false;
};

}  // namespace skylarq
