/*
 * Parses whole texts as signed integers and compares texts without regard to ASCII case. Both
 * public parsers go through ParseInteger, which reports blank, malformed or too large input as
 * nullopt.
 */
#include "sdk/base/number_text.h"

#include <algorithm>
#include <charconv>

namespace orvex {
namespace {

/// An optional sign, `prefix`, and digits up to the end of the text.
std::optional<int64_t> ParseInteger(std::string_view text, std::string_view prefix, int base) {
  constexpr std::string_view kBlanks = " \t\r\n";
  text.remove_prefix(std::min(text.find_first_not_of(kBlanks), text.size()));
  // For blank text the search returns npos, and adding 1 wraps to 0, which leaves an empty text
  // that from_chars rejects.
  text = text.substr(0, text.find_last_not_of(kBlanks) + 1);
  const bool negative = text.starts_with('-');
  if (negative || text.starts_with('+')) text.remove_prefix(1);
  if (!StartsWithIgnoringCase(text, prefix)) return std::nullopt;
  text.remove_prefix(prefix.size());

  uint64_t magnitude = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, magnitude, base);
  // Trailing characters fail the `stop` test. The limit keeps the negation from overflowing, but
  // also excludes INT64_MIN.
  if (error != std::errc{} || stop != end || magnitude > INT64_MAX) return std::nullopt;
  return static_cast<int64_t>(magnitude) * (negative ? -1 : 1);
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::optional<int64_t> ParseDecimal(std::string_view text) { return ParseInteger(text, "", 10); }

std::optional<int64_t> ParseDecimalOrHex(std::string_view text) {
  const std::optional<int64_t> decimal = ParseDecimal(text);
  // "0x10" fails as decimal at the x and then gives 16, while "10" stays ten.
  return decimal ? decimal : ParseInteger(text, "0x", 16);
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) { return std::ranges::equal(a, b, {}, Lower, Lower); }

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  // A text shorter than the prefix stays shorter after substr, so the comparison fails.
  return EqualsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace orvex
