#include "sdk/camera/grab_worker.h"

#include <algorithm>

#include "sdk/base/log.h"
#include "sdk/base/options.h"

namespace orvex {
namespace {

/// The automatic no-frame time-out is this much more than twice the exposure time.
constexpr uint32_t kNoFrameMarginMs = 2000;

/// Logs, for each row, the first sample that has more bits than its format allows.
void AssertRaw(const FrontBuffer& frame, Size size) {
  if (!IsDeepRaw(frame.format) || IsPacked(frame.format) || frame.format == PixelFormat::Raw16) return;

  const auto limit = static_cast<uint16_t>(1U << BitDepth(frame.format));
  const auto* row = reinterpret_cast<const uint16_t*>(frame.data);
  for (int32_t y = 0; y < size.height; ++y, row += size.width) {
    const uint16_t* bad = std::find_if(row, row + size.width, [limit](uint16_t sample) { return sample >= limit; });
    if (bad != row + size.width) LOG_DEBUG("AssertRaw", "%hu >= %hu", *bad, limit);
  }
}

}  // namespace

bool GrabWorker::Start() {
  ResetNoFrameTimer();
  return thread_.Start("orvex grab", [this] { Run(); });
}

bool GrabWorker::Interrupt() {
  if (!parts_.model.IsUsb()) return parts_.device.interrupt_grab(true);
  if (thread_.IsCurrent()) {
    LOG_DEBUG("interrupt_grab", "ignore, wrong thread");
    return false;
  }

  LOG_DEBUG("interrupt_grab", "<--, enter");
  state_.grabGate.Request();
  state_.WakeGrabThread();
  const bool parked = state_.grabGate.WaitParked();
  state_.AllowReads();
  LOG_DEBUG("interrupt_grab", "-->, enter");
  return parked;
}

void GrabWorker::Resume() {
  if (!parts_.model.IsUsb()) {
    parts_.device.interrupt_grab(false);
    return;
  }
  LOG_DEBUG("interrupt_grab", "<--, leave");
  state_.grabGate.Release();
  LOG_DEBUG("interrupt_grab", "-->, leave");
}

void GrabWorker::ResetCounters() {
  grabbed_ = 0;
  retries_ = 0;
  errors_ = 0;
  lost_ = 0;
  lastSequence_ = -1;
}

FrameStats GrabWorker::GetFrameStats() const {
  FrameStats stats{};
  if (parts_.model.IsUsb()) {
    const UsbCounters usb = parts_.device.GetUsbCounters().value_or(UsbCounters{});
    stats.grabbed = grabbed_;
    stats.retries = retries_;
    stats.errors = errors_;
    stats.lost = lost_;
    stats.transfer[0] = usb.directRetries;
    stats.transfer[1] = usb.badPackets;
  } else {
    parts_.device.bQueryName("stat", &stats, sizeof stats);
  }
  return stats;
}

void GrabWorker::Run() {
  LOG_DEBUG("thread_grab", "%p, <--", static_cast<void*>(this));
  PriorityFollower priority;
  parts_.device.ResetPipe();

  while (state_.grabGate.Pass()) {
    priority.Follow(state_.priority);
    const bool simulated = parts_.SimulatesTrigger();
    if (state_.paused || (simulated && !TakeTriggerUnit())) {
      state_.resumeEvent.Wait();
      continue;
    }

    FrontBuffer* frame = state_.intake.Take(nullptr, "thread_grab");
    const int result = frame ? PriPreviewFrame(*frame) : kGrabNothing;
    if (simulated && result == kGrabNothing) ++state_.triggerBudget;

    if (frame) {
      state_.intake.Queue(*frame, result > 0);
    } else {
      state_.intake.pool().freeEvent().Wait();
    }
    if (result < 0) state_.Fail(result);
  }
  LOG_DEBUG("thread_grab", "%p, -->", static_cast<void*>(this));
}

bool GrabWorker::TakeTriggerUnit() {
  int32_t budget = state_.triggerBudget;
  while (budget > 0 && !state_.triggerBudget.compare_exchange_weak(budget, budget - 1)) {
  }
  return budget > 0;
}

int GrabWorker::PriPreviewFrame(FrontBuffer& frame) {
  LOG_DEBUG("PriPreviewFrame", "<--");
  const int result = parts_.pipeline.GrabFrame(frame, parts_.device.GetBinSize(), state_.stopEvent);

  if (result > 0) {
    if (result == kGrabFrame) parts_.pipeline.DoAutoExposure(frame);
    quietSinceMs_ = parts_.clock.NowMs();
    CountFrame(frame, result);
    return result;
  }

  if (result == kGrabNoPacket) {
    state_.notifier.EvtCallback(ORVEX_EVENT_NO_PACKET_TIMEOUT);
  } else if (result == kGrabNothing) {
    CheckNoFrameTimeout(parts_.clock.NowMs());
  } else {
    const uint32_t errors = ++errors_;
    LOG_ERROR("PriPreviewFrame", "-->, %d, grab err = %u", result, errors);
    return result;
  }
  const uint32_t retries = ++retries_;
  LOG_DEBUG("PriPreviewFrame", "-->, %d, grab retry = %u", result, retries);
  return kGrabNothing;
}

void GrabWorker::CountFrame(const FrontBuffer& frame, int result) {
  if (Options().assertRaw) {
    AssertRaw(frame, frame.frameRectActive ? frame.frameRect.Extent() : parts_.device.GetBinSize());
  }
  if (frame.info.flag & ORVEX_FRAMEINFO_SEQ) {
    const int64_t gap = frame.info.seq - lastSequence_ - 1;
    if (lastSequence_ >= 0 && gap > 0) lost_ = static_cast<uint32_t>(gap);
    lastSequence_ = frame.info.seq;
  }
  const uint32_t grabbed = ++grabbed_;
  LOG_VERBOSE("PriPreviewFrame", "-->, %d, grab ok = %u", result, grabbed);
}

void GrabWorker::CheckNoFrameTimeout(uint64_t nowMs) {
  uint64_t since = 0;
  if (quietSinceMs_.compare_exchange_strong(since, nowMs)) return;

  uint32_t timeout = parts_.settings.noFrameTimeout;
  if (timeout == 0 || state_.paused || !parts_.device.IsVideoMode()) return;
  if (timeout == CameraSettings::kAutomaticTimeout) {
    const std::optional<EngineSettings> engine = parts_.pipeline.Settings();
    timeout = (engine ? engine->expoTime / 500 : 0) + kNoFrameMarginMs;
  }
  if (nowMs - since <= timeout) return;

  LOG_ERROR("PriPreviewFrame", "no frame timeout, timeout = %u", timeout);
  state_.notifier.EvtCallback(ORVEX_EVENT_NO_FRAME_TIMEOUT);
}

}  // namespace orvex
