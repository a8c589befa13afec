/*
 * Turns queued front buffers into images and hands them on, either on a thread of its own or on
 * the thread of a caller that renders. `Run` and `RenderForCaller` both go through `Step`, which
 * chooses between a request for stills and the next frame. A frame that passes the rate limit
 * reaches `Accept`, which pairs it with a record, has `Render` fill it and delivers it, or sends
 * it to `RenderToCaller`. Interrupting takes three calls in order: `RequestInterrupt`,
 * `WaitInterrupted`, `Resume`.
 */
#include "sdk/camera/pipeline_worker.h"

#include <chrono>
#include <cstring>
#include <utility>

#include "sdk/base/log.h"

namespace orvex {
namespace {

/// The verbose log gives the time of this many frames one by one, and then the mean of each as many.
constexpr uint32_t kTimedFrames = 100;

/// How long a caller that renders waits for a frame before it hears S_FALSE and may see to its own business.
constexpr auto kCallerWait = std::chrono::milliseconds(20);

}  // namespace

bool PipelineWorker::Allocate(uint32_t frontBuffers) {
  outputBits_ = BitsPerPixel(parts_.pipeline.State().rgbMode);

  // A pushed frame is done with before the next one is begun, so that one record serves them all.
  uint32_t records = 1;
  // A raw record keeps hold of its front buffer until the frame is done with, so in raw pull mode
  // there is one record for each front buffer.
  if (delivery_.IsPullMode()) records = parts_.cfg.raw ? frontBuffers : parts_.settings.backLength.load();
  // Raw frames stay in the front buffer and a provider brings its own memory, so in both cases the
  // records are opened with 0 bytes.
  const bool needsImages = !parts_.cfg.raw && !delivery_.HasProvider();
  const size_t bytes = needsImages ? RotatableImageBytes(parts_.device.GetBinSize(), outputBits_) : 0;
  return state_.back.Open(records, bytes) > 0 && preparer_.Allocate();
}

bool PipelineWorker::Start() {
  runs_ = 0;
  microsecondSum_ = 0;
  return thread_.Start("orvex pipeline", [this] { Run(); });
}

bool PipelineWorker::RequestInterrupt() {
  // The pipeline thread would wait for itself to park. Nothing has been changed at this point, so
  // a caller that gets false must call neither `WaitInterrupted` nor `Resume`.
  if (thread_.IsCurrent()) {
    LOG_DEBUG("interrupt_pipeline", "ignore, wrong thread");
    return false;
  }
  LOG_DEBUG("interrupt_pipeline", "<--, enter");
  // The gate is told first, so that a thread woken by the next lines finds the request instead of
  // going back to sleep. Those lines cover the places where it may be busy: waiting for a frame,
  // waiting for a free record, or inside the pipeline.
  state_.pipelineGate.Request();
  state_.intake.pool().frameEvent().Set();
  state_.back.Wake();
  parts_.pipeline.SetInterrupted(true);
  return true;
}

void PipelineWorker::WaitInterrupted() {
  state_.pipelineGate.WaitParked();
  LOG_DEBUG("interrupt_pipeline", "-->, enter");
}

void PipelineWorker::Resume() {
  LOG_DEBUG("interrupt_pipeline", "<--, leave");
  // Cleared before the gate opens, or the first frame after it could still be abandoned.
  parts_.pipeline.SetInterrupted(false);
  state_.pipelineGate.Release();
  LOG_DEBUG("interrupt_pipeline", "-->, leave");
}

void PipelineWorker::SetAuxCallback(Callback<OrvexAuxCallback> callback) {
  aux_.Update([&](Callback<OrvexAuxCallback>& current) { current = callback; });
}

void PipelineWorker::Run() {
  LOG_DEBUG("thread_pipeline", "%p, <--", static_cast<void*>(this));
  PriorityFollower priority;
  while (state_.pipelineGate.Pass()) {
    priority.Follow(state_.priority);
    // Waits only when a step found nothing to do, so a queue of several frames is worked off
    // without an event for each.
    if (!Step()) state_.intake.pool().frameEvent().Wait();
  }
  if (const int result = state_.grabState; result < 0) delivery_.ReportFailure(result);
  LOG_DEBUG("thread_pipeline", "%p, -->", static_cast<void*>(this));
}

bool PipelineWorker::Step() {
  FrontPool& pool = state_.intake.pool();
  // While paused, queued frames are thrown away and none is taken, but requests that need a switch
  // of the device are still served below.
  if (state_.paused) pool.Flush();
  FrontBuffer* front = state_.paused ? nullptr : pool.TakeQueued(state_.intake.Rule() == DropRule::OnOverflow);

  // Asked after the frame is taken, so that no frame that came after a request passes as video.
  const std::optional<StillRequest> request = stills_.Next();
  // The request stays queued until its stills are counted, so the next step finds whatever
  // `still_grab` leaves of it.
  if (request && !stills_.IsServedByStream(*request)) {
    if (front) pool.Return(*front);
    stills_.still_grab(*request);
    return true;
  }
  if (!front) return false;

  // The limit is for video: frames that were asked for one by one always pass.
  if (state_.intake.rate().Check(request || !parts_.device.IsVideoMode())) {
    Accept(*front, request);
  } else {
    SkipFrame(*front);
  }
  return true;
}

void PipelineWorker::Accept(FrontBuffer& front, const std::optional<StillRequest>& request) {
  FrontPool& pool = state_.intake.pool();
  // `caller_` is set only while `RenderForCaller` runs a step. A still goes the usual way to
  // delivery even then, and that call answers S_FALSE.
  if (caller_ && !request) {
    RenderToCaller(front, *caller_);
    return;
  }
  const bool rawRequest = request && request->raw;

  OutgoingFrame frame;
  if (!rawRequest) {
    // A still has a record of its own: the video records may all hold frames that nobody pulls while the caller waits
    // for the still.
    std::optional<BackRecord> record =
        request ? state_.back.TakeStillRecord(state_.back.RecordBytes())
                : state_.back.TakeFree(state_.intake.Rule() == DropRule::OnOverflow, state_.pipelineGate);
    // The wait for a record can end without one, for an interruption or a newly added request. The
    // frame goes back to the queue, and the next step looks at the requests again.
    if (!record) {
      pool.Requeue(front);
      return;
    }
    frame.record = std::move(*record);
  }
  // Counted only once a record is held, so that a requeued frame does not count twice against the
  // rate limit.
  state_.intake.rate().OnPass();

  frame.kind = request ? FrameKind::Still : FrameKind::Video;
  frame.requestContext = request ? request->context : 0;
  frame.record.raw = rawRequest || parts_.cfg.raw;
  const bool rendered = Render(front, frame, rawRequest);

  // A raw frame travels in its front buffer, which therefore must not return to the pool here. It
  // is attached before the check below, so that `Recycle` gets it along with the record.
  if (frame.record.raw) {
    frame.record.front = &front;
  } else {
    pool.Return(front);
  }

  // An interruption may have left the image half done.
  if (!rendered || !state_.pipelineGate.IsRunning()) {
    state_.back.Recycle(std::move(frame.record));
    return;
  }
  // Reached only by a good frame. After a failure the request keeps its count, and a later frame
  // serves it: a request for 3 stills ends after 3 rendered frames, not 3 attempts.
  if (request) stills_.CountOne();
  delivery_.Deliver(std::move(frame));
}

HRESULT PipelineWorker::RenderForCaller(void* image, size_t bytes, int bits, FrameInfoExt* info) {
  if (!callerDriven_ || (image && !info)) return E_UNEXPECTED;
  // The visit begins before `running` is read, so that `DrainCallers` waits for a call that has
  // already seen the stream running.
  const InflightCounter::Visit visit(callers_);
  if (state_.grabState < 0) return E_FAIL;
  if (visit && state_.running) {
    // The result starts as S_FALSE, which is what remains when the step serves a still or drops
    // its frame.
    CallerTarget target{image, bytes, bits, info, S_FALSE};
    // One caller steps at a time. `caller_` points to a local of this call and is cleared before
    // the lock is released; the wait below is outside the lock.
    const std::lock_guard lock(callerMutex_);
    caller_ = &target;
    const bool stepped = Step();
    caller_ = nullptr;
    if (stepped) return target.result;
  }
  state_.intake.pool().frameEvent().WaitFor(kCallerWait);
  return S_FALSE;
}

void PipelineWorker::RenderToCaller(FrontBuffer& front, CallerTarget& target) {
  FrontPool& pool = state_.intake.pool();
  if (!target.image) {
    pool.Return(front);
    return;
  }
  // Prepared before the sizes are compared, because a crop changes the size: a raw 640 x 480
  // region at 2 bytes a pixel needs 614400 bytes, whatever the full frame takes.
  const std::optional<PreparedFrame> prepared = preparer_.Prepare(front);
  if (!prepared) {
    pool.Return(front);
    return;
  }
  state_.intake.rate().OnPass();
  const bool raw = parts_.cfg.raw;
  const size_t needed =
      raw ? prepared->size.Area() * static_cast<size_t>(BytesPerPixel(front.format))
          : static_cast<size_t>(PaddedRowBytes(prepared->size.width, outputBits_)) * prepared->size.height;
  // The memory is the caller's, sized for what it announced: a frame that changed since is refused, never written.
  if (needed > target.bytes || (!raw && outputBits_ != target.bits)) {
    LOG_ERROR("pull_ax", "bad buffer size, %zu", target.bytes);
    target.result = E_FAIL;
    pool.Return(front);
    return;
  }
  bool rendered = true;
  if (raw) {
    std::memcpy(target.image, front.data, needed);
    parts_.pipeline.PadRawSamples(target.image, front.format, prepared->size);
  } else {
    ShowToAuxCallback(front, *prepared);
    rendered = DoPipeLine(front, *prepared, target.image, nullptr, false);
  }
  if (rendered) {
    *target.info = front.info;
    target.info->width = static_cast<uint32_t>(prepared->size.width);
    target.info->height = static_cast<uint32_t>(prepared->size.height);
    // A transposed 1920 x 1080 frame is reported as 1080 x 1920.
    if (parts_.IsTransposed(raw)) std::swap(target.info->width, target.info->height);
    target.result = S_OK;
  }
  pool.Return(front);
  if (rendered) state_.notifier.EvtCallback(ORVEX_EVENT_IMAGE);
}

void PipelineWorker::SkipFrame(FrontBuffer& front) {
  // The auxiliary callback also sees frames that the rate limit holds back. They are prepared only
  // when there is a callback to show them to.
  if (aux_.Get()) {
    if (const std::optional<PreparedFrame> prepared = preparer_.Prepare(front)) ShowToAuxCallback(front, *prepared);
  }
  state_.intake.pool().Return(front);
}

bool PipelineWorker::Render(FrontBuffer& front, OutgoingFrame& frame, bool rawRequest) {
  BackRecord& record = frame.record;
  // A raw request bypasses the provider. Otherwise a processed frame needs the provider's image,
  // while a raw one can do without its memory, since `copyRaw` skips a null pointer.
  if (delivery_.HasProvider() && !rawRequest) {
    frame.caller = delivery_.AskProvider(FrameKind::Video, front.format);
    if (!record.raw && !frame.caller.image) return false;
  }
  const std::optional<PreparedFrame> prepared = preparer_.Prepare(front);
  if (!prepared) return false;

  record.info = front.info;
  record.format = front.format;
  frame.size = prepared->size;
  frame.bitsPerPixel = outputBits_;
  // The crop's origin matters for a colour mosaic: a region that starts at an odd offset begins on
  // another colour.
  const Rect origin = prepared->region.value_or(Rect{});
  frame.fourCc = parts_.RawFourCC(front.format, origin.left, origin.top);

  const bool still = frame.kind == FrameKind::Still;
  const auto copyRaw = [&] {
    if (!frame.caller.raw) return;
    std::memcpy(frame.caller.raw, front.data, frame.size.Area() * static_cast<size_t>(BytesPerPixel(front.format)));
    parts_.pipeline.PadRawSamples(frame.caller.raw, front.format, frame.size);
  };

  if (record.raw) {
    // The negative raw mode delivers samples that have been through the corrections.
    if (!rawRequest && parts_.cfg.rawNegative) DoPipeLine(front, *prepared, nullptr, nullptr, still);
    // The copy is made before the front buffer is padded, so that each of the two is padded
    // exactly once.
    copyRaw();
    parts_.pipeline.PadRawSamples(front.data, front.format, frame.size);
    return true;
  }
  ShowToAuxCallback(front, *prepared);
  // Copied before the pipeline runs, because the pipeline may correct the samples in place.
  copyRaw();
  void* image = frame.caller.image ? frame.caller.image : record.buffer.data();
  return DoPipeLine(front, *prepared, image, frame.caller.wide, still);
}

bool PipelineWorker::DoPipeLine(const FrontBuffer& front, const PreparedFrame& prepared, void* image, void* wide,
                                bool still) {
  const bool timed = HasPrivateFlag(PrivateFlag::kLevelVerbose);
  const uint64_t startUs = timed ? parts_.clock.NowUs() : 0;
  const bool processed = parts_.pipeline.ProcessVideo({
      .raw = front.data,
      .out = image,
      .wide = wide,
      .roi = prepared.region,
      .bin = front.binFactor,
      .still = still,
      .infoFlags = front.info.flag,
      .trailerLength = front.trailerLength,
  });
  ++runs_;
  if (timed) LogPipelineTime(static_cast<uint32_t>(parts_.clock.NowUs() - startUs));
  return processed;
}

// Runs 1 to 100 are logged singly. Runs 101 to 200 only add to the sum, and run 200 logs it
// divided by 100 and clears it for the next hundred.
void PipelineWorker::LogPipelineTime(uint32_t microseconds) {
  if (runs_ <= kTimedFrames) {
    LOG_VERBOSE("DoPipeLine", "cnt = %u, us = %u", runs_, microseconds);
    return;
  }
  microsecondSum_ += microseconds;
  if (runs_ % kTimedFrames != 0) return;
  LOG_VERBOSE("DoPipeLine", "cnt = %u, us = %u", runs_, microsecondSum_ / kTimedFrames);
  microsecondSum_ = 0;
}

void PipelineWorker::ShowToAuxCallback(const FrontBuffer& front, const PreparedFrame& prepared) const {
  // Without a crop the callback gets a null rectangle. Otherwise the pointer is to a local and
  // holds only during the call.
  const OrvexRect shown = ToApi(prepared.region.value_or(Rect{}));
  aux_.Get()(front.data, prepared.region ? &shown : nullptr, CodeOf(front.format));
}

}  // namespace orvex
