#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "sdk/base/implcfg.h"

namespace orvex {

/// How to reach one whole-number value of a `Record`, whatever its own type is.
template <typename Record>
struct Field {
  int64_t (*get)(const Record&);
  void (*set)(Record&, int64_t);
  bool isSigned = false;

  /// A member, or a member of a member.
  template <auto... Path>
  static constexpr Field At() {
    using Value = std::remove_cvref_t<decltype((std::declval<Record&>().*....*Path))>;
    return {[](const Record& record) -> int64_t { return (record.*....*Path); },
            [](Record& record, int64_t value) { (record.*....*Path) = static_cast<Value>(value); },
            std::is_signed_v<Value>};
  }
};

/// One value of a `Record` that lasts in the configuration store.
template <typename Record>
struct Setting {
  std::string key;
  Field<Record> field;
  int64_t min;
  int64_t max;
  bool offered = true;  ///< A setting that the camera lacks is neither read nor written.

  /// Takes the stored value, clamped to the range, if there is one.
  void Load(const Implcfg& cfg, Record& record) const {
    if (!offered) return;
    const int64_t present = field.get(record);
    if (field.isSigned) {
      const auto narrow = [](int64_t value) { return static_cast<int32_t>(value); };
      field.set(record, cfg.getInt(key, narrow(present), narrow(min), narrow(max)));
    } else {
      const auto narrow = [](int64_t value) { return static_cast<uint32_t>(value); };
      field.set(record, cfg.getUInt(key, narrow(present), narrow(min), narrow(max)));
    }
  }

  void Save(Implcfg& cfg, const Record& record) const {
    if (offered) Store(cfg, key, field.get(record));
  }

  static void Store(Implcfg& cfg, std::string_view key, int64_t value) {
    value < 0 ? cfg.putInt(key, static_cast<int32_t>(value)) : cfg.putUInt(key, static_cast<uint32_t>(value));
  }
};

}  // namespace orvex
