#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

#include "sdk/camera/device_session.h"
#include "sdk/pipeline/guarded.h"
#include "sdk/platform/thread.h"

namespace orvex {

/// Where an application wants its events. The first of the three that is set gets them.
struct EventTarget {
  OrvexEventCallbackExt extended = nullptr;
  OrvexEventCallback plain = nullptr;
  void* context = nullptr;
  void* window = nullptr;
  uint32_t message = 0;

  explicit operator bool() const { return extended || plain || window; }
};

/// Brings events to the application: on the thread that raises them, or on a callback thread of its own. Safe on any
/// thread, and never holds a lock while the application runs.
class Notifier {
 public:
  /// The callbacks that follow the exposure and chrome events.
  struct Observers {
    Callback<OrvexNotifyCallback> exposure;
    Callback<OrvexNotifyCallback> chrome;
  };

  Notifier(const CameraParts& parts, const DeviceSession& session) : parts_(parts), session_(session) {}

  /// Makes `target` the receiver of all that the camera, its pipeline and its device report.
  void InstallHooks(const EventTarget& target);
  Guarded<Observers>& observers() { return observers_; }

  void EvtCallback(uint32_t event, std::span<const uint8_t> data = {});

  /// From now on plain events are queued for the callback thread. False when the system has no thread to give.
  bool StartThread();
  /// Events that are still queued wait for the next `StartThread`, unless they are discarded.
  void StopThread();
  void DiscardQueued();
  const Thread& thread() const { return thread_; }

  uint32_t imageEvents() const { return imageEvents_; }
  uint32_t stillEvents() const { return stillEvents_; }

 private:
  /// Whether the event was a report of a network camera's lens, which is not for the application.
  bool PassToAutofocus(uint32_t event, std::span<const uint8_t> data);
  void Count(uint32_t event, size_t length);
  bool Enqueue(uint32_t event);
  void DeliverQueued();

  const CameraParts parts_;
  const DeviceSession& session_;
  Guarded<EventTarget> target_;
  Guarded<Observers> observers_;
  std::atomic<uint32_t> imageEvents_ = 0;
  std::atomic<uint32_t> stillEvents_ = 0;

  std::mutex queueMutex_;
  std::condition_variable queueChanged_;
  std::vector<uint32_t> queue_;
  bool queueing_ = false;
  Thread thread_;
};

}  // namespace orvex
