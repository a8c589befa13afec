#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <typeinfo>
#include <utility>
#include <vector>

#include "include/orvex/icam.h"

namespace orvex {

/// Stands behind a handle and records which slots are called, with what.
///
/// It is a table of functions rather than a class derived from ICam, so it sees what a caller written in another
/// language would: slot numbers and argument positions. It has no secondary interfaces.
class SpyCamera {
 public:
  /// As many as the longest operation takes; those that an operation lacks are noise.
  using Arguments = std::array<uintptr_t, 12>;

  struct Call {
    size_t slot;
    Arguments arguments;
  };

  SpyCamera() = default;
  SpyCamera(const SpyCamera&) = delete;
  SpyCamera& operator=(const SpyCamera&) = delete;

  OrvexHandle Handle() { return reinterpret_cast<OrvexHandle>(this); }

 private:
  static constexpr size_t kSlots = 199;
  using Word = uintptr_t;
  using Function = HRESULT (*)(SpyCamera*, Word, Word, Word, Word, Word, Word, Word, Word, Word, Word, Word, Word);

  template <size_t kSlot, typename... Words>
  static HRESULT Record(SpyCamera* self, Words... words) {
    self->calls.push_back({kSlot, {words...}});
    return self->answer(self->calls.back().arguments);
  }

  /// The two words before the functions are those that the compiler puts there, and that UBSan looks at.
  struct VirtualTable {
    ptrdiff_t offsetToTop;
    const std::type_info* type;
    std::array<Function, kSlots> functions;
  };

  template <size_t... kSlot>
  static const Function* Functions(std::index_sequence<kSlot...>) {
    static const VirtualTable table{0, &typeid(ICam), {Function{&Record<kSlot>}...}};
    return table.functions.data();
  }

  // Must be the first member.
  [[maybe_unused]] const Function* functions_ = Functions(std::make_index_sequence<kSlots>());

 public:
  std::vector<Call> calls;
  std::function<HRESULT(const Arguments&)> answer = [](const Arguments&) { return ORVEX_S_OK; };
};

}  // namespace orvex
