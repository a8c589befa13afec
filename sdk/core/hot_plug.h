#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "include/orvex/orvex.h"
#include "sdk/platform/clock.h"
#include "sdk/platform/thread.h"

namespace orvex {

/// The arrivals and departures of our USB devices.
class PlugEvents {
 public:
  /// Null where the system does not report them.
  static std::unique_ptr<PlugEvents> Open();

  virtual ~PlugEvents() = default;

  /// Waits at most `timeout`, and tells whether a device came or went.
  virtual bool Wait(std::chrono::milliseconds timeout) = 0;
};

/// Calls `notify` on a thread of its own once a burst of plug events has died down. It may be destroyed from there.
class HotPlugWatcher {
 public:
  HotPlugWatcher(std::unique_ptr<PlugEvents> events, std::function<void()> notify, Clock& clock = SystemClock());
  ~HotPlugWatcher();

 private:
  struct Watch;

  std::shared_ptr<Watch> watch_;  ///< Shared with the thread.
  Thread thread_;
};

/// Starts the application's notification, unless it runs already. A null callback stops it.
void HotPlug(OrvexNotifyCallback callback, void* context);

}  // namespace orvex
