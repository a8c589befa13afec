#pragma once

#include <array>
#include <span>

#include "sdk/kernels/colour_sites.h"
#include "sdk/kernels/image_view.h"
#include "sdk/kernels/simd.h"

// The counters add to what is there, so bands can be counted one by one. A sample beyond the last bin counts in it.

namespace orvex {

inline constexpr int kHistogramBins = 256;

/// How often the top eight bits of the samples take each value.
struct HistogramCounts {
  using Bins = std::array<uint32_t, kHistogramBins>;

  Bins luma{};
  Bins red{};
  Bins green{};
  Bins blue{};

  HistogramCounts& operator+=(const HistogramCounts& other);
  bool operator==(const HistogramCounts&) const = default;
};

/// With `grey`, or with one channel, only `luma` is counted, from the first sample of each pixel.
template <Sample T>
void CountHistogram(ImageView<const T> image, ChannelOrder order, int bitDepth, bool grey, HistogramCounts& counts,
                    Simd simd);

/// Counts one channel at full depth.
template <Sample T>
void CountSamples(ImageView<const T> image, int channel, std::span<uint32_t> counts);

/// Counts three channels at full depth, the channel `channels[i]` into the `i`th third of `counts`.
template <Sample T>
void CountColourSamples(ImageView<const T> image, std::array<int, kColorChannels> channels, std::span<uint32_t> counts);

}  // namespace orvex
