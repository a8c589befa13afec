#pragma once

#include <array>
#include <span>

// The control points of the colour maps that follow no rule. For colour_maps.cpp only.

namespace orvex::color_maps {

/// Red, green and blue, each from 0 to 1.
using Point = std::array<float, 3>;
using Points = std::span<const Point>;

extern const Points kBone, kJet, kRainbow, kOcean, kHsv, kPink, kHot, kParula;
extern const Points kMagma, kInferno, kPlasma, kViridis, kCividis, kTwilight, kTwilightShifted, kTurbo;

}  // namespace orvex::color_maps
