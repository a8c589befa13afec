#pragma once

namespace skylarq {

/// The weights of BT.601 are given in these parts of a level.
constexpr int kLuminanceScale = 1000;

/// BT.601 luminance of samples of up to 16 bits, in thousandths of a level.
constexpr int LuminanceThousandths(int red, int green, int blue) { return 299 * red + 587 * green + 114 * blue; }

/// BT.601 luminance of samples of up to 16 bits, rounded to the nearest level.
constexpr int Luminance(int red, int green, int blue) {
  return (LuminanceThousandths(red, green, blue) + kLuminanceScale / 2) / kLuminanceScale;
}

/// The same, cut down to the level below, as a line profile reads it. Worked out in whole thousandths, so that a grey
/// stays the same level, which weights in floating point would now and then lower by one.
constexpr int LuminanceDown(int red, int green, int blue) {
  return LuminanceThousandths(red, green, blue) / kLuminanceScale;
}

}  // namespace skylarq
