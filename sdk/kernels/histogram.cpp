#include "sdk/kernels/histogram.h"

#include <limits>
#include <utility>

#include "sdk/kernels/color.h"
#include "sdk/kernels/rows.h"

namespace orvex {
namespace {

size_t BinOf(int sample, int shift, size_t bins) { return std::min(static_cast<size_t>(sample >> shift), bins - 1); }

constexpr size_t kByteValues = 256;
/// Neighbouring pixels mostly fall in the same bin, and counting one would wait for the count before it: with a table
/// for each of these pixels in turn, the counts of neighbours go ahead side by side.
constexpr int kTallies = 4;
/// The tables count in 16 bits, which halves the cache they take, and are added to the counts before one could pass
/// its top: a pixel adds one to one bin of each channel, so no bin passes this many pixels.
constexpr ptrdiff_t kTallyRoom = std::numeric_limits<uint16_t>::max();

/// Counts every 8-bit sample of the `N` channels, the channel `channels[i]` into the first 256 bins of `counts[i]`.
template <size_t N>
void CountBytes(ImageView<const uint8_t> image, std::array<int, N> channels, std::array<uint32_t*, N> counts) {
  using Tally = std::array<std::array<uint16_t, kByteValues>, N>;
  std::array<Tally, kTallies> tallies{};
  const auto addUp = [&] {
    for (size_t i = 0; i < N; ++i) {
      for (size_t value = 0; value < kByteValues; ++value) {
        for (Tally& tally : tallies) counts[i][value] += std::exchange(tally[i][value], uint16_t{0});
      }
    }
  };
  const ptrdiff_t step = image.channels;
  ptrdiff_t tallied = 0;
  for (int y = 0; y < image.height; ++y) {
    for (ptrdiff_t left = 0; left < image.width;) {
      if (tallied == kTallyRoom) {
        addUp();
        tallied = 0;
      }
      const ptrdiff_t run = std::min(ptrdiff_t{image.width} - left, kTallyRoom - tallied);
      const uint8_t* pixel = image.Row(y) + left * step;
      const uint8_t* const end = pixel + run * step;
      for (; end - pixel >= kTallies * step; pixel += kTallies * step) {
#pragma GCC unroll 4
        for (int turn = 0; turn < kTallies; ++turn) {
#pragma GCC unroll 3
          for (size_t i = 0; i < N; ++i) ++tallies[turn][i][pixel[turn * step + channels[i]]];
        }
      }
      for (; pixel < end; pixel += step) {
        for (size_t i = 0; i < N; ++i) ++tallies[0][i][pixel[channels[i]]];
      }
      left += run;
      tallied += run;
    }
  }
  addUp();
}

template <Sample T>
void CountChannel(ImageView<const T> image, int channel, int shift, std::span<uint32_t> counts) {
  if constexpr (sizeof(T) == 1) {
    if (shift == 0 && counts.size() >= kByteValues) return CountBytes<1>(image, {channel}, {counts.data()});
  }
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

/// One pass over the pixels, which costs a third of one pass a channel.
template <Sample T>
void CountColourSamples(ImageView<const T> image, std::array<int, kColorChannels> channels,
                        std::span<uint32_t> counts) {
  const size_t bins = counts.size() / kColorChannels;
  if (bins == 0) return;
  uint32_t* const first = counts.data();
  uint32_t* const second = first + bins;
  uint32_t* const third = second + bins;
  // No 8-bit sample passes the last of 256 bins, and bytes are counted without the bound.
  if constexpr (sizeof(T) == 1) {
    if (bins >= kByteValues) return CountBytes<kColorChannels>(image, channels, {first, second, third});
  }
  const auto [a, b, c] = channels;
  for (int y = 0; y < image.height; ++y) {
    const T* pixel = image.Row(y);
    const T* const end = pixel + ptrdiff_t{image.width} * image.channels;
    for (; pixel < end; pixel += image.channels) {
      ++first[BinOf(pixel[a], 0, bins)];
      ++second[BinOf(pixel[b], 0, bins)];
      ++third[BinOf(pixel[c], 0, bins)];
    }
  }
}

#define ORVEX_INSTANTIATE(T)                                                                         \
  template void CountHistogram(ImageView<const T>, ChannelOrder, int, bool, HistogramCounts&, Simd); \
  template void CountSamples(ImageView<const T>, int, std::span<uint32_t>);                          \
  template void CountColourSamples(ImageView<const T>, std::array<int, kColorChannels>, std::span<uint32_t>);
ORVEX_FOR_EACH_SAMPLE(ORVEX_INSTANTIATE)

}  // namespace orvex
