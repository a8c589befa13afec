/*
 * Watches for USB plug events on a thread and calls the application back once a burst has gone
 * quiet. `HotPlug` keeps at most one watcher behind a mutex, and the watcher's thread alternates
 * between waiting for an event and checking the quiet time. Thread and watcher share the `Watch`,
 * so it outlives a watcher that is destroyed from within the callback.
 */
#include "sdk/core/hot_plug.h"

#include <atomic>
#include <mutex>

#include "sdk/base/immortal.h"

namespace orvex {
namespace {

constexpr std::chrono::milliseconds kPollInterval{250};
/// A camera re-enumerates while it starts, and the application should look only when it has settled.
constexpr std::chrono::milliseconds kQuietTime{500};

struct Notification {
  std::mutex mutex;
  std::unique_ptr<HotPlugWatcher> watcher;
};

}  // namespace

struct HotPlugWatcher::Watch {
  void HotPlugThread(Clock& clock) {
    bool pending = false;
    Clock::Duration lastEvent{};
    while (running) {
      if (events->Wait(kPollInterval)) {
        pending = true;
        // Each event restarts the quiet time: after events at 0 and 400 ms the call comes at 900
        // ms at the earliest.
        lastEvent = clock.Now();
      } else if (pending && running && clock.Now() - lastEvent >= kQuietTime) {
        pending = false;
        notify();
      }
    }
  }

  std::unique_ptr<PlugEvents> events;
  std::function<void()> notify;
  std::atomic<bool> running = true;
};

HotPlugWatcher::HotPlugWatcher(std::unique_ptr<PlugEvents> events, std::function<void()> notify, Clock& clock)
    : watch_(std::make_shared<Watch>()) {
  // Both are set before the thread starts, which reads them without a lock.
  watch_->events = std::move(events);
  watch_->notify = std::move(notify);
  thread_.Start("hotplug", [watch = watch_, &clock] { watch->HotPlugThread(clock); });
}

HotPlugWatcher::~HotPlugWatcher() { watch_->running = false; }

void HotPlug(OrvexNotifyCallback callback, void* context) {
  std::unique_ptr<HotPlugWatcher> stopped;  // Joined once the lock is free: its callback may be calling here.
  auto& [mutex, watcher] = Immortal<Notification>();
  const std::lock_guard lock(mutex);
  if (!callback) {
    stopped = std::move(watcher);
    return;
  }
  if (watcher) return;
  if (std::unique_ptr<PlugEvents> events = PlugEvents::Open()) {
    watcher = std::make_unique<HotPlugWatcher>(std::move(events), [=] { callback(context); });
  }
}

}  // namespace orvex
