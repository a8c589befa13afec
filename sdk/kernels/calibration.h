#pragma once

#include <optional>

#include "sdk/kernels/colour_sites.h"
#include "sdk/kernels/image_view.h"
#include "sdk/kernels/simd.h"

// Flat-field, dark-field and fixed-pattern correction. Sums and tables are one-channel planes of the frame's size. A
// colour frame has three of each, and `channel` picks the sample of each pixel that a plane belongs to.

namespace orvex {

/// Flat-field gains have twelve fractional bits.
inline constexpr int kFfcGainBits = 12;

/// Adds a frame to the sums of a capture.
template <Sample T>
void Accumulate(ImageView<const T> frame, ImageView<uint32_t> sums, int channel = 0);

/// The gains that bring each pixel to the mean of its colour (of the whole plane, without `sites`). Returns false,
/// with nothing written, if a colour had no light.
[[nodiscard]] bool FfcCompute(ImageView<const uint32_t> sums, std::optional<ColourSites> sites, int bitDepth,
                              ImageView<uint32_t> gains);

/// The mean of the `frames` frames summed, which are at least one.
template <Sample T>
void DfcCompute(ImageView<const uint32_t> sums, int frames, ImageView<T> dark);

/// How far each pixel's mean lies from the mean of its colour. Fails as `FfcCompute` does.
[[nodiscard]] bool FpncCompute(ImageView<const uint32_t> sums, std::optional<ColourSites> sites, int frames,
                               ImageView<int32_t> offsets);

/// Multiplies by the gains, stopping at the bit depth's maximum.
template <Sample T>
void ApplyFfcGain(ImageView<T> frame, ImageView<const uint32_t> gains, int bitDepth, Simd simd, int channel = 0);

/// Subtracts the dark frame, stopping at 0.
template <Sample T>
void SubtractDark(ImageView<T> frame, ConstView<T> dark, Simd simd, int channel = 0);

/// Subtracts the offsets and clamps to the bit depth.
template <Sample T>
void ApplyFpnc(ImageView<T> frame, ImageView<const int32_t> offsets, int bitDepth, Simd simd, int channel = 0);

}  // namespace orvex
