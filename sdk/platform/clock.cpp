#include "sdk/platform/clock.h"

#include <thread>

namespace orvex {
namespace {

using std::chrono::system_clock;

class MachineClock final : public Clock {
 public:
  [[nodiscard]] Duration Now() const override { return std::chrono::steady_clock::now().time_since_epoch(); }
  [[nodiscard]] system_clock::time_point WallTime() const override { return system_clock::now(); }
  void Sleep(Duration duration) override { std::this_thread::sleep_for(duration); }
};

}  // namespace

Clock& SystemClock() {
  // Never destroyed: threads of a camera left open may still ask for the time while the process exits.
  static union Immortal {
    Immortal() : clock() {}
    ~Immortal() {}
    MachineClock clock;
  } instance;
  return instance.clock;
}

system_clock::time_point VirtualClock::WallTime() const {
  constexpr std::chrono::sys_days kOrigin = std::chrono::year(2024) / 1 / 1;
  return kOrigin + std::chrono::duration_cast<system_clock::duration>(Now());
}

void VirtualClock::Sleep(Duration duration) {
  if (duration > Duration::zero()) Advance(duration);
  // A polling loop must still let the thread it waits for run.
  std::this_thread::yield();
}

}  // namespace orvex
