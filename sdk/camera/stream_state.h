#pragma once

#include <atomic>
#include <cstdint>

#include "sdk/camera/back_queues.h"
#include "sdk/camera/frame_intake.h"
#include "sdk/camera/notifier.h"
#include "sdk/camera/trigger_sync.h"
#include "sdk/device/interrupt_gate.h"
#include "sdk/platform/event.h"
#include "sdk/platform/thread.h"

namespace orvex {

/// What the threads of one stream share: the queues between them, and the means to hold them up or end them.
struct StreamState {
  StreamState(FrameIntake& frameIntake, Notifier& eventNotifier)
      : intake(frameIntake), notifier(eventNotifier), back(frameIntake.pool()) {}

  /// Asks every worker to end and makes every wait return, without waiting itself.
  void stopThread();

  /// Ends the stream on a negative `kGrab` result. The pipeline thread tells the application.
  void Fail(int result);

  /// Aborts whatever read is in progress and wakes the grab thread, so that it comes to its gate.
  void WakeGrabThread();
  /// Lets reads block again, unless the stream has ended in the meantime.
  void AllowReads();

  FrameIntake& intake;
  Notifier& notifier;
  BackQueues back;
  TriggerSyncWaiter triggerSync;
  InterruptGate grabGate;
  InterruptGate pipelineGate;

  Event stopEvent{Event::Mode::ManualReset};  ///< Passed to every device read, which returns when it is set.
  Event resumeEvent;                          ///< Wakes a grab thread that is paused or waits for a trigger.

  std::atomic<bool> running = false;
  std::atomic<bool> paused = false;
  std::atomic<int> grabState = kGrabFrame;  ///< Negative once the stream has failed.
  std::atomic<int32_t> triggerBudget = 0;   ///< Frames that a simulated trigger still lets through.
  std::atomic<ThreadPriority> priority = ThreadPriority::Normal;
};

/// Keeps the calling worker at its stream's priority, which may change while it runs.
class PriorityFollower {
 public:
  void Follow(ThreadPriority wanted) {
    if (wanted != applied_) SetCurrentThreadPriority(wanted);
    applied_ = wanted;
  }

 private:
  ThreadPriority applied_ = ThreadPriority::Normal;
};

}  // namespace orvex
