/*
 * Blends one line of samples into pixels on every Highway target that was built and that this
 * machine supports, and compares the results bit by bit with those of a plain target. The cases
 * cross kernels and sizes with channel counts and two kinds of levels. Highway's choice of target
 * is global state, so it is set around each blend and given back after it.
 */
#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <algorithm>
#include <random>

#include "viewer/view/blend_rows.h"
#include "viewer/view/resample_taps.h"

namespace skylarq {
namespace {

/// The targets without a vector unit, whose plain way the others must match to the bit.
constexpr int64_t kPlainTargets = HWY_SCALAR | HWY_EMU128;

/// Levels as the rows leave them, and the lanes after the last, which hold anything.
enum class Levels { Noise, Extremes };

// The samples are 0 to 255, or just 0 and 255 to push the sums to their limits. The four lanes
// after them get any 16-bit value, so that a target which lets them into a pixel is likely to
// differ from the plain one.
std::vector<uint16_t> Line(size_t samples, Levels levels, std::minstd_rand& random) {
  std::vector<uint16_t> line(samples + 4);
  for (uint16_t& level : line) level = levels == Levels::Noise ? random() % 256 : random() % 2 * 255;
  for (size_t i = samples; i < line.size(); ++i) line[i] = random();
  return line;
}

TEST(BlendColumns, MatchesThePlainWayOnEveryTarget) {
  // Shrunk and enlarged by each kernel, whole and in part, and rows shorter than a vector or one pixel wide.
  struct Axis {
    Interpolation kernel;
    int source;
    int scaled;
    // The part of the scaled line that is made: 37 pixels with origin 5 and length 23 give pixels
    // 5 to 27.
    int origin;
    int length;
  };
  const Axis kAxes[] = {
      {Interpolation::Automatic, 2448, 725, 0, 725}, {Interpolation::Automatic, 97, 40, 0, 40},
      {Interpolation::Area, 101, 37, 5, 23},         {Interpolation::Automatic, 37, 148, 50, 60},
      {Interpolation::Automatic, 1195, 1, 0, 1},     {Interpolation::Nearest, 97, 300, 11, 171},
      {Interpolation::Nearest, 61, 61, 0, 61},       {Interpolation::Nearest, 300, 97, 3, 7},
      {Interpolation::Linear, 97, 43, 0, 43},        {Interpolation::Linear, 37, 150, 3, 77},
      {Interpolation::Linear, 10, 1, 0, 1},          {Interpolation::Cubic, 203, 61, 0, 61},
      {Interpolation::Cubic, 41, 200, 7, 131},       {Interpolation::Cubic, 2, 17, 0, 17},
      {Interpolation::Lanczos, 300, 37, 0, 37},      {Interpolation::Lanczos, 37, 148, 50, 60},
      {Interpolation::Lanczos, 5, 3, 0, 3},          {Interpolation::Lanczos, 1, 9, 0, 9},
      {Interpolation::Lanczos, 2448, 1195, 1, 1193},
  };
  const std::vector<int64_t> targets = hwy::SupportedAndGeneratedTargets();
  // Targets are single bits, so the mask finds whichever plain one was built; without one there is
  // nothing to compare with.
  const auto plain = std::ranges::find_if(targets, [](int64_t target) { return (target & kPlainTargets) != 0; });
  ASSERT_NE(plain, targets.end());
  // The default seed makes each run draw the same levels.
  std::minstd_rand random;
  for (const Axis& axis : kAxes) {
    const bool hasLobes = axis.kernel == Interpolation::Cubic || axis.kernel == Interpolation::Lanczos;
    // Cubic and Lanczos have negative weights, so their sums can fall below zero.
    const FixedPoint sums = hasLobes ? kSignedSums : kPositiveSums;
    const Taps taps(axis.source, axis.scaled, axis.origin, axis.length, axis.kernel, sums);
    for (const int channels : {1, 3, 4}) {
      for (const Levels levels : {Levels::Noise, Levels::Extremes}) {
        const std::vector<uint16_t> line = Line(size_t{1} * taps.Length() * channels, levels, random);
        const auto blend = [&](int64_t target) {
          hwy::SetSupportedTargetsForTest(target);
          std::vector<uint32_t> pixels(taps.first.size());
          BlendColumns(taps.Columns(), channels, sums, line, pixels);
          // Zero lifts the restriction, so that the next choice starts from all targets again.
          hwy::SetSupportedTargetsForTest(0);
          return pixels;
        };
        const std::vector<uint32_t> expected = blend(*plain);
        for (const int64_t target : targets) {
          ASSERT_EQ(blend(target), expected) << hwy::TargetName(target) << ", kernel " << static_cast<int>(axis.kernel)
                                             << ", " << axis.source << " to " << axis.scaled << " from " << axis.origin
                                             << ", " << channels << " channels, levels " << static_cast<int>(levels);
        }
      }
    }
  }
}

}  // namespace
}  // namespace skylarq
