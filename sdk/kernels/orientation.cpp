/*
 * Mirrors, flips and rotates by moving whole pixels, so the order of the channels within each is
 * kept. Mirroring, flipping and the half turn swap in place, the half turn being made of the other
 * two. The quarter turn copies into a separate image as a transposition with the rows of the
 * output reversed.
 */
#include "sdk/kernels/orientation.h"

#include <cstring>

#include "sdk/kernels/rows.h"

#define ORVEX_VECTOR_SOURCE "sdk/kernels/vector/orientation.h"
#include "sdk/kernels/vector/each_target.h"

namespace orvex {
namespace {

/// Goes tile by tile, so that the columns it reads stay in the cache until all their pixels have been used.
template <int kChannels, Sample T>
void Transpose(ImageView<const T> source, ImageView<T> out) {
  // Each strip of 64 output columns reads the same 64 source rows from one end to the other.
  constexpr int kTile = 64;
  for (int left = 0; left < out.width; left += kTile) {
    const int right = std::min(left + kTile, out.width);
    for (int y = 0; y < out.height; ++y) {
#pragma GCC unroll 4
      for (int x = left; x < right; ++x) {
        std::memcpy(out.Row(y) + x * kChannels, source.Row(x) + y * kChannels, kChannels * sizeof(T));
      }
    }
  }
}

}  // namespace

template <Sample T>
void MirrorLeftRight(ImageView<T> image, Simd simd) {
  const auto vectorForm = ORVEX_VECTOR_FORM(simd, MirrorRow<T>);
  for (int y = 0; y < image.height; ++y) {
    // The vector form returns how many pixels at the left have already changed places with their
    // counterparts at the right. In an odd width the middle pixel stays: of 5, pixels 0 and 4
    // swap, then 1 and 3.
    for (int x = vectorForm(image.Row(y), image.width, image.channels); x < image.width / 2; ++x) {
      std::swap_ranges(image.Pixel(x, y), image.Pixel(x + 1, y), image.Pixel(image.width - 1 - x, y));
    }
  }
}

template <Sample T>
void FlipTopBottom(ImageView<T> image) {
  std::array<T, 2048> held;
  for (int y = 0; y < image.height / 2; ++y) {
    // Rows longer than the buffer go in pieces: 5000 samples as 2048, 2048 and 904.
    for (size_t first = 0; first < image.RowSamples(); first += held.size()) {
      const size_t count = std::min(held.size(), image.RowSamples() - first);
      T* upper = image.Row(y) + first;
      T* lower = image.Row(image.height - 1 - y) + first;
      std::copy_n(upper, count, held.data());
      std::copy_n(lower, count, upper);
      std::copy_n(held.data(), count, lower);
    }
  }
}

template <Sample T>
void Rotate180(ImageView<T> image, Simd simd) {
  // Row by row from the outside, so that each is mirrored while it is still in the cache.
  for (int y = 0; y < image.height / 2; ++y) {
    ImageView<T> pair = image.Rows(y, 2);
    // Stretches the stride so that row 1 of the pair is the counterpart of row `y`. With height 5
    // and `y` 1 the factor is 2, which pairs rows 1 and 3.
    pair.stride *= image.height - 1 - 2 * y;
    FlipTopBottom(pair);
    MirrorLeftRight(pair, simd);
  }
  // An odd height leaves a middle row that only needs mirroring; an even one gives a band of no
  // rows.
  MirrorLeftRight(image.Rows(image.height / 2, image.height % 2), simd);
}

template <Sample T>
void Rotate90(ConstView<T> source, ImageView<T> out) {
  // Source column 0 lands in the bottom row of `out`: rows ABC and DEF become CF, BE and AD.
  if (out.channels == 1) return Transpose<1>(source, out.UpsideDown());
  if (out.channels == 3) return Transpose<3>(source, out.UpsideDown());
  Transpose<4>(source, out.UpsideDown());
}

#define ORVEX_INSTANTIATE(T)                         \
  template void MirrorLeftRight(ImageView<T>, Simd); \
  template void FlipTopBottom(ImageView<T>);         \
  template void Rotate180(ImageView<T>, Simd);       \
  template void Rotate90(ConstView<T>, ImageView<T>);
ORVEX_FOR_EACH_SAMPLE(ORVEX_INSTANTIATE)

}  // namespace orvex
