#pragma once

namespace orvex {

/// The library's one `T`, made on first use. Its destructor never runs, so shut-down can release its contents whatever
/// the order in which the runtime destroys other statics.
template <typename T>
T& Immortal() {
  static union Storage {
    Storage() : value() {}
    ~Storage() {}
    T value;
  } storage;
  return storage.value;
}

}  // namespace orvex
