#pragma once

#include <cstdint>

namespace skylarq {

/// a × b / c with halves rounded away from zero, the product taken wide enough not to overflow; 0 when c is 0, as for
/// a span or a zoom of nothing.
constexpr int64_t MulDiv(int64_t a, int64_t b, int64_t c) {
  if (c == 0) return 0;
  const int64_t product = a * b;
  const int64_t divisor = c < 0 ? -c : c;
  const int64_t magnitude = ((product < 0 ? -product : product) + divisor / 2) / divisor;
  return (product < 0) != (c < 0) ? -magnitude : magnitude;
}

}  // namespace skylarq
