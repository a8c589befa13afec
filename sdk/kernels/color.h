#pragma once

#include <array>

#include "sdk/kernels/colour_sites.h"
#include "sdk/kernels/image_view.h"
#include "sdk/kernels/simd.h"

// Colour arithmetic on images of three or four channels; the fourth keeps its value.

namespace orvex {

inline constexpr int kColorCoefBits = 14;

/// A colour matrix in units of 1/16384, row by row. Rows give red, green and blue from red, green and blue.
using ColorCoef = std::array<int32_t, 9>;

/// The BT.601 weights of red, green and blue in a pixel's brightness.
inline constexpr std::array<double, 3> kLumaWeights{0.299, 0.587, 0.114};

constexpr int Luma(int red, int green, int blue) {
  return static_cast<int>(kLumaWeights[0] * red + kLumaWeights[1] * green + kLumaWeights[2] * blue);
}

/// Multiplies each pixel by the matrix, rounds down and clamps to the bit depth. No coefficient makes it overflow.
template <Sample T>
void ApplyColorMatrix(ImageView<T> image, const ColorCoef& matrix, ChannelOrder order, int bitDepth, Simd simd);

/// Sets the colour channels of each pixel to its `Luma` times `scale`, truncated and clamped to the bit depth. `out`
/// may be `source`, or an image with any number of channels.
template <Sample T>
void ConvertToGrey(ConstView<T> source, ImageView<T> out, ChannelOrder order, int bitDepth, double scale, Simd simd);

}  // namespace orvex
