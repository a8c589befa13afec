#pragma once

#include <utility>

namespace orvex {

/// A value whose destructor never runs: a static that a library thread may still use while the runtime destroys
/// the other statics at exit.
///
///     static const Everlasting<TLTypeMap> map(Of({{"Width", Integer}}));
///     return *map;
template <typename T>
class Everlasting {
 public:
  template <typename... Arguments>
  explicit Everlasting(Arguments&&... arguments) : value_(std::forward<Arguments>(arguments)...) {}
  ~Everlasting() {}  // NOLINT(modernize-use-equals-default): the default would destroy the value.
  Everlasting(const Everlasting&) = delete;
  Everlasting& operator=(const Everlasting&) = delete;

  T& operator*() { return value_; }
  const T& operator*() const { return value_; }
  T* operator->() { return &value_; }
  const T* operator->() const { return &value_; }

 private:
  union {
    T value_;
  };
};

/// The library's one `T`, made on first use. Its destructor never runs, so shut-down can release its contents whatever
/// the order in which the runtime destroys other statics.
template <typename T>
T& Immortal() {
  static Everlasting<T> storage;
  return *storage;
}

}  // namespace orvex
