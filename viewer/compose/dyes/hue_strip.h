#pragma once

#include <array>

#include "viewer/compose/composite/composite.h"

namespace skylarq {

inline constexpr int kHueSteps = 360;

/// The hue circle from the base colour on, one colour per degree, at the base colour's saturation and lightness.
std::array<DyeColour, kHueSteps> HueStripColours(DyeColour base = 0x0000FF);
/// The step of the red strip nearest to a colour; the lowest of equally near ones.
int NearestHuePosition(DyeColour colour);

}  // namespace skylarq
