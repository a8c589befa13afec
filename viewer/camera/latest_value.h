#pragma once

#include <mutex>
#include <optional>

namespace skylarq::camera {

/// Hands the newest value from a producer thread to a consumer. The producer never writes what the consumer is
/// reading: it replaces a value not yet taken, and `Take` moves the value out under the same lock. A value that
/// nobody took before the next one came is dropped, which is what a display wants.
template <typename T>
class LatestValue {
 public:
  /// True when the slot was empty, so that the consumer must be woken; a value already waiting has its wake-up.
  bool Put(const T& value) {
    const std::scoped_lock hold(lock_);
    const bool wake = !value_.has_value();
    value_ = value;
    return wake;
  }

  std::optional<T> Take() {
    const std::scoped_lock hold(lock_);
    std::optional<T> taken = std::move(value_);
    value_.reset();
    return taken;
  }

 private:
  std::mutex lock_;
  std::optional<T> value_;
};

}  // namespace skylarq::camera
