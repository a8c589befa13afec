#pragma once

// The lenses that cameras with an electronic mount may report, with the focus curves of those that have been
// calibrated.

#include <cstdint>
#include <optional>
#include <span>

namespace orvex {

/// The coefficients of one focal length's focus polynomial, highest power first.
struct FocusCurve {
  uint16_t focal = 0;  ///< Millimetres.
  double c6 = 0, c5 = 0, c4 = 0, c3 = 0, c2 = 0, c1 = 0, c0 = 0;
};

/// A focal length of a lens's curve set; without coefficients until it has been calibrated.
struct FocalLength {
  uint16_t focal = 0;
  std::optional<FocusCurve> curve;
};

struct LensEntry {
  uint16_t id = 0;
  uint16_t nearLimit = 0;  ///< The working distances that the curves cover: near inclusive, far exclusive.
  uint16_t farLimit = 0;
  const char* name = nullptr;
  std::span<const FocalLength> focals;  ///< Ascending; empty for a lens without curves.
};

/// The lens whose id is the low 16 bits of `id`, or null. 0 is no lens.
const LensEntry* FindLens(uint32_t id);

/// The curve of the first focal length not below `focal`; none when there is no such focal length or it has not been
/// calibrated.
std::optional<FocusCurve> SelectCurve(const LensEntry& lens, uint16_t focal);

/// The focus-motor position for the working distance `x`.
int32_t FocusPolynomial(double x, const FocusCurve& curve);

}  // namespace orvex
