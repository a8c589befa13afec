#pragma once

#include <cstddef>
#include <cstdint>

namespace orvex {

/// A width and a height in pixels.
struct Size {
  int32_t width = 0;
  int32_t height = 0;

  constexpr size_t Area() const { return static_cast<size_t>(width) * static_cast<size_t>(height); }
  constexpr bool operator==(const Size&) const = default;
};

/// A pixel rectangle whose right and bottom edges are exclusive. Laid out like the rectangle of the C API.
struct Rect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;

  static constexpr Rect FromSize(Size size) { return {0, 0, size.width, size.height}; }
  static constexpr Rect FromOrigin(int32_t x, int32_t y, int32_t width, int32_t height) {
    return {x, y, x + width, y + height};
  }

  constexpr int32_t Width() const { return right - left; }
  constexpr int32_t Height() const { return bottom - top; }
  constexpr Size Extent() const { return {Width(), Height()}; }

  /// True when the rectangle covers no pixel.
  constexpr bool IsEmpty() const { return right <= left || bottom <= top; }
  /// True when all four edges are zero, which is how "no region" is spelt.
  constexpr bool IsNull() const { return *this == Rect{}; }

  constexpr bool Contains(int32_t x, int32_t y) const { return x >= left && x < right && y >= top && y < bottom; }
  constexpr bool Contains(const Rect& other) const {
    return other.left >= left && other.top >= top && other.right <= right && other.bottom <= bottom;
  }

  constexpr Rect Translated(int32_t dx, int32_t dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }

  /// The common part of two rectangles; empty when they do not meet.
  constexpr Rect Intersected(const Rect& other) const {
    return {left > other.left ? left : other.left, top > other.top ? top : other.top,
            right < other.right ? right : other.right, bottom < other.bottom ? bottom : other.bottom};
  }

  constexpr bool operator==(const Rect&) const = default;
};

/// One side of a frame after binning: unchanged for a factor of 1, otherwise divided and rounded down to even.
constexpr int32_t BinnedLength(int32_t length, int32_t factor) { return factor > 1 ? (length / factor) & ~1 : length; }

constexpr Size BinnedSize(Size size, int32_t factor) {
  return {BinnedLength(size.width, factor), BinnedLength(size.height, factor)};
}

}  // namespace orvex
