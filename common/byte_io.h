#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace orvex {

static_assert(std::endian::native == std::endian::little, "every supported target is little-endian");

using Bytes = std::vector<uint8_t>;
using ByteSpan = std::span<const uint8_t>;

template <typename T>
concept Scalar = std::is_arithmetic_v<T> || std::is_enum_v<T>;

inline ByteSpan AsBytes(std::string_view text) { return {reinterpret_cast<const uint8_t*>(text.data()), text.size()}; }
inline std::string_view AsText(ByteSpan bytes) { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }

template <Scalar T>
constexpr T ByteSwap(T value) {
  auto bytes = std::bit_cast<std::array<uint8_t, sizeof(T)>>(value);
  std::reverse(bytes.begin(), bytes.end());
  return std::bit_cast<T>(bytes);
}

// Unaligned access without a bounds check, for when the size has been checked already.

template <Scalar T>
T LoadLe(const void* at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

template <Scalar T>
T LoadBe(const void* at) {
  return ByteSwap(LoadLe<T>(at));
}

template <Scalar T>
void StoreLe(void* at, T value) {
  std::memcpy(at, &value, sizeof value);
}

template <Scalar T>
void StoreBe(void* at, T value) {
  StoreLe(at, ByteSwap(value));
}

/// Reads fields from untrusted bytes. A read past the end yields zeros and fails the reader for good, so a decoder
/// reads its whole record and asks Ok() once.
class ByteReader {
 public:
  explicit ByteReader(ByteSpan bytes) : bytes_(bytes) {}

  bool Ok() const { return ok_; }
  size_t Position() const { return position_; }
  size_t Remaining() const { return bytes_.size() - position_; }

  /// The next `count` bytes, or none when fewer are left.
  ByteSpan Take(size_t count) {
    if (!ok_ || count > Remaining()) {
      Fail();
      return {};
    }
    return bytes_.subspan(std::exchange(position_, position_ + count), count);
  }

  ByteSpan Rest() { return Take(Remaining()); }
  void Skip(size_t count) { Take(count); }

  void Seek(size_t position) {
    if (ok_ && position <= bytes_.size()) {
      position_ = position;
    } else {
      Fail();
    }
  }

  /// Marks the input as bad, for a decoder that finds a value it cannot accept.
  void Fail() {
    ok_ = false;
    position_ = bytes_.size();
  }

  template <Scalar T>
  T Le() {
    static_assert(!std::is_same_v<T, bool>, "read a byte and compare it");
    const ByteSpan field = Take(sizeof(T));
    return field.empty() ? T{} : LoadLe<T>(field.data());
  }

  template <Scalar T>
  T Be() {
    return ByteSwap(Le<T>());
  }

  uint8_t U8() { return Le<uint8_t>(); }

  /// A text in a field of `width` characters; it ends at the first NUL or with the field.
  std::string Text(size_t width) { return FixedText<char>(width); }
  std::u16string Utf16Text(size_t width) { return FixedText<char16_t>(width); }

 private:
  template <typename Char>
  std::basic_string<Char> FixedText(size_t width) {
    if (width > Remaining() / sizeof(Char)) Fail();
    const ByteSpan field = Take(width * sizeof(Char));
    std::basic_string<Char> text;
    for (size_t at = 0; at < field.size(); at += sizeof(Char)) {
      const Char unit = LoadLe<Char>(&field[at]);
      if (unit == 0) break;
      text += unit;
    }
    return text;
  }

  ByteSpan bytes_;
  size_t position_ = 0;
  bool ok_ = true;
};

/// Appends fields to a growing buffer. Name the type at the call, `Le<uint16_t>(n)`, so that the width is visible.
class ByteWriter {
 public:
  size_t Size() const { return bytes_.size(); }
  ByteSpan View() const { return bytes_; }
  Bytes Take() { return std::exchange(bytes_, {}); }

  ByteWriter& Append(ByteSpan bytes);
  ByteWriter& Zeros(size_t count);
  ByteWriter& PadTo(size_t size) { return Zeros(size > Size() ? size - Size() : 0); }

  template <Scalar T>
  ByteWriter& Le(std::type_identity_t<T> value) {
    return Append({reinterpret_cast<const uint8_t*>(&value), sizeof value});
  }

  template <Scalar T>
  ByteWriter& Be(std::type_identity_t<T> value) {
    return Le<T>(ByteSwap(value));
  }

  ByteWriter& U8(uint8_t value) { return Le<uint8_t>(value); }

  /// A text in a field of `width` characters, cut so that at least one NUL ends it.
  ByteWriter& Text(std::string_view text, size_t width);
  ByteWriter& Utf16Text(std::u16string_view text, size_t width);

  /// Overwrites a field written earlier, such as a length or a checksum.
  template <Scalar T>
  void PatchLe(size_t position, std::type_identity_t<T> value) {
    StoreLe<T>(&bytes_.at(position + sizeof value - 1) - (sizeof value - 1), value);
  }

 private:
  Bytes bytes_;
};

}  // namespace orvex
