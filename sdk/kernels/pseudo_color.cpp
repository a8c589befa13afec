/*
 * Colours an image in place, one row at a time: a row is made grey unless it already is, then
 * looked up in the palette's tables.
 */
#include "sdk/kernels/pseudo_color.h"

#include "sdk/kernels/color.h"
#include "sdk/kernels/lookup.h"
#include "sdk/kernels/rows.h"

namespace orvex {

template <Sample T>
void PseudoColor(ImageView<T> image, const Palette<T>& palette, ChannelOrder order, bool grey, Simd simd) {
  if (image.channels < kColorChannels) return;
  const auto tables = InChannelOrder(ChannelTables<T>{palette[0], palette[1], palette[2]}, order);
  for (int y = 0; y < image.height; ++y) {
    const ImageView<T> row = image.Rows(y, 1);
    if (!grey) ConvertToGrey(row, row, order, std::numeric_limits<T>::digits, 1.0, simd);
    // The colour samples of a pixel are equal by now, so one of them can index all three tables.
    ApplyPalette(row, BlueChannel(order), tables, simd);
  }
}

#define ORVEX_INSTANTIATE(T) template void PseudoColor(ImageView<T>, const Palette<T>&, ChannelOrder, bool, Simd);
ORVEX_FOR_EACH_SAMPLE(ORVEX_INSTANTIATE)

}  // namespace orvex
