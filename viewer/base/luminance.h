#pragma once

namespace skylarq {

/// BT.601 luminance of samples of up to 16 bits, rounded to the nearest level.
constexpr int Luminance(int red, int green, int blue) { return (299 * red + 587 * green + 114 * blue + 500) / 1000; }

}  // namespace skylarq
