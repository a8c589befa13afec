#pragma once

// The cadence at which a manager's thread refreshes its list of cameras.

#include <atomic>
#include <functional>

#include "sdk/platform/clock.h"

namespace orvex::grabber {

/// Runs `pass` soon after the start and then every few seconds until `running` is cleared, telling `notify`, where
/// it is set, of each pass that changed the list. The pauses are slept in short steps, so that an owner that clears
/// `running` to stop the thread need not wait one out.
void RunRefresh(const std::atomic<bool>& running, Clock& clock, const std::function<bool()>& pass,
                const std::function<void()>& notify);

}  // namespace orvex::grabber
