/*
 * Converts packed 4:2:2 video to RGB by table lookup. The tables hold what each byte value
 * contributes to a colour, computed at compile time, and YuvToRgb sums and clamps these for each
 * pixel, with the chroma of a group shared by its two pixels.
 */
#include "sdk/kernels/yuv.h"

#include "sdk/kernels/rows.h"

namespace orvex {
namespace {

using Contribution = std::array<int16_t, 256>;

constexpr Contribution MakeContribution(int zero, float weight) {
  Contribution table{};
  for (int value = 0; value < 256; ++value) {
    // Each product loses its fraction before any sum is formed: a V of 255 adds 127 * 1.596 =
    // 202.692 to red, stored as 202.
    table[value] = static_cast<int16_t>(static_cast<float>(value - zero) * weight);
  }
  return table;
}

constexpr int kBlackY = 16;
constexpr int kNeutralChroma = 128;

constexpr Contribution kYToAll = MakeContribution(kBlackY, 1.164F);
constexpr Contribution kVToRed = MakeContribution(kNeutralChroma, 1.596F);
constexpr Contribution kUToBlue = MakeContribution(kNeutralChroma, 2.018F);
constexpr Contribution kUFromGreen = MakeContribution(kNeutralChroma, 0.391F);
constexpr Contribution kVFromGreen = MakeContribution(kNeutralChroma, 0.813F);

}  // namespace

void YuvToRgb(const uint8_t* source, YuvLayout layout, ImageView<uint8_t> out, ChannelOrder order) {
  constexpr size_t kGroupBytes = 4;
  constexpr int kLimit = 255;
  if (out.Empty()) return;

  // With an odd width a group runs on into the next row, so pixels are counted through the frame.
  const size_t end = static_cast<size_t>(out.width) * static_cast<size_t>(out.height) / 2 * 2;
  size_t index = 0;
  for (int y = 0; y < out.height; ++y) {
    // A 3 x 3 frame has an `end` of 8, so the loop stops before its ninth pixel.
    for (int x = 0; x < out.width && index < end; ++x, ++index) {
      // Pixel 5 is the second of group 2, whose bytes start at offset 8.
      const uint8_t* group = source + index / 2 * kGroupBytes;
      const int luma = kYToAll[group[index % 2 == 0 ? layout.firstY : layout.secondY]];
      const uint8_t u = group[layout.u];
      const uint8_t v = group[layout.v];
      uint8_t* pixel = out.Pixel(x, y);
      pixel[RedChannel(order)] = ClampSample<uint8_t>(luma + kVToRed[v], kLimit);
      pixel[kGreenChannel] = ClampSample<uint8_t>(luma - kUFromGreen[u] - kVFromGreen[v], kLimit);
      pixel[BlueChannel(order)] = ClampSample<uint8_t>(luma + kUToBlue[u], kLimit);
    }
  }
}

}  // namespace orvex
