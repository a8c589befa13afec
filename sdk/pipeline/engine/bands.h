#pragma once

#include <algorithm>

#include "sdk/kernels/colour_sites.h"
#include "sdk/kernels/scratch.h"
#include "sdk/kernels/worker_pool.h"

namespace orvex {

template <typename T>
ImageView<T> BandOf(ImageView<T> image, RowRange rows) {
  return image.Rows(rows.first, rows.count);
}

/// Working rows that are bound for the caller's image. No stage writes a fourth channel, and demosaicing writes nothing
/// into a tiny frame; in those cases the rows are cleared, so that no stale memory goes with them.
template <Sample T>
ImageView<T> OutgoingBand(Scratch& scratch, int width, int height, int channels) {
  constexpr int kShortestDemosaicSide = 4;
  const ImageView<T> band = scratch.Image<T>(width, height, channels);
  if (channels > kColorChannels || std::min(width, height) < kShortestDemosaicSide) {
    std::fill_n(band.data, band.stride * height, 0);
  }
  return band;
}

}  // namespace orvex
