/*
 * Computes each red, green or blue sample from two colour differences and a local mean, taken from
 * source rows `y` and `y + 2`. Borders that lack the needed neighbours are filled afterwards from
 * finished samples.
 */
#include "sdk/kernels/complementary.h"

#include <algorithm>

namespace orvex {
namespace {

/// The colour difference that a row carries at `x`.
template <typename T>
int RowChroma(const T* row, int x) {
  return (row[x - 1] + row[x + 1]) / 2 - row[x];
}

template <typename T>
void ConvertRow(ConstView<T> source, int y, T* target, int maxSample) {
  // The two colour differences alternate every second row, so the other one is found two rows further down.
  const T* upper = source.Row(y);
  const T* lower = source.Row(y + 2);
  const bool upperFirst = y % 4 == 0 || y % 4 == 3;
  const T* first = upperFirst ? upper : lower;
  const T* second = upperFirst ? lower : upper;

  for (int x = 1; x < source.width - 1; ++x) {
    // Neighbours and own sample swap roles between even and odd columns. The sign undoes this, so
    // both differences are always odd columns minus even ones.
    const int sign = x % 2 == 0 ? 1 : -1;
    const int s = sign * RowChroma(first, x);
    const int t = sign * RowChroma(second, x);
    const int mean = (upper[x] + upper[x + 1] + lower[x] + lower[x + 1]) / 4;

    // This is the green formula; sites with `x` and `y` of equal parity replace it with red on
    // even rows and blue on odd ones. For mean 100, s = 20 and t = -10, green is 230, red 90 and
    // blue 65.
    int value = 2 * mean - t + s;
    if (x % 2 == y % 2) value = y % 2 == 0 ? (s >> 1) + mean + 2 * t : mean - 2 * s - (t >> 1);
    target[x] = static_cast<T>(std::clamp(value, 0, maxSample));
  }
  // Copying from two columns away keeps the colour of the site.
  target[0] = target[2];
  target[source.width - 1] = target[source.width - 3];
}

}  // namespace

template <Sample T>
void GmcyToBayer(ConstView<T> source, ImageView<T> target, int maxSample) {
  const int height = source.height;
  for (int y = 2; y < height - 2; ++y) ConvertRow<T>(source, y, target.Row(y), maxSample);

  // Runs after the main loop, since it copies finished rows. A distance of two rows preserves the
  // mosaic here too.
  for (int y = 0; y < 2; ++y) {
    std::ranges::copy(target.RowSpan(y + 2), target.Row(y));
    std::ranges::copy(target.RowSpan(height - 4 + y), target.Row(height - 2 + y));
  }
}

template void GmcyToBayer<uint8_t>(ConstView<uint8_t>, ImageView<uint8_t>, int);
template void GmcyToBayer<uint16_t>(ConstView<uint16_t>, ImageView<uint16_t>, int);

}  // namespace orvex
