// What can be asked of a running stream: pausing, flushing, triggers and stills.
#include <limits>

#include "sdk/base/log.h"
#include "sdk/base/options.h"
#include "sdk/camera/stream.h"

namespace orvex {
namespace {

constexpr uint32_t kFlushEverything = ORVEX_FLUSH_DEVICE | ORVEX_FLUSH_QUEUES;

}  // namespace

// Pause and Flush may be called from a callback while another thread waits for that callback to return, so neither
// waits for the control mutex.

HRESULT Stream::Pause(bool pause) {
  if (!started_) {
    LOG_DEBUG("Pause", "unexpected, %d", pause);
    return E_UNEXPECTED;
  }
  if (pause == state_.paused) {
    LOG_DEBUG("Pause", "sfalse, %d", pause);
    return S_FALSE;
  }
  LOG_DEBUG("Pause", "%d", pause);
  const std::unique_lock lock(controlMutex_, std::try_to_lock);
  if (!lock) return E_BUSY;
  if (!started_) return E_UNEXPECTED;

  const bool interrupted = pause && grabWorker_.Interrupt();
  state_.paused = pause;
  grabWorker_.ResetNoFrameTimer();
  parts_.device.bPause(pause);
  if (interrupted) grabWorker_.Resume();
  state_.resumeEvent.Set();
  return S_OK;
}

HRESULT Stream::Flush(uint32_t flags) {
  if (!started_) return 0;
  LOG_VERBOSE("flush", "%d", static_cast<int>(flags));
  if (!delivery_.IsPullMode()) return 0;

  const std::unique_lock lock(controlMutex_, std::try_to_lock);
  if (!lock) return E_BUSY;
  if (!workersStarted_) return 0;

  // The pipeline thread may be waiting for a still, which the grab interruption cuts short. It may also be waiting
  // for the grab thread, which therefore never waits for it.
  const bool pipelineHeld =
      !pipelineWorker_.IsCallerDriven() && !grabWorker_.thread().IsCurrent() && pipelineWorker_.RequestInterrupt();
  const bool grabHeld = grabWorker_.Interrupt();
  if (pipelineHeld) {
    state_.stopEvent.Set();
    pipelineWorker_.WaitInterrupted();
    state_.AllowReads();
  }

  const uint32_t dropped = DropWaitingFrames(flags);
  if (pipelineHeld) pipelineWorker_.Resume();
  if (grabHeld) grabWorker_.Resume();
  return static_cast<HRESULT>(dropped);
}

uint32_t Stream::DropWaitingFrames(uint32_t flags) {
  const bool queues = flags & ORVEX_FLUSH_QUEUES;
  const uint32_t front = queues ? state_.intake.pool().Flush() : 0;
  if ((flags & ORVEX_FLUSH_DEVICE) && parts_.model.Has(ModelFlag::Ddr)) {
    LOG_DEBUG("flush", "ddrflush");
    parts_.device.bFlush();
  }
  const uint32_t back = queues ? state_.back.FlushVideo() : 0;
  LOG_DEBUG("flush", "front = %u, back = %u", front, back);
  return front + back;
}

bool Stream::AcceptsSoftwareTrigger(const char* logName) const {
  const Cam& device = parts_.device;
  const bool viaExternal = device.GetTriggerMix() || device.GetTriggerSource() == kSoftwareTriggerSource;
  const TriggerMode mode = device.GetTriggerMode();
  if (mode == TriggerMode::Software || (mode == TriggerMode::External && viaExternal)) return true;
  LOG_ERROR(logName, "must software trigger");
  return false;
}

HRESULT Stream::Trigger(uint16_t count) {
  LOG_VERBOSE("trigger", "%hu", count);
  if (parts_.model.Has(ModelFlag::TriggerSingle) && count > 1) {
    LOG_DEBUG("trigger", "single trigger, num = %hu", count);
    return E_INVALIDARG;
  }
  if (!started_) {
    LOG_ERROR("trigger", "unexpected");
    return E_UNEXPECTED;
  }
  if (!AcceptsSoftwareTrigger("trigger")) return E_UNEXPECTED;

  HRESULT result = S_OK;
  if (parts_.SimulatesTrigger()) {
    Flush(kFlushEverything);
    state_.triggerBudget = count == kTriggerContinuous ? std::numeric_limits<int32_t>::max() - 1 : count;
    state_.resumeEvent.Set();
  } else {
    result = parts_.device.bTrigger(count);
  }

  if (FAILED(result)) {
    LOG_DEBUG("trigger", "failed, hr = 0x%08x", result);
  } else if (count == kTriggerCancel) {
    state_.triggerSync.Cancel();
  }
  return result;
}

HRESULT Stream::TriggerSync(uint32_t waitMs, const PullTarget& target) {
  LOG_VERBOSE("trigger_sync", "waitms = %u, bits = %d, rowpitch = %d", waitMs, target.bits, target.rowPitch);
  if (!target.image) return E_POINTER;
  if (!state_.running) {
    LOG_ERROR("trigger_sync", "unexpected");
    return E_UNEXPECTED;
  }
  if (!delivery_.IsPullMode()) {
    LOG_ERROR("trigger_sync", "must pull mode");
    return E_UNEXPECTED;
  }
  if (!AcceptsSoftwareTrigger("trigger_sync")) return E_UNEXPECTED;
  if (Options().flushTriggerSync) Flush(ORVEX_FLUSH_QUEUES);

  TriggerSyncWaiter::Claim claim(state_.triggerSync);
  // A stop just before the claim was made has not cancelled it.
  if (!state_.running) return E_CANCELLED;
  RETURN_IF_FAILED(Trigger(1));
  if (!claim.Wait(waitMs != 0 ? waitMs : DefaultTriggerWaitMs())) return E_CANCELLED;

  const HRESULT result = puller_.Pull(FrameKind::Video, 0, target);
  if (FAILED(result)) LOG_ERROR("trigger_sync", "failed, hr = 0x%08x", result);
  return result == E_PENDING ? RPC_E_TIMEOUT : result;
}

uint32_t Stream::DefaultTriggerWaitMs() const {
  const std::optional<EngineSettings> engine = parts_.pipeline.Settings();
  const uint64_t exposure = engine ? engine->expoTime : 0;
  const auto [percent, addend, unused] = parts_.model.triggerTimeout;
  const uint64_t scaled = (exposure * percent + 50) / 100;
  return (scaled > UINT32_MAX ? 0 : static_cast<uint32_t>(scaled)) + addend;
}

HRESULT Stream::Snap(uint32_t resolution, uint32_t count, bool raw, uint64_t context) {
  if (count == 0) return E_INVALIDARG;
  if (!started_) return E_UNEXPECTED;
  if (!parts_.device.IsVideoMode()) {
    LOG_ERROR("snap", "cannot snap in trigger mode");
    return E_UNEXPECTED;
  }

  const uint32_t video = VideoResolution();
  const uint32_t stillCount = parts_.model.stillCount;
  if (resolution == ORVEX_SNAP_STILL_SIZE) resolution = stillCount != 0 ? parts_.settings.stillIndex.load() : video;
  if (resolution == ORVEX_SNAP_VIDEO_SIZE) resolution = video;
  if (resolution != video && resolution >= stillCount) return stillCount == 0 ? E_NOTIMPL : E_INVALIDARG;

  stills_.Add({.context = context, .count = count, .resolution = static_cast<uint8_t>(resolution), .raw = raw});
  return S_OK;
}

}  // namespace orvex
