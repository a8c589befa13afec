#include "sdk/models/common/denoise.h"

#include <algorithm>
#include <cmath>

namespace orvex {
namespace {

constexpr uint16_t kFullWeight = 15;
constexpr uint16_t kBypass = 8;
constexpr size_t kKernelSide = 5;

struct Sigmas {
  double range;
  double spatial;
};

/// One row for each ten levels.
constexpr Sigmas kSigmas[] = {{1, 1}, {2, 1}, {4, 1}, {4, 2}, {6, 2}, {8, 2}, {10, 3}, {20, 4}, {35, 8}, {40, 14}};

constexpr uint8_t kRangeTaps[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 13, 16, 19, 22, 25, 28, 31, 36, 41, 46, 51};
constexpr uint8_t kSpatialTaps[] = {0, 1, 6, 10, 11, 12};

uint16_t Gaussian(size_t squaredDistance, double sigma) {
  return static_cast<uint16_t>(kFullWeight * std::exp(-static_cast<double>(squaredDistance) / (2 * sigma * sigma)));
}

}  // namespace

BilateralWeights CalcBilateral(uint8_t level) {
  if (level == 0) return {{kFullWeight}, {kFullWeight}, kBypass};

  const Sigmas sigmas = kSigmas[std::min<size_t>((level - 1) / 10, std::size(kSigmas) - 1)];
  BilateralWeights weights;
  for (size_t i = 0; i < weights.range.size(); ++i) weights.range[i] = Gaussian(i * i, sigmas.range);
  for (size_t i = 0; i < weights.spatial.size(); ++i) {
    const size_t row = i / kKernelSide;
    const size_t column = i % kKernelSide;
    weights.spatial[i] = Gaussian(row * row + column * column, sigmas.spatial);
  }
  return weights;
}

RegList DenoiseRegisters(const DenoiseMap& map, uint8_t level) {
  const BilateralWeights weights = CalcBilateral(level);
  RegList list;
  auto address = map.weights.begin();
  for (const uint8_t tap : kRangeTaps) list.Add(*address++, weights.range[tap]);
  for (const uint8_t tap : kSpatialTaps) list.Add(*address++, weights.spatial[tap]);
  list.Add(map.lastRegister, map.last == DenoiseMap::Last::Level ? level : weights.control);
  return list;
}

}  // namespace orvex
