#pragma once

#include <cstdint>

#include "sdk/kernels/simd.h"

namespace orvex {

/// Converts a caller's frame into top-down B, G, R pixels of `bitCount` bits: 24 or 32, or from deep samples also 48
/// or 64. Rows are padded to four bytes. Returns false, with nothing written, for what it cannot convert.
///
/// `fourCc` names the input: "MONO" or "YYYY" is grey; "YUY2" or "YUYV" is 4:2:2 video, which ignores both bit
/// counts and gives 24-bit rows without padding; anything else is a Bayer order, "GBRG" if it is not a known one.
bool DeBayer(uint32_t fourCc, int width, int height, const void* input, void* output, int bitDepth, int bitCount,
             Simd simd);

}  // namespace orvex
