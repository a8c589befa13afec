#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace orvex {

/// The source of time for whatever sleeps or times out. Code takes a `Clock&`, so that tests run in virtual time.
class Clock {
 public:
  using Duration = std::chrono::nanoseconds;

  virtual ~Clock() = default;

  /// Monotonic time since an arbitrary origin.
  [[nodiscard]] virtual Duration Now() const = 0;
  /// Calendar time.
  [[nodiscard]] virtual std::chrono::system_clock::time_point WallTime() const = 0;
  /// Returns after at least `duration`; at once when it is not positive.
  virtual void Sleep(Duration duration) = 0;

  [[nodiscard]] uint64_t NowNs() const { return static_cast<uint64_t>(Now().count()); }
  [[nodiscard]] uint64_t NowUs() const { return NowNs() / 1'000; }
  [[nodiscard]] uint64_t NowMs() const { return NowNs() / 1'000'000; }
  void SleepMs(uint32_t milliseconds) { Sleep(std::chrono::milliseconds(milliseconds)); }
};

/// The machine's own clock.
Clock& SystemClock();

/// A clock that moves only when it is advanced or slept on, so that sleeping costs no real time. Thread-safe.
class VirtualClock final : public Clock {
 public:
  /// Starts well away from zero, which callers like to use for "never".
  explicit VirtualClock(Duration start = std::chrono::hours(1)) : now_(start.count()) {}

  [[nodiscard]] Duration Now() const override { return Duration(now_.load()); }
  [[nodiscard]] std::chrono::system_clock::time_point WallTime() const override;
  void Sleep(Duration duration) override;

  void Advance(Duration duration) { now_ += duration.count(); }

 private:
  std::atomic<Duration::rep> now_;
};

}  // namespace orvex
