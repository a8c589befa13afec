#pragma once

// Numbers in settings files, and the comparison of their texts. None of this depends on the host program's locale.

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <type_traits>

namespace orvex {

/// The whole of `text`, blanks around it aside, as a decimal number.
std::optional<int64_t> ParseDecimal(std::string_view text);

/// The same, or a hexadecimal number after "0x".
std::optional<int64_t> ParseDecimalOrHex(std::string_view text);

/// A decimal number that fits `T`. The wider unsigned types also take a negative number as its two's complement, since
/// some settings are written signed and read unsigned.
template <typename T>
std::optional<T> ParseAs(std::string_view text) {
  constexpr int64_t kMax = std::numeric_limits<T>::max();
  constexpr int64_t kMin = std::is_unsigned_v<T> && sizeof(T) > 1 ? -kMax : int64_t{std::numeric_limits<T>::min()};
  const std::optional<int64_t> number = ParseDecimal(text);
  if (!number || *number < kMin || *number > kMax) return std::nullopt;
  return static_cast<T>(*number);
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b);
/// Whether `text` begins with `prefix`, whatever the case of either.
bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix);

}  // namespace orvex
