#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace orvex {

/// A flag that threads can wait for. Waits are in real time: they end as soon as another thread sets the flag.
class Event {
 public:
  enum class Mode {
    AutoReset,    ///< `Set` releases one waiter, which clears the flag.
    ManualReset,  ///< `Set` releases every waiter until `Reset`.
  };

  explicit Event(Mode mode = Mode::AutoReset, bool set = false) : mode_(mode), set_(set) {}

  void Set();
  void Reset();
  /// Looks at the flag without clearing it.
  [[nodiscard]] bool IsSet() const;

  void Wait();
  /// False when the time ran out first.
  bool WaitFor(std::chrono::nanoseconds timeout);

 private:
  void Consume();

  const Mode mode_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool set_;
};

}  // namespace orvex
