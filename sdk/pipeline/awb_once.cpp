/*
 * Measures the mean of each colour inside an area, derives gains that bring red and blue to the
 * level of green, and applies them to the whole bitmap through one lookup table per channel.
 * AwbOnceBitmap clips the area and picks the sample type; Balance makes all its checks before it
 * changes a pixel.
 */
#include "sdk/pipeline/awb_once.h"

#include <algorithm>
#include <limits>

#include "sdk/base/log.h"
#include "sdk/kernels/balance.h"
#include "sdk/kernels/lookup.h"
#include "sdk/pipeline/engine/color_tables.h"

namespace orvex {
namespace {

template <Sample T>
HRESULT Balance(void* pixels, Size size, const Rect& area, int bitDepth) {
  const auto image = ImageView<T>::Padded(static_cast<T*>(pixels), size.width, size.height, kColorChannels);
  const auto measured = image.UpsideDown().Crop(area.left, area.top, area.Width(), area.Height());
  const ColorSums sums = SumChannels<T>(measured, ChannelOrder::Bgr);

  WbGains gains = kUnityGains;
  const double green = sums.sum[1] / sums.count[1];
  for (const size_t color : {0U, 2U}) {
    const double mean = sums.sum[color] / sums.count[color];
    if (mean <= std::numeric_limits<float>::epsilon()) return S_FALSE;
    const double gain = kUnityGain * green / mean;
    if (gain < 1 || gain > std::numeric_limits<int32_t>::max()) return S_FALSE;
    gains[color] = static_cast<int32_t>(gain);
  }
  if (gains == kUnityGains) return S_FALSE;

  // Dividing by the smallest gain keeps every factor at 1 or more, so no channel is darkened:
  // gains of 1.5, 1 and 0.8 become 1.875, 1.25 and 1.
  const double weakest = *std::min_element(gains.begin(), gains.end());
  std::array<std::vector<T>, 3> tables;
  for (size_t color = 0; color < tables.size(); ++color) {
    const double factor = gains[color] / weakest;
    tables[color] = Tabulate<T>(bitDepth, [&](int value) { return value * factor; });
  }
  // Reversed, because the pixels start with blue and the gains with red.
  ApplyChannelTables<T>(image, {tables[2], tables[1], tables[0]}, SimdIf(HasPrivateFlag(PrivateFlag::kSimd)));
  return S_OK;
}

}  // namespace

HRESULT AwbOnceBitmap(void* pixels, Size size, const Rect& area, int bits) {
  const Rect inside = area.Intersected(Rect::FromSize(size));
  if (!pixels || inside.IsEmpty() || bits > 16) return S_FALSE;
  return bits <= 8 ? Balance<uint8_t>(pixels, size, inside, 8) : Balance<uint16_t>(pixels, size, inside, bits);
}

}  // namespace orvex
