#include "sdk/kernels/histogram.h"

#include "sdk/kernels/color.h"
#include "sdk/kernels/rows.h"

namespace orvex {
namespace {

size_t BinOf(int sample, int shift, size_t bins) { return std::min(static_cast<size_t>(sample >> shift), bins - 1); }

template <Sample T>
void CountChannel(ImageView<const T> image, int channel, int shift, std::span<uint32_t> counts) {
  for (int y = 0; y < image.height; ++y) {
#pragma GCC unroll 4
    for (int x = 0; x < image.width; ++x) ++counts[BinOf(image.At(x, y, channel), shift, counts.size())];
  }
}

}  // namespace

HistogramCounts& HistogramCounts::operator+=(const HistogramCounts& other) {
  for (int bin = 0; bin < kHistogramBins; ++bin) {
    luma[bin] += other.luma[bin];
    red[bin] += other.red[bin];
    green[bin] += other.green[bin];
    blue[bin] += other.blue[bin];
  }
  return *this;
}

template <Sample T>
void CountHistogram(ImageView<const T> image, ChannelOrder order, int bitDepth, bool grey, HistogramCounts& counts,
                    Simd simd) {
  const int shift = std::max(bitDepth - 8, 0);
  if (grey || image.channels == 1) return CountChannel(image, 0, shift, counts.luma);

  constexpr int kPiece = 1024;
  std::array<T, kPiece> luma;
  for (int y = 0; y < image.height; ++y) {
    for (int left = 0; left < image.width; left += kPiece) {
      const auto piece = image.Crop(left, y, std::min(kPiece, image.width - left), 1);
      ConvertToGrey(piece, ImageView<T>::Packed(luma.data(), piece.width, 1), order, bitDepth, 1.0, simd);
      for (int x = 0; x < piece.width; ++x) {
        ++counts.luma[BinOf(luma[x], shift, kHistogramBins)];
        ++counts.red[BinOf(piece.At(x, 0, RedChannel(order)), shift, kHistogramBins)];
        ++counts.green[BinOf(piece.At(x, 0, kGreenChannel), shift, kHistogramBins)];
        ++counts.blue[BinOf(piece.At(x, 0, BlueChannel(order)), shift, kHistogramBins)];
      }
    }
  }
}

template <Sample T>
void CountSamples(ImageView<const T> image, int channel, std::span<uint32_t> counts) {
  if (!counts.empty()) CountChannel(image, channel, 0, counts);
}

#define ORVEX_INSTANTIATE(T)                                                                         \
  template void CountHistogram(ImageView<const T>, ChannelOrder, int, bool, HistogramCounts&, Simd); \
  template void CountSamples(ImageView<const T>, int, std::span<uint32_t>);
ORVEX_FOR_EACH_SAMPLE(ORVEX_INSTANTIATE)

}  // namespace orvex
