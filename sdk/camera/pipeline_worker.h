#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>

#include "sdk/camera/frame_preparer.h"
#include "sdk/camera/still_taker.h"
#include "sdk/device/inflight_counter.h"

namespace orvex {

/// The pipeline thread: it takes queued front buffers, turns them into images and has them delivered, and serves the
/// requests for stills in between.
class PipelineWorker {
 public:
  PipelineWorker(const CameraParts& parts, StreamState& state, Delivery& delivery, StillTaker& stills)
      : parts_(parts), state_(state), delivery_(delivery), stills_(stills), preparer_(parts) {}

  /// Gets the memory that frames are processed into, for a stream with `frontBuffers` front buffers. False when
  /// memory is short.
  bool Allocate(uint32_t frontBuffers);
  void Free() { preparer_.Free(); }

  /// False when the system has no thread to give.
  bool Start();
  void Join() { thread_.Join(); }
  const Thread& thread() const { return thread_; }

  /// Asks the thread to abandon its frame and come to its gate. False, with nothing to resume, on the thread itself.
  bool RequestInterrupt();
  void WaitInterrupted();
  void Resume();

  void SetAuxCallback(Callback<OrvexAuxCallback> callback);

  /// Frames that went through the pipeline since the thread was started. Valid once it has ended.
  uint32_t runs() const { return runs_; }

  /// With a caller that renders, no thread is started: each step runs on the caller's thread in
  /// `RenderForCaller`, and its video frame goes to the caller's memory. Set only while the stream is stopped.
  void SetCallerDriven(bool on) { callerDriven_ = on; }
  bool IsCallerDriven() const { return callerDriven_; }
  void OpenCallers() { callers_.Reopen(); }
  /// Returns once no caller renders any more; the stream has been told to stop.
  void DrainCallers() { callers_.Drain(); }
  /// S_OK with a frame in `image`; S_FALSE when no frame came within a short wait or the step served a still; E_FAIL
  /// when the stream has failed or the frame does not fit. Without `image` the step only serves stills, and drops the
  /// video frame it takes.
  HRESULT RenderForCaller(void* image, size_t bytes, int bits, FrameInfoExt* info);

 private:
  /// Where the step of a caller puts its video frame, and how it went.
  struct CallerTarget {
    void* image;
    size_t bytes;
    int bits;
    FrameInfoExt* info;
    HRESULT result;
  };
  void RenderToCaller(FrontBuffer& front, CallerTarget& target);

  void Run();
  /// False when there was nothing to do.
  bool Step();
  /// Takes over `front`. `request` is the one that the frame serves as a still, if any.
  void Accept(FrontBuffer& front, const std::optional<StillRequest>& request);
  void SkipFrame(FrontBuffer& front);
  /// Fills the frame's memory. False when it cannot be delivered.
  bool Render(FrontBuffer& front, OutgoingFrame& frame, bool rawRequest);
  bool DoPipeLine(const FrontBuffer& front, const PreparedFrame& prepared, void* image, void* wide, bool still);
  void LogPipelineTime(uint32_t microseconds);
  void ShowToAuxCallback(const FrontBuffer& front, const PreparedFrame& prepared) const;

  const CameraParts parts_;
  StreamState& state_;
  Delivery& delivery_;
  StillTaker& stills_;
  FramePreparer preparer_;
  Guarded<Callback<OrvexAuxCallback>> aux_;
  int outputBits_ = 0;
  uint32_t runs_ = 0;
  uint32_t microsecondSum_ = 0;
  std::atomic<bool> callerDriven_ = false;
  InflightCounter callers_;
  std::mutex callerMutex_;
  CallerTarget* caller_ = nullptr;  ///< Under `callerMutex_`.
  Thread thread_;
};

}  // namespace orvex
