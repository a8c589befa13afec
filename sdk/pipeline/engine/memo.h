#pragma once

#include <optional>

namespace orvex {

/// A value that is built again only when the key that it was built from changes.
template <typename Key, typename Value>
class Memo {
 public:
  template <typename Build>
  const Value& Get(const Key& key, const Build& build) {
    if (!key_ || !(*key_ == key)) {
      value_ = build();
      key_ = key;
    }
    return value_;
  }

 private:
  std::optional<Key> key_;
  Value value_{};
};

}  // namespace orvex
