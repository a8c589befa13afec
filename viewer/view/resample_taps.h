#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "viewer/view/blend_rows.h"
#include "viewer/view/resample.h"

namespace skylarq {

/// For each output pixel along one axis: the `count` source pixels from `first` on, and their weights.
struct Taps {
  Taps(int source, int scaled, int origin, int length, Interpolation kernel, FixedPoint sums);

  /// Rounds the running sum, so that the weights add up to exactly one and a flat area stays flat.
  void Append(const std::vector<double>& exact, int one);

  std::span<const int16_t> WeightsOf(int i) const { return std::span(weights).subspan(size_t{1} * i * count, count); }
  bool Repeats(int i) const { return first[i] == first[i - 1] && std::ranges::equal(WeightsOf(i), WeightsOf(i - 1)); }
  int Begin() const { return first.front(); }
  int Length() const { return first.back() + count - Begin(); }
  /// The weights tap after tap, as a row is made of a line.
  WeightedColumns Columns() const { return {first, Begin(), count, byTap}; }

  int count = 1;
  std::vector<int> first;
  std::vector<int16_t> weights;
  std::vector<int16_t> byTap;
};

}  // namespace skylarq
