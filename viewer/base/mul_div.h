#pragma once

#include <cstdint>

namespace skylarq {

/// a × b / c with halves rounded away from zero, the product taken wide enough not to overflow.
constexpr int64_t MulDiv(int64_t a, int64_t b, int64_t c) {
  const int64_t product = a * b;
  const int64_t half = (c < 0 ? -c : c) / 2;
  return ((product < 0) == (c < 0) ? product + half : product - half) / c;
}

}  // namespace skylarq
