#pragma once

#include <array>
#include <cstdint>

#include "sdk/base/pixel_format.h"

namespace orvex {

/// The order of the three colour samples of a pixel in memory.
enum class ChannelOrder : uint8_t { Bgr, Rgb };

inline constexpr int kColorChannels = 3;
inline constexpr int kGreenChannel = 1;

constexpr int RedChannel(ChannelOrder order) { return order == ChannelOrder::Bgr ? 2 : 0; }

constexpr int BlueChannel(ChannelOrder order) { return order == ChannelOrder::Bgr ? 0 : 2; }

/// Blue's channel for red's, and red's for blue's.
constexpr int OppositeChannel(int channel) { return 2 - channel; }

/// Rearranges red, green and blue values into the order of the channels, or back.
template <typename T>
constexpr std::array<T, 3> InChannelOrder(const std::array<T, 3>& rgb, ChannelOrder order) {
  return order == ChannelOrder::Rgb ? rgb : std::array<T, 3>{rgb[2], rgb[1], rgb[0]};
}

/// Which output channel holds the colour of each site of a Bayer mosaic. Rows count from the lowest address.
class ColourSites {
 public:
  constexpr ColourSites(BayerOrder bayer, ChannelOrder order) : bayer_(bayer), order_(order) {}

  constexpr ChannelOrder Order() const { return order_; }

  /// The channel of the sample at column `x` of row `y`.
  constexpr int At(int x, int y) const { return (x & 1) == ColorColumn(y) ? RowColor(y) : kGreenChannel; }

  /// The channel of the red or blue sites of row `y`.
  constexpr int RowColor(int y) const { return (y & 1) == RedRow() ? RedChannel(order_) : BlueChannel(order_); }

  /// The first column, 0 or 1, of the red or blue sites of row `y`.
  constexpr int ColorColumn(int y) const { return RedColumn() ^ RedRow() ^ (y & 1); }

  /// The sites of a window whose first sample is (`x`, `y`) of this mosaic.
  constexpr ColourSites From(int x, int y) const { return {CalcBayerOrder(bayer_, x, y), order_}; }

 private:
  // Order 0 has red at column 1 of row 0; bit 0 of the code moves it by a column, bit 1 by a row.
  constexpr int RedColumn() const { return (static_cast<int>(bayer_) & 1) ^ 1; }
  constexpr int RedRow() const { return static_cast<int>(bayer_) >> 1; }

  BayerOrder bayer_;
  ChannelOrder order_;
};

}  // namespace orvex
