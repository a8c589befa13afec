#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "sdk/kernels/colour_sites.h"
#include "sdk/kernels/image_view.h"
#include "sdk/kernels/simd.h"

namespace orvex {

/// The built-in colour maps are numbered from 1 to this.
inline constexpr int kColorMapCount = 26;

/// The red, green and blue that each sample value is shown in.
template <Sample T>
using Palette = std::array<std::vector<T>, 3>;

/// The name of a built-in map; empty if there is no such map.
std::string_view ColorMapName(int number);

/// Samples a built-in map for every value of `bitDepth` bits; nothing if there is no such map.
template <Sample T>
std::optional<Palette<T>> BuildColorMapLut(int number, int bitDepth);

/// An even blend between two colours, each with red in bits 0-7, green in 8-15 and blue in 16-23.
template <Sample T>
Palette<T> MakePseudoGradient(uint32_t startColor, uint32_t endColor, int bitDepth);

/// Shows each pixel in the palette's colour for its brightness. `grey` promises that its colour samples are equal. A
/// one-channel image stays as it is.
template <Sample T>
void PseudoColor(ImageView<T> image, const Palette<T>& palette, ChannelOrder order, bool grey, Simd simd);

}  // namespace orvex
