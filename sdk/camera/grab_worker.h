#pragma once

#include <atomic>
#include <cstdint>

#include "sdk/camera/stream_state.h"

namespace orvex {

/// The grab thread of a USB camera: it reads frames into front buffers and runs automatic exposure on them. Other
/// transports have a thread of their own, which this class only holds up.
class GrabWorker {
 public:
  GrabWorker(const CameraParts& parts, StreamState& state) : parts_(parts), state_(state) {}

  /// False when the system has no thread to give.
  bool Start();
  void Join() { thread_.Join(); }
  const Thread& thread() const { return thread_; }

  /// Keeps the reading thread out of the device until `Resume`. False, with nothing to resume, when that is not
  /// possible: on the grab thread itself, or once the stream has ended.
  bool Interrupt();
  void Resume();

  void ResetCounters();
  /// The time without frames starts anew, after a gap that is nobody's fault.
  void ResetNoFrameTimer() { quietSinceMs_ = 0; }
  FrameStats GetFrameStats() const;

 private:
  void Run();
  /// False when the thread must wait for a simulated trigger.
  bool TakeTriggerUnit();
  int PriPreviewFrame(FrontBuffer& frame);
  void CountFrame(const FrontBuffer& frame, int result);
  void CheckNoFrameTimeout(uint64_t nowMs);

  const CameraParts parts_;
  StreamState& state_;
  std::atomic<uint32_t> grabbed_ = 0;
  std::atomic<uint32_t> retries_ = 0;
  std::atomic<uint32_t> errors_ = 0;
  std::atomic<uint32_t> lost_ = 0;
  int64_t lastSequence_ = -1;
  std::atomic<uint64_t> quietSinceMs_ = 0;  ///< The last frame, or the first empty read; 0 before either.
  Thread thread_;
};

}  // namespace orvex
