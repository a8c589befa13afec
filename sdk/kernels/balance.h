#pragma once

#include <array>

#include "sdk/kernels/colour_sites.h"
#include "sdk/kernels/image_view.h"

// Measuring a rectangle (pass a `Crop`), and the black and white balance that follow. Arrays are red, green, blue.

namespace orvex {

struct ColorSums {
  std::array<double, 3> sum{};
  std::array<uint32_t, 3> count{};
};

/// Sums a mosaic by colour. `sites` are those of the view's own first sample (see `ColourSites::From`).
template <Sample T>
ColorSums SumSites(ImageView<const T> raw, ColourSites sites);

/// Sums a colour image by channel. The only channel of a grey image counts for all three colours.
template <Sample T>
ColorSums SumChannels(ImageView<const T> image, ChannelOrder order);

inline constexpr int32_t kUnityWbGain = 256;

/// The truncated mean of each colour; 0 for one that was not seen.
std::array<int16_t, 3> MeasuredBlackLevels(const ColorSums& sums);

/// The gains that, on top of `userGains`, make the three means equal. Green's is unity, and so are all three if the
/// measurement allows no answer.
std::array<int32_t, 3> MeasuredWbGains(const ColorSums& sums, const std::array<int32_t, 3>& userGains);

/// Scales gains so that the largest is 128, as a camera that is balanced by red, green and blue gains holds them.
std::array<int32_t, 3> NormalizeWbGains(const std::array<int32_t, 3>& gains);

}  // namespace orvex
