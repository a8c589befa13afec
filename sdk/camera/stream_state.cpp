#include "sdk/camera/stream_state.h"

#include "sdk/base/log.h"

namespace orvex {

void StreamState::stopThread() {
  LOG_DEBUG("stopThread");
  running = false;
  pipelineGate.Shutdown();
  grabGate.Shutdown();
  triggerBudget = 0;

  WakeGrabThread();
  intake.pool().frameEvent().Set();
  triggerSync.Cancel();
  back.Close();
}

void StreamState::Fail(int result) {
  LOG_DEBUG("GrabError", "%d", result);
  grabState = result;
  stopThread();
}

void StreamState::WakeGrabThread() {
  stopEvent.Set();
  resumeEvent.Set();
  intake.pool().freeEvent().Set();
}

void StreamState::AllowReads() {
  // In this order a concurrent stopThread is never undone: it clears the flag before it sets the event.
  stopEvent.Reset();
  if (!running) stopEvent.Set();
}

}  // namespace orvex
