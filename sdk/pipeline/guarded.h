#pragma once

#include <mutex>
#include <type_traits>
#include <utility>

namespace orvex {

/// A value that threads share. The lock is held only for the access itself, so it never takes part in a deadlock as
/// long as the functions given to `Update` call nothing that locks.
template <typename T>
class Guarded {
 public:
  Guarded() = default;
  explicit Guarded(T value) : value_(std::move(value)) {}

  T Get() const {
    const std::lock_guard lock(mutex_);
    return value_;
  }

  template <typename Field, typename Owner>
  Field Get(Field Owner::*field) const {
    const std::lock_guard lock(mutex_);
    return value_.*field;
  }

  /// Stores a field and returns its previous value.
  template <typename Field, typename Owner>
  Field Set(Field Owner::*field, std::type_identity_t<Field> value) {
    const std::lock_guard lock(mutex_);
    return std::exchange(value_.*field, std::move(value));
  }

  /// Stores a field and says whether that changed it.
  template <typename Field, typename Owner>
  bool Change(Field Owner::*field, std::type_identity_t<Field> value) {
    return Set(field, value) != value;
  }

  /// Runs `change` on the value under the lock and returns what it returns.
  template <typename Function>
  auto Update(Function&& change) {
    const std::lock_guard lock(mutex_);
    return change(value_);
  }

 private:
  mutable std::mutex mutex_;
  T value_{};
};

}  // namespace orvex
