#pragma once

#include <atomic>
#include <cstdint>

#include "sdk/camera/stream_state.h"

namespace orvex {

/// Where an application wants its frames pushed. The first of the four callbacks that is set gets them.
struct DataTarget {
  OrvexDataCallbackExt extended = nullptr;
  OrvexDataCallbackV4 v4 = nullptr;
  OrvexDataCallbackV2 v2 = nullptr;
  OrvexDataCallback v1 = nullptr;
  OrvexBufferCallback provider = nullptr;
  void* context = nullptr;

  explicit operator bool() const { return extended || v4 || v2 || v1; }
};

/// The application's own memory for one frame; any of it may be missing.
struct CallerBuffers {
  void* image = nullptr;
  void* raw = nullptr;
  void* wide = nullptr;
};

/// A finished frame: a video frame, a still taken from the stream, or one taken at the still resolution.
struct OutgoingFrame {
  BackRecord record;     ///< Its description, and what memory of the camera's it occupies.
  CallerBuffers caller;  ///< What memory of the application's it was written to.
  FrameKind kind = FrameKind::Video;
  Size size;             ///< Before rotation.
  int bitsPerPixel = 0;  ///< Of a processed image.
  uint32_t fourCc = 0;   ///< Of the raw frame.
  uint64_t requestContext = 0;
};

/// Hands finished frames to the application in the style that it chose at the start. Used by the pipeline thread.
class Delivery {
 public:
  Delivery(const CameraParts& parts, StreamState& state) : parts_(parts), state_(state) {}

  /// Only while the stream's threads do not run. Without a data callback, frames wait to be pulled if `hasEvents`.
  void Configure(const DataTarget& target, bool hasEvents);
  bool IsPushMode() const { return static_cast<bool>(target_); }
  bool IsPullMode() const { return pullMode_; }

  /// Whether the application supplies the memory that frames are processed into.
  bool HasProvider() const { return IsPushMode() && target_.provider; }
  CallerBuffers AskProvider(FrameKind kind, PixelFormat format) const;

  /// Calls the data callback and recycles the record, or queues the record and raises the event.
  void Deliver(OutgoingFrame frame);

  /// Tells the application that the stream has ended on `result`, a frame read's negative `kGrab...` answer.
  void ReportFailure(int result);

  uint32_t callbacks() const { return callbacks_; }
  void ResetCounter() { callbacks_ = 0; }

 private:
  void DoCallback(const OutgoingFrame& frame);
  void Enqueue(OutgoingFrame frame);

  const CameraParts parts_;
  StreamState& state_;
  DataTarget target_;
  std::atomic<bool> pullMode_ = false;
  uint32_t callbacks_ = 0;
};

}  // namespace orvex
