// The life of a stream. What can be asked of a running one is in stream_requests.cpp.
#include "sdk/camera/stream.h"

#include <bit>
#include <utility>

#include "sdk/base/cpu_policy.h"
#include "sdk/base/log.h"
#include "sdk/camera/stored_settings.h"

namespace orvex {
namespace {

/// The value of the depth option that keeps only the newest frame in the device, whatever else is set.
constexpr int32_t kDdrAlwaysRealtime = 1;

/// What a network transport answers when asked for "stat".
struct NetworkStats {
  unsigned long long received;
  unsigned long long forwardLost;
  unsigned long long backwardLost;
  uint32_t total;
  uint32_t discarded;
  uint32_t acknowledged;
  uint32_t reserved[7];
};
static_assert(sizeof(NetworkStats) == sizeof(FrameStats));

template <typename Join>
void JoinLogged(const char* name, const Thread& thread, Join join) {
  if (!thread.IsStarted()) return;
  LOG_VERBOSE("stopStep", "begin to join %s thread", name);
  join();
  LOG_VERBOSE("stopStep", "finish to join %s thread", name);
}

}  // namespace

Stream::Stream(const CameraParts& parts, FrameIntake& intake, DeviceSession& session, Notifier& notifier)
    : parts_(parts),
      session_(session),
      state_(intake, notifier),
      delivery_(parts, state_),
      grabWorker_(parts, state_),
      stills_(parts, state_, grabWorker_, delivery_),
      pipelineWorker_(parts, state_, delivery_, stills_),
      eventWorker_(parts, session, state_),
      puller_(parts, state_) {}

HRESULT Stream::Start(const DataTarget& data, const EventTarget& events) { return Begin(data, events, false); }

HRESULT Stream::StartRendering(const EventTarget& events) { return Begin({}, events, true); }

HRESULT Stream::Begin(const DataTarget& data, const EventTarget& events, bool callerRenders) {
  LOG_DEBUG("start");
  if (parts_.model.IsAccessory()) return S_FALSE;

  // On one of the stream's own threads the answer is known, and the mutex may be held by whoever waits for it.
  std::unique_lock lock(controlMutex_, std::defer_lock);
  if (!started_) lock.lock();
  if (!lock || started_) {
    LOG_ERROR("start", "already start, unexpected");
    return E_UNEXPECTED;
  }
  if (const HRESULT opened = parts_.device.OpenResult(); FAILED(opened) && opened != E_UNEXPECTED) {
    LOG_ERROR("start", "hropen = 0x%08x", opened);
    return opened;
  }
  if (!parts_.CheckFormatAvailable(parts_.pipeline.GetPixelFormat(), "start")) {
    if (!parts_.cfg.god) return E_NOTIMPL;
    parts_.pipeline.EpfPixelFormat(parts_.pipeline.GetResIndex());
  }

  state_.intake.rate().Reset();
  grabWorker_.ResetCounters();
  pipelineWorker_.SetCallerDriven(callerRenders);
  hasEvents_ = static_cast<bool>(events);
  // Stills that a rendering caller's steps take wait to be pulled.
  delivery_.Configure(data, hasEvents_ || callerRenders);
  if (delivery_.IsPullMode()) state_.notifier.observers().Update([](Notifier::Observers& all) { all = {}; });
  parts_.pipeline.ShowAeRect(false);
  state_.notifier.InstallHooks(events);
  started_ = true;

  const HRESULT result = startStep(Scope::Device);
  if (FAILED(result)) {
    Stop(false);
    LOG_ERROR("start", "failed, hr = 0x%08x", result);
    return result;
  }
  LOG_DEBUG("start", "ok, hr = 0x%08x", result);
  return S_OK;
}

HRESULT Stream::Stop(bool closing) {
  RETURN_IF_FAILED(CheckWrongThread());
  LOG_DEBUG("stop", "<--");
  const std::lock_guard lock(controlMutex_);
  if (started_) {
    if (!closing) session_.RestAutofocus();
    stopStep();
    if (state_.paused.exchange(false)) parts_.device.bPause(false);
    StopDevice();
    state_.back.Free();
    state_.notifier.DiscardQueued();
    started_ = false;
  }
  LOG_DEBUG("stop", "-->");
  return S_OK;
}

uint8_t Stream::VideoResolution() const {
  return deviceStarted_ ? videoResolution_.load() : parts_.pipeline.GetResIndex();
}

Size Stream::VideoSize() const {
  if (parts_.model.previewCount == 0) return {};
  const ResolutionRecord& resolution = parts_.model.resolutionTable[VideoResolution()];
  const HardwareBin bin = parts_.device.GetHardwareBin();
  return {BinnedLength(static_cast<int32_t>(resolution.width), bin.x),
          BinnedLength(static_cast<int32_t>(resolution.height), bin.y)};
}

HRESULT Stream::CheckWrongThread() const {
  const bool onOwnThread = grabWorker_.thread().IsCurrent() || pipelineWorker_.thread().IsCurrent() ||
                           eventWorker_.thread().IsCurrent() || state_.notifier.thread().IsCurrent();
  if (!onOwnThread && !parts_.device.IsOwnThread()) return S_OK;
  LOG_ERROR("CheckWrongThread", "wrong thread");
  return RPC_E_WRONG_THREAD;
}

HRESULT Stream::Restart(const std::function<HRESULT()>& change, Scope scope) {
  RETURN_IF_FAILED(CheckWrongThread());
  const std::lock_guard lock(controlMutex_);
  if (!workersStarted_) return change();

  stopStep();
  if (scope == Scope::Device) StopDevice();
  const HRESULT changed = change();

  // An event raised by the change may have led the application to stop the camera, or even to start it again.
  if (!started_ || workersStarted_) return changed;
  const HRESULT restarted = startStep(scope);
  return SUCCEEDED(changed) && FAILED(restarted) ? restarted : changed;
}

HRESULT Stream::WhileStopped(const std::function<HRESULT()>& change) {
  if (started_) return E_UNEXPECTED;
  const std::lock_guard lock(controlMutex_);
  return started_ ? E_UNEXPECTED : change();
}

HRESULT Stream::startStep(Scope scope) {
  LOG_DEBUG("startStep", "startcamera = %s", scope == Scope::Device ? "1" : "0");
  stills_.Clear();
  state_.triggerBudget = 0;
  state_.stopEvent.Reset();

  HRESULT result = scope == Scope::Device ? StartDevice() : S_OK;
  if (SUCCEEDED(result)) {
    // A smaller window allows a higher frame rate.
    const bool newRoi = parts_.device.IsRoiPending();
    const bool refitFrameRate = parts_.model.IsGrabber() || (newRoi && scope == Scope::Workers);
    const HRESULT written = newRoi ? WriteRoi() : S_OK;

    // The workers run even after a failed write: it is they who report a device that has gone.
    result = StartWorkers();
    if (SUCCEEDED(result) && refitFrameRate) parts_.pipeline.ApplyPrecise();
    if (SUCCEEDED(result)) result = written;
  }
  LOG_DEBUG("startStep", "hr = 0x%08x", result);
  return FAILED(result) ? result : S_OK;
}

HRESULT Stream::StartDevice() {
  cpu_policy_hold(true, parts_.model, parts_.cfg.cpuLatency);
  videoResolution_ = parts_.pipeline.GetResIndex();
  deviceStarted_ = true;

  if (const HRESULT opened = session_.EnsureOpen(); FAILED(opened)) {
    LOG_ERROR("startStep", "hropen = 0x%08x", opened);
    return opened;
  }
  if (const HRESULT result = parts_.device.StartStream(videoResolution_); FAILED(result)) {
    LOG_ERROR("startStep", "startcamera = 0x%08x", result);
    return result;
  }
  SetDdrRealtime();
  parts_.pipeline.InitPipeLineStep2();

  if (parts_.model.IsUsb()) {
    if (!parts_.device.RequestedRoi().IsNull()) RETURN_IF_FAILED(WriteRoi());
    // The rate was fitted to the whole frame and before the exposure was written: a smaller window, and on some
    // models the exposure itself, allow a higher one.
    parts_.pipeline.RefitPrecise();
    if (parts_.model.Has(ModelFlag::Isp)) parts_.pipeline.FlushAuxRects();
  }
  parts_.pipeline.SettleRestoredPrecise();
  if (const HRESULT result = parts_.device.bStartStream(); FAILED(result)) {
    LOG_ERROR("startStep", "firstpush = 0x%08x", result);
    return result;
  }
  return parts_.device.StartTransfer();
}

HRESULT Stream::WriteRoi() {
  // A device that cannot crop sends whole frames, which are cut here.
  const HRESULT result = parts_.device.bUpdateRoi();
  return result == E_NOTIMPL ? S_OK : result;
}

HRESULT Stream::StartWorkers() {
  workersStarted_ = true;
  const uint32_t frontBuffers = state_.intake.Allocate();
  if (frontBuffers == 0 || !pipelineWorker_.Allocate(frontBuffers)) return E_OUTOFMEMORY;

  // Everything is in place before the first thread runs, for that one may deliver a frame or fail at once.
  const bool grabs = parts_.model.IsUsb();
  const bool delivers = !pipelineWorker_.IsCallerDriven() && (delivery_.IsPushMode() || delivery_.IsPullMode());
  if (pipelineWorker_.IsCallerDriven()) pipelineWorker_.OpenCallers();
  if (grabs) state_.grabGate.Reset();
  // A caller that renders passes no gate: nothing ever waits for it to park, but stills see the gate open.
  if (delivers || pipelineWorker_.IsCallerDriven()) state_.pipelineGate.Reset();
  ApplyThreadPriority();
  delivery_.ResetCounter();
  puller_.Open();
  state_.grabState = kGrabFrame;
  state_.running = true;

  const bool threadsStarted = (!hasEvents_ || !parts_.settings.callbackThread || state_.notifier.StartThread()) &&
                              (!grabs || grabWorker_.Start()) && (!delivers || pipelineWorker_.Start()) &&
                              (!eventWorker_.IsWanted() || eventWorker_.Start());
  const HRESULT result = threadsStarted ? EngageTransport() : E_OUTOFMEMORY;
  if (FAILED(result)) state_.stopThread();
  return result;
}

HRESULT Stream::EngageTransport() {
  // The transport may fill and the pipeline return a buffer before the answer is here, so assume that it wants it back.
  FrontPool& pool = state_.intake.pool();
  pool.SetCyclic(!parts_.model.IsUsb());
  const HRESULT result = parts_.device.bEng(pool.Records());
  if (parts_.model.IsUsb()) return result;

  pool.SetCyclic(result == S_FALSE);
  LOG_DEBUG("startStep", "cycl = %s", BoolText(result == S_FALSE));
  return result;
}

void Stream::stopStep() {
  if (!std::exchange(workersStarted_, false)) return;
  LOG_DEBUG("stopStep", "<--");
  state_.intake.pool().SetCyclic(false);
  parts_.device.bEng({});
  state_.stopThread();

  JoinLogged("grab", grabWorker_.thread(), [this] { grabWorker_.Join(); });
  JoinLogged("pipeline", pipelineWorker_.thread(), [this] { pipelineWorker_.Join(); });
  pipelineWorker_.DrainCallers();
  JoinLogged("callback", state_.notifier.thread(), [this] { state_.notifier.StopThread(); });
  JoinLogged("event", eventWorker_.thread(), [this] { eventWorker_.Stop(); });
  puller_.Drain();

  state_.back.Reset();
  state_.intake.pool().Free();
  pipelineWorker_.Free();
  if (HasPrivateFlag(PrivateFlag::kDebugLines)) LogCounters();
  LOG_DEBUG("stopStep", "-->");
}

void Stream::StopDevice() {
  if (!deviceStarted_.exchange(false)) return;
  cpu_policy_hold(false, parts_.model, parts_.cfg.cpuLatency);

  RecordSizes(parts_);
  LOG_DEBUG("Fini");
  parts_.pipeline.PL_Stop();
  if (parts_.settings.dumpCfg && parts_.cfg.HasTree()) parts_.cfg.dump(session_.ConfigEeprom());

  LOG_DEBUG("stop", "StopStream");
  parts_.device.StopStream();
  parts_.device.StopTransfer();
}

void Stream::LogCounters() const {
  LOG_DEBUG("stopStep",
            "evt image = %u, pull image ok = %u, evt still = %u, pull still ok = %u, pipeline = %u, callback = %u, "
            "front(grab) overflow = %u, back(pipeline) overflow = %u",
            state_.notifier.imageEvents(), puller_.Pulled(FrameKind::Video), state_.notifier.stillEvents(),
            puller_.Pulled(FrameKind::Still), pipelineWorker_.runs(), delivery_.callbacks(),
            state_.intake.pool().Overflows(), state_.back.Overflows());

  const FrameStats stats = GetFrameStats();
  if (parts_.model.IsNetwork()) {
    const auto network = std::bit_cast<NetworkStats>(stats);
    LOG_DEBUG("stopStep",
              "gige, recv = %llu, backwardlost = %llu, forwardlost = %llu, total = %u, discard = %u, ack = %u",
              network.received, network.backwardLost, network.forwardLost, network.total, network.discarded,
              network.acknowledged);
  } else {
    LOG_DEBUG("stopStep", "usb, grab ok = %u, retry = %u, err = %u, sequencegap = %u, directretry = %u, badpacket = %u",
              stats.grabbed, stats.retries, stats.errors, stats.lost, stats.transfer[0], stats.transfer[1]);
  }
}

HRESULT Stream::SetDdrRealtime() {
  if (!parts_.model.Has(ModelFlag::Ddr)) return E_NOTIMPL;

  // Automatic exposure on the host has to see the effect of its last step, not frames from before it.
  const std::optional<EngineSettings> engine = parts_.pipeline.Settings();
  const bool exposesOnHost =
      engine && engine->autoExpoEnable != kAeOff && !parts_.device.Supports(Capability::AutoExposure);
  const bool realtime = parts_.pipeline.State().ddrDepth == kDdrAlwaysRealtime ||
                        state_.intake.Rule() == DropRule::KeepNewest || (parts_.device.IsVideoMode() && exposesOnHost);

  LOG_DEBUG("SetDdrRealtime", "%d", realtime);
  parts_.device.PutRealtime(realtime);
  return parts_.device.bSetRealtime(realtime);
}

void Stream::ApplyThreadPriority() {
  state_.priority = static_cast<ThreadPriority>(parts_.pipeline.State().threadPriority);
}

}  // namespace orvex
