#include "sdk/grabber/refresh_loop.h"

#include <chrono>

namespace orvex::grabber {
namespace {

constexpr auto kFirstPause = std::chrono::milliseconds(100);
constexpr auto kPassPause = std::chrono::milliseconds(3000);
constexpr auto kPauseStep = std::chrono::milliseconds(16);

void Pause(const std::atomic<bool>& running, Clock& clock, std::chrono::milliseconds duration) {
  const Clock::Duration end = clock.Now() + duration;
  while (running && clock.Now() < end) clock.Sleep(kPauseStep);
}

}  // namespace

void RunRefresh(const std::atomic<bool>& running, Clock& clock, const std::function<bool()>& pass,
                const std::function<void()>& notify) {
  Pause(running, clock, kFirstPause);
  while (running) {
    if (pass() && notify) notify();
    Pause(running, clock, kPassPause);
  }
}

}  // namespace orvex::grabber
