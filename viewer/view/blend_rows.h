#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

namespace skylarq {

/// Weighted sums of 8-bit levels are kept in 16 bits. Kernels with negative lobes give up two bits of their weights,
/// for room on both sides.
struct FixedPoint {
  static constexpr int kBrightest = 255;

  int shift;  ///< the weights add up to two to this power
  int bias;   ///< levels of room below zero

  /// What a sum starts from; it includes the half for rounding.
  uint16_t Zero() const { return static_cast<uint16_t>((bias << shift) + (1 << (shift - 1))); }
  uint16_t Level(uint16_t sum) const { return static_cast<uint16_t>(std::clamp((sum >> shift) - bias, 0, kBrightest)); }
};

inline constexpr FixedPoint kPositiveSums{8, 0};
inline constexpr FixedPoint kSignedSums{6, 256};

/// Consecutive rows of an image, from some column on, and a weight for each.
struct WeightedRows {
  const uint8_t* first;
  size_t stride;
  int sampleBits;  ///< above eight, a sample has two bytes and its top eight bits count
  std::span<const int16_t> weights;
};

/// Fills `levels` with the weighted means of the rows' samples.
void BlendRows(const WeightedRows& rows, FixedPoint sums, std::span<uint16_t> levels);

/// The pixels of a row, each made of `count` consecutive pixels of a line of levels, with a weight for each.
struct WeightedColumns {
  std::span<const int> first;  ///< the first pixel that each weighs
  int begin;                   ///< the pixel that the line starts at
  int count;
  std::span<const int16_t> weights;  ///< tap after tap: the first weight of every pixel, then the second, and so on
};

/// Fills `pixels`, in 32-bit RGB, with the weighted means of the levels, which hold `channels` (1, 3 or 4) a pixel:
/// blue, green and red, or grey. A pixel's levels are read as four lanes, so the line has room for three after its
/// last.
void BlendColumns(const WeightedColumns& columns, int channels, FixedPoint sums, std::span<const uint16_t> levels,
                  std::span<uint32_t> pixels);

}  // namespace skylarq
