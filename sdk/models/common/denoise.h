#pragma once

#include <array>
#include <cstdint>

#include "sdk/usb/reg_list.h"

namespace orvex {

/// The weights, each 0 to 15, of the bilateral filter in an FPGA.
struct BilateralWeights {
  std::array<uint16_t, 64> range{};    ///< By difference in brightness.
  std::array<uint16_t, 25> spatial{};  ///< By distance, 5 x 5 row by row.
  uint16_t control = 0;                ///< Bypasses the filter at level 0.
};

BilateralWeights CalcBilateral(uint8_t level);

/// Where a board keeps the weights that it uses: 22 by range, 6 by distance, and a last word.
struct DenoiseMap {
  enum class Last : uint8_t { Level, Control };

  std::array<uint16_t, 28> weights{};
  uint16_t lastRegister = 0;
  Last last = Last::Level;

  /// A board whose weights lie `stride` apart.
  static constexpr DenoiseMap Consecutive(uint16_t first, uint16_t stride, uint16_t lastRegister, Last last) {
    DenoiseMap map{{}, lastRegister, last};
    for (size_t i = 0; i < map.weights.size(); ++i) map.weights[i] = static_cast<uint16_t>(first + i * stride);
    return map;
  }
};

/// The 29 writes that set a denoise level.
RegList DenoiseRegisters(const DenoiseMap& map, uint8_t level);

}  // namespace orvex
