/*
 * Converts text between UTF-8 and the 16-bit and wide forms, and cuts it to a length without
 * splitting a character. Conversions go through single code points, and malformed input becomes
 * U+FFFD instead of an error. The fixed-field copies convert first and cut afterwards, so the
 * limit applies to units of the target encoding.
 */
#include "common/utf.h"

#include <cstdint>

namespace orvex {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kFirstSupplementary = 0x10000;
constexpr char32_t kHighSurrogate = 0xD800;
constexpr char32_t kLowSurrogate = 0xDC00;

// Clearing the low ten bits maps the whole range 0xD800 to 0xDBFF to its first value.
bool IsHighSurrogate(char32_t unit) { return (unit & ~0x3FFu) == kHighSurrogate; }
bool IsLowSurrogate(char32_t unit) { return (unit & ~0x3FFu) == kLowSurrogate; }
bool IsCharacter(char32_t code) { return code <= 0x10FFFF && !IsHighSurrogate(code) && !IsLowSurrogate(code); }
bool IsContinuation(char byte) { return (static_cast<uint8_t>(byte) & 0xC0) == 0x80; }

// Needs `at` < text.size() and moves it on by at least one byte, so the loop in Widen() ends.
char32_t DecodeUtf8(std::string_view text, size_t& at) {
  const auto lead = static_cast<uint8_t>(text[at++]);
  if (lead < 0x80) return lead;
  // 0x80 to 0xBF cannot start a character, 0xC0 and 0xC1 could only start overlong forms, and
  // leads above 0xF4 exceed 0x10FFFF.
  if (lead < 0xC2 || lead > 0xF4) return kReplacement;

  // Indexed by the number of following bytes. A smaller result is an overlong form: E0 80 80
  // decodes to 0, below 0x800.
  constexpr char32_t kSmallest[] = {0, 0x80, 0x800, kFirstSupplementary};
  const int following = lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
  // Keeps the lead's payload: 0x1F, 0x0F or 0x07 for one, two or three following bytes.
  char32_t code = lead & (0x3F >> following);
  for (int i = 0; i < following; ++i) {
    // The offending byte is not consumed, so C3 41 gives U+FFFD and then "A".
    if (at == text.size() || !IsContinuation(text[at])) return kReplacement;
    code = code << 6 | (text[at++] & 0x3F);
  }
  return code >= kSmallest[following] && IsCharacter(code) ? code : kReplacement;
}

void EncodeUtf8(char32_t code, std::string& text) {
  constexpr uint8_t kLead[] = {0x00, 0xC0, 0xE0, 0xF0};
  int following = code < 0x80 ? 0 : code < 0x800 ? 1 : code < kFirstSupplementary ? 2 : 3;
  // U+20AC has two following bytes: 0xE0 | 0x2 gives E2, then come 82 and AC.
  text += static_cast<char>(kLead[following] | code >> 6 * following);
  while (following-- > 0) text += static_cast<char>(0x80 | (code >> 6 * following & 0x3F));
}

template <typename Char>
std::string Narrow(std::basic_string_view<Char> text) {
  std::string narrow;
  narrow.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    auto code = static_cast<char32_t>(text[at++]);
    if (IsHighSurrogate(code) && at < text.size() && IsLowSurrogate(text[at])) {
      // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. A surrogate without its partner fails
      // IsCharacter() below and is replaced.
      code = kFirstSupplementary + ((code - kHighSurrogate) << 10) + (text[at++] - kLowSurrogate);
    }
    EncodeUtf8(IsCharacter(code) ? code : kReplacement, narrow);
  }
  return narrow;
}

template <typename Char>
std::basic_string<Char> Widen(std::string_view text) {
  std::basic_string<Char> wide;
  wide.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    const char32_t code = DecodeUtf8(text, at);
    if (sizeof(Char) == 2 && code >= kFirstSupplementary) {
      wide += static_cast<Char>(kHighSurrogate + ((code - kFirstSupplementary) >> 10));
      // 0x10000 has no low ten bits, so it need not be subtracted here.
      wide += static_cast<Char>(kLowSurrogate + (code & 0x3FF));
    } else {
      wide += static_cast<Char>(code);
    }
  }
  return wide;
}

template <typename Char>
std::basic_string_view<Char> Cut(std::basic_string_view<Char> text, size_t units) {
  // Also guarantees that text[units], the first unit cut off, exists below.
  if (text.size() <= units) return text;
  // If the first unit cut off continues a character, the cut moves back to that character's start
  // and drops it whole. A two-byte character cut to 1 leaves nothing.
  if constexpr (sizeof(Char) == 1) {
    while (units > 0 && IsContinuation(text[units])) --units;
  } else if (units > 0 && IsLowSurrogate(text[units])) {
    --units;
  }
  return text.substr(0, units);
}

template <typename Char>
bool Fill(std::span<Char> field, std::basic_string_view<Char> text) {
  // There is no room even for the terminator, so this is false for empty text too.
  if (field.empty()) return false;
  const auto fitting = Cut(text, field.size() - 1);
  *std::copy(fitting.begin(), fitting.end(), field.begin()) = Char{};
  // False tells the caller that the text was cut.
  return fitting.size() == text.size();
}

}  // namespace

std::string ToUtf8(std::u16string_view text) { return Narrow(text); }
std::string ToUtf8(std::wstring_view text) { return Narrow(text); }
std::u16string ToUtf16(std::string_view text) { return Widen<char16_t>(text); }
std::wstring ToWide(std::string_view text) { return Widen<wchar_t>(text); }

std::filesystem::path PathFromUtf8(std::string_view text) {
  // Where paths are made of `char`, the bytes pass through unchecked and unconverted.
  if constexpr (std::is_same_v<std::filesystem::path::value_type, char>) {
    return text;
  } else {
    return ToWide(text);
  }
}

std::string PathToUtf8(const std::filesystem::path& path) { return ToUtf8(path.native()); }

std::string_view Truncated(std::string_view text, size_t units) { return Cut(text, units); }
std::u16string_view Truncated(std::u16string_view text, size_t units) { return Cut(text, units); }

bool CopyText(std::span<char> field, std::string_view text) { return Fill(field, text); }
// The converted temporary lives until the call returns, so the view of it stays valid. The
// explicit argument is needed because a string does not deduce as a view.
bool CopyText(std::span<char16_t> field, std::string_view text) { return Fill<char16_t>(field, ToUtf16(text)); }
bool CopyText(std::span<wchar_t> field, std::string_view text) { return Fill<wchar_t>(field, ToWide(text)); }

}  // namespace orvex
