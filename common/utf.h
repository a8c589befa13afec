#pragma once

#include <algorithm>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace orvex {

// Conversions never fail: a malformed sequence becomes U+FFFD.
std::string ToUtf8(std::u16string_view text);
std::string ToUtf8(std::wstring_view text);
std::u16string ToUtf16(std::string_view text);
std::wstring ToWide(std::string_view text);

/// Lets code at the SDK's boundary treat narrow and wide texts alike.
inline std::string ToUtf8(std::string_view text) { return std::string(text); }

/// Paths to and from UTF-8, whatever the platform's code page is.
std::filesystem::path PathFromUtf8(std::string_view text);
std::string PathToUtf8(const std::filesystem::path& path);

/// At most `units` code units from the start of `text`, never ending inside a character.
std::string_view Truncated(std::string_view text, size_t units);
std::u16string_view Truncated(std::u16string_view text, size_t units);

/// Copies UTF-8 `text` into a fixed field, always terminated. Returns whether all of it fitted.
bool CopyText(std::span<char> field, std::string_view text);
bool CopyText(std::span<char16_t> field, std::string_view text);
bool CopyText(std::span<wchar_t> field, std::string_view text);

/// The text in a fixed field, which need not be terminated.
template <typename Char, size_t N>
std::basic_string_view<Char> FieldText(const Char (&field)[N]) {
  return {field, std::find(field, field + N, Char{})};
}

}  // namespace orvex
