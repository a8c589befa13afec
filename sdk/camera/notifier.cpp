/*
 * Collects events from the pipeline and the device and delivers them to the application's target.
 * `EvtCallback` is the common entry: it diverts lens reports to the autofocus, counts the event,
 * and then calls the extended callback, queues the event or delivers it at once. The queue is
 * drained by a callback thread between `StartThread` and `StopThread`. `queueMutex_` guards both
 * the queue and `queueing_`, the flag that says whether that thread takes events.
 */
#include "sdk/camera/notifier.h"

#include "sdk/base/log.h"
#include "sdk/platform/window_message.h"

namespace orvex {
namespace {

/// Enough that a queue which keeps up never has to grow.
constexpr size_t kUsualBacklog = 64;

// Carries the event code alone. With no callback and no window the event is dropped silently.
void DeliverPlain(const EventTarget& target, uint32_t event) {
  if (target.plain) {
    target.plain(event, target.context);
  } else if (target.window) {
    LOG_DEBUG("HWND_CALLBACK", "0x%x", event);
    PostWindowMessage(target.window, target.message, event);
  }
}

}  // namespace

void Notifier::InstallHooks(const EventTarget& target) {
  target_.Update([&](EventTarget& current) { current = target; });

  const auto observed = [this](uint32_t event, Callback<OrvexNotifyCallback> Observers::*observer) {
    return [this, event, observer] {
      // The event goes out before the observer runs. The observer is looked up when the event
      // occurs, so one set after `InstallHooks` is still called.
      EvtCallback(event);
      observers_.Get(observer)();
    };
  };
  parts_.pipeline.InstallHooks({
      .event = [this](uint32_t event) { EvtCallback(event); },
      .exposure = observed(ORVEX_EVENT_EXPOSURE, &Observers::exposure),
      .chrome = observed(ORVEX_EVENT_CHROME, &Observers::chrome),
  });
  parts_.device.SetEventCallback([this](uint32_t event, std::span<const uint8_t> data) { EvtCallback(event, data); });
}

void Notifier::EvtCallback(uint32_t event, std::span<const uint8_t> data) {
  if (PassToAutofocus(event, data)) return;
  Count(event, data.size());

  // Works on a copy, so a target replaced meanwhile does not change halfway through a delivery.
  const EventTarget target = target_.Get();
  if (target.extended) {
    // The extended callback gets the data, which the queue has no room for, so it runs on the
    // raising thread even while the callback thread is active.
    target.extended(event, data.data(), static_cast<unsigned>(data.size()), target.context);
  } else if (!Enqueue(event)) {
    DeliverPlain(target, event);
  }
}

bool Notifier::PassToAutofocus(uint32_t event, std::span<const uint8_t> data) {
  // The same codes without data are no lens reports and go on to the application.
  const bool isReport = !data.empty() && (event == Autofocus::kLensReport || event == Autofocus::kMotorReport);
  Autofocus* lens = session_.autofocus();
  if (!isReport || !lens || !parts_.model.IsNetwork()) return false;

  LOG_DEBUG("EvtCallback", "af, evt = 0x%x, len = %u", event, static_cast<unsigned>(data.size()));
  lens->ParseLensReply(static_cast<uint8_t>(event), data);
  return true;
}

void Notifier::Count(uint32_t event, size_t length) {
  if (event == ORVEX_EVENT_IMAGE) {
    const uint32_t count = ++imageEvents_;
    LOG_DEBUG("EvtCallback", "evt = 0x%x(image), cnt = %u", event, count);
  } else if (event == ORVEX_EVENT_STILL_IMAGE) {
    const uint32_t count = ++stillEvents_;
    LOG_DEBUG("EvtCallback", "evt = 0x%x(still), cnt = %u", event, count);
  } else {
    LOG_DEBUG("EvtCallback", "evt = 0x%x, len = %u", event, static_cast<unsigned>(length));
  }
}

bool Notifier::Enqueue(uint32_t event) {
  const std::lock_guard lock(queueMutex_);
  if (!queueing_) return false;
  queue_.push_back(event);
  queueChanged_.notify_one();
  return true;
}

bool Notifier::StartThread() {
  const std::lock_guard lock(queueMutex_);
  queue_.reserve(kUsualBacklog);
  // Started with the lock held: the new thread must wait for it and so sees `queueing_` already
  // set. Otherwise it could find the flag false and end at once. If no thread starts, the flag
  // stays false and events are delivered directly.
  queueing_ = thread_.Start("orvex callback", [this] { DeliverQueued(); });
  return queueing_;
}

void Notifier::StopThread() {
  {
    // The flag changes under the lock so that the thread cannot miss it between testing its
    // condition and going to sleep. The lock is released before `Join`, because the thread needs
    // it to finish.
    const std::lock_guard lock(queueMutex_);
    queueing_ = false;
  }
  queueChanged_.notify_one();
  thread_.Join();
}

void Notifier::DiscardQueued() {
  const std::lock_guard lock(queueMutex_);
  queue_.clear();
}

// The thread outlives a stream that has failed: the event that tells of the failure is the last to pass through it.
void Notifier::DeliverQueued() {
  std::unique_lock lock(queueMutex_);
  for (;;) {
    queueChanged_.wait(lock, [this] { return !queueing_ || !queue_.empty(); });
    // Stopping takes precedence over a backlog, so the events left stay in the queue.
    if (!queueing_) return;
    const uint32_t event = queue_.front();
    queue_.erase(queue_.begin());

    // Unlocked during delivery, so the application may cause new events, which `Enqueue` can then
    // add without a deadlock. The event was removed beforehand, since the queue may change
    // meanwhile.
    lock.unlock();
    // The target is read at delivery, so an event queued before `InstallHooks` goes to the new
    // receiver.
    DeliverPlain(target_.Get(), event);
    lock.lock();
  }
}

}  // namespace orvex
