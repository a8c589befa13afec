#pragma once

#include <cstdint>

#include "sdk/base/pixel_format.h"
#include "sdk/kernels/simd.h"

namespace orvex {

inline constexpr int kMaxBinFactor = 8;

/// How the samples of a block combine: the high nibble of a binning code. Any other value averages.
enum class BinMethod : uint8_t {
  SaturatingSum = 0x00,
  PlainSum = 0x40,  ///< Drops the carry out of the sample.
  Average = 0x80,
};

/// Bins an unpacked frame without row padding in place; the result starts at `data` and has the `BinnedSize`. With
/// `colour`, a raw frame keeps its mosaic. Formats other than raw and RGB888, and factors outside 2 to 8, leave
/// the frame as it is.
void SoftBin(void* data, int width, int height, int factor, BinMethod method, PixelFormat format, bool colour,
             Simd simd);

}  // namespace orvex
