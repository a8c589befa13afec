#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

#include "sdk/camera/event_worker.h"
#include "sdk/camera/frame_puller.h"
#include "sdk/camera/pipeline_worker.h"

namespace orvex {

/// Starts, stops, pauses and rebuilds a camera's stream. Safe on any thread; whatever has to wait for the stream's own
/// threads to end is refused on them with RPC_E_WRONG_THREAD.
class Stream {
 public:
  /// How much of a running stream a change needs out of its way.
  enum class Scope {
    Workers,  ///< The threads and their buffers; the sensor goes on.
    Device,   ///< Everything, as a stop and a start would.
  };

  Stream(const CameraParts& parts, FrameIntake& intake, DeviceSession& session, Notifier& notifier);

  HRESULT Start(const DataTarget& data, const EventTarget& events);
  /// A pull-mode start whose video frames a caller renders itself with `Render`, on its own thread.
  HRESULT StartRendering(const EventTarget& events);
  HRESULT Render(void* image, size_t bytes, int bits, FrameInfoExt* info) {
    return pipelineWorker_.RenderForCaller(image, bytes, bits, info);
  }
  HRESULT Stop(bool closing);
  /// From `Start` until `Stop`, even if the stream has failed in between.
  bool IsStarted() const { return started_; }

  /// The video resolution and its size after hardware binning. The pipeline's and the device's own are those of the
  /// still while one is being taken.
  uint8_t VideoResolution() const;
  Size VideoSize() const;

  HRESULT CheckWrongThread() const;

  /// Runs `change` while the stream stands still, and brings a stream that was running back afterwards, whether or not
  /// the change succeeded. Returns the first failure, else the result of `change`.
  HRESULT Restart(const std::function<HRESULT()>& change, Scope scope = Scope::Workers);

  /// Runs `change` unless the stream is started, and keeps it from starting meanwhile. E_UNEXPECTED otherwise.
  HRESULT WhileStopped(const std::function<HRESULT()>& change);

  HRESULT Pause(bool pause);
  /// Drops waiting frames as the ORVEX_FLUSH_* bits say, and returns their number. Only pull mode has any.
  HRESULT Flush(uint32_t flags);

  HRESULT Trigger(uint16_t count);
  HRESULT TriggerSync(uint32_t waitMs, const PullTarget& target);
  HRESULT Snap(uint32_t resolution, uint32_t count, bool raw, uint64_t context);

  /// Tells the device's frame memory whether to keep only the newest frame.
  HRESULT SetDdrRealtime();
  /// Takes over the pipeline's thread priority for the stream's own threads.
  void ApplyThreadPriority();
  void SetAuxCallback(Callback<OrvexAuxCallback> callback) { pipelineWorker_.SetAuxCallback(callback); }

  FramePuller& puller() { return puller_; }
  const BackQueues& back() const { return state_.back; }
  /// What a read by the application passes to the device, so that stopping the stream ends it.
  Event& stopEvent() { return state_.stopEvent; }
  FrameStats GetFrameStats() const { return grabWorker_.GetFrameStats(); }

 private:
  HRESULT Begin(const DataTarget& data, const EventTarget& events, bool callerRenders);
  // The control mutex is held in all of these.
  HRESULT startStep(Scope scope);
  HRESULT StartDevice();
  HRESULT StartWorkers();
  HRESULT EngageTransport();
  HRESULT WriteRoi();
  void stopStep();
  void StopDevice();
  void LogCounters() const;
  uint32_t DropWaitingFrames(uint32_t flags);

  bool AcceptsSoftwareTrigger(const char* logName) const;
  uint32_t DefaultTriggerWaitMs() const;

  const CameraParts parts_;
  DeviceSession& session_;
  StreamState state_;
  Delivery delivery_;
  GrabWorker grabWorker_;
  StillTaker stills_;
  PipelineWorker pipelineWorker_;
  EventWorker eventWorker_;
  FramePuller puller_;

  // Recursive, because an event raised during a start may lead the application straight back here.
  std::recursive_mutex controlMutex_;
  std::atomic<bool> started_ = false;
  std::atomic<uint8_t> videoResolution_ = 0;  ///< Valid while the device is started.
  std::atomic<bool> deviceStarted_ = false;
  bool workersStarted_ = false;
  bool hasEvents_ = false;
};

}  // namespace orvex
