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

}  // namespace skylarq
