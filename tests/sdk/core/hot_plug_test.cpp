/*
 * Runs HotPlugWatcher against scripted events and a virtual clock, so quiet periods of seconds
 * pass without real waiting. The watcher waits on the events, each wait moves the clock, and the
 * test polls from outside until the expected time or state is reached.
 */
#include "sdk/core/hot_plug.h"

#include <gmock/gmock.h>

#include <deque>

#include "sdk/platform/event.h"
#include "tests/support/eventually.h"

namespace orvex {
namespace {

using namespace std::chrono_literals;
using Times = std::deque<std::chrono::milliseconds>;

/// Reports events at the given times of a clock that starts at 0.
class ScriptedEvents : public PlugEvents {
 public:
  ScriptedEvents(VirtualClock& clock, Times times) : clock_(clock), times_(std::move(times)) {}

  // Moves the clock to the next event if that falls within the timeout, and otherwise by the whole
  // timeout. At 110ms, a timeout of 500ms reaches the event at 500ms and returns true.
  bool Wait(std::chrono::milliseconds timeout) override {
    const bool due = !times_.empty() && times_.front() <= clock_.Now() + timeout;
    clock_.Advance(due ? times_.front() - clock_.Now() : timeout);
    if (due) times_.pop_front();
    return due;
  }

 private:
  VirtualClock& clock_;
  Times times_;
};

TEST(HotPlug, EachBurstGivesOneCallOnceItHasDiedDown) {
  VirtualClock clock(0s);
  std::vector<Clock::Duration> calls;
  {
    // The watcher lives in an inner scope so that it is gone before `calls` is read.
    const HotPlugWatcher watcher(
        std::make_unique<ScriptedEvents>(clock, Times{100ms, 110ms, 500ms, 900ms, 5000ms}),
        [&] { calls.push_back(clock.Now()); }, clock);
    ASSERT_TRUE(Eventually([&] { return clock.Now() > 10s; }));
  }
  // The first four events are at most 400ms apart and count as one burst, reported 500ms after its
  // last event: 900 + 500 = 1400. The lone event at 5000ms is reported at 5500ms.
  EXPECT_THAT(calls, testing::ElementsAre(1400ms, 5500ms));
}

TEST(HotPlug, CanBeStoppedFromItsOwnCallback) {
  VirtualClock clock(0s);
  Event made;
  std::unique_ptr<HotPlugWatcher> watcher;
  std::atomic<bool> stopped = false;
  const auto stop = [&] {
    // The callback may come before the assignment to `watcher` is finished. Without this wait,
    // reset() could find the pointer still empty and stop nothing.
    made.Wait();
    watcher.reset();
    stopped = true;
  };
  watcher = std::make_unique<HotPlugWatcher>(std::make_unique<ScriptedEvents>(clock, Times{1ms}), stop, clock);
  made.Set();
  EXPECT_TRUE(Eventually([&] { return stopped.load(); }));
}

}  // namespace
}  // namespace orvex
