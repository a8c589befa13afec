#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

#include "sdk/base/pixel_format.h"

namespace orvex {

/// What a frame is made of: 8-bit samples, or 9- to 16-bit samples in the low bits of a word.
template <typename T>
concept Sample = std::same_as<std::remove_const_t<T>, uint8_t> || std::same_as<std::remove_const_t<T>, uint16_t>;

/// A window on interleaved samples that someone else owns. Cheap to copy; pass it by value.
///
/// `ImageView<const T>` only reads. The stride counts samples, not bytes, and is negative in a view that runs
/// bottom-up.
template <typename T>
struct ImageView {
  T* data = nullptr;  ///< The first sample of row 0.
  int width = 0;
  int height = 0;
  int channels = 1;
  ptrdiff_t stride = 0;

  /// Rows that follow one another without a gap, as a sensor delivers them.
  static constexpr ImageView Packed(T* data, int width, int height, int channels = 1) {
    return {data, width, height, channels, ptrdiff_t{width} * channels};
  }

  /// Rows that each start on a four-byte boundary, as in a bitmap.
  static constexpr ImageView Padded(T* data, int width, int height, int channels = 1) {
    const size_t rowBytes = PaddedRowBytes(width, channels * static_cast<int>(8 * sizeof(T)));
    return {data, width, height, channels, static_cast<ptrdiff_t>(rowBytes / sizeof(T))};
  }

  constexpr bool Empty() const { return width <= 0 || height <= 0; }

  /// Samples in one row, padding excluded.
  constexpr size_t RowSamples() const { return static_cast<size_t>(width) * static_cast<size_t>(channels); }

  constexpr T* Row(int y) const { return data + y * stride; }
  constexpr std::span<T> RowSpan(int y) const { return {Row(y), RowSamples()}; }
  constexpr T* Pixel(int x, int y) const { return Row(y) + ptrdiff_t{x} * channels; }
  constexpr T& At(int x, int y, int channel = 0) const { return Pixel(x, y)[channel]; }

  /// The band of `count` rows that starts at row `first`.
  constexpr ImageView Rows(int first, int count) const { return {Row(first), width, count, channels, stride}; }

  /// The rectangle at (`x`, `y`), which must lie inside the view.
  constexpr ImageView Crop(int x, int y, int cropWidth, int cropHeight) const {
    return {Pixel(x, y), cropWidth, cropHeight, channels, stride};
  }

  /// The same samples with the rows in the opposite order: a vertical flip that costs nothing.
  constexpr ImageView UpsideDown() const {
    return Empty() ? *this : ImageView{Row(height - 1), width, height, channels, -stride};
  }

  constexpr operator ImageView<const T>() const requires(!std::is_const_v<T>) {
    return {data, width, height, channels, stride};
  }
};

/// A read-only view as a parameter of a template that deduces `T` from another one, so that a writable view converts.
template <typename T>
using ConstView = std::type_identity_t<ImageView<const T>>;

}  // namespace orvex
