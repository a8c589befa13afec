// Variable number of gradients: a pixel's missing colours differ from its own as they do, on average, in those of the
// eight directions in which the image changes least.

#include <cstdlib>

#include "sdk/kernels/demosaic/methods.h"

#define ORVEX_VECTOR_SOURCE "sdk/kernels/vector/vng.h"
#include "sdk/kernels/vector/each_target.h"

namespace orvex::plain {
namespace {

// These must be declared before the include: the templates there call them on plain `int`, for
// which no lookup is made at instantiation.
int Distance(int a, int b) { return std::abs(a - b); }
int Halve(int value) { return value >> 1; }
int Quarter(int value) { return value >> 2; }

#define ORVEX_INLINE_LAMBDA
#include "sdk/kernels/demosaic/vng_directions.h"

template <Sample T>
void VngPixel(const MosaicRow<T>& row, int x, T* pixel) {
  const auto s = [&](int down, int right) -> int { return row.raw[down][x + right]; };
  const bool atGreen = row.IsGreen(x);
  const auto directions = atGreen ? LookAround<true>(s) : LookAround<false>(s);
  const auto [least, most] = std::ranges::minmax(directions, {}, &Direction<int>::gradient);
  // Gradients from 10 to 60 give 10 + 30 = 40, and directions up to 40 take part. The least never
  // exceeds the threshold, so `count` is at least 1; in a flat area all eight count.
  const int threshold = least.gradient + Halve(most.gradient);

  Direction<int> sum{};
  int count = 0;
  for (const Direction<int>& direction : directions) {
    if (direction.gradient > threshold) continue;
    sum.rowColor += direction.rowColor;
    sum.green += direction.green;
    sum.otherColor += direction.otherColor;
    ++count;
  }
  const int centre = s(0, 0);
  // Only the difference from the site's own colour is carried over, which keeps the site's
  // brightness. At a green site of 100, two directions with totals of 240 for the row's colour and
  // 210 for green give 100 + 30 / 2 = 115.
  const auto missing = [&](int total) {
    return row.Clamp(centre + (total - (atGreen ? sum.green : sum.rowColor)) / count);
  };
  row.Put(pixel, atGreen ? missing(sum.rowColor) : centre, atGreen ? centre : missing(sum.green),
          missing(sum.otherColor));
}

}  // namespace
}  // namespace orvex::plain

namespace orvex {

// `LookAround` reads up to two samples away, which is why rows and columns must stay `kBorder`
// inside the frame.
template <Sample T>
void InterpolateVng(const Mosaic<T>& raw, int firstRow, ImageView<T> out, Simd simd) {
  const auto vectorForm = ORVEX_VECTOR_FORM(simd, VngRow<T>);
  const int end = out.width - kBorder;
  for (int y = 0; y < out.height; ++y) {
    const MosaicRow<T> row(raw, firstRow + y);
    for (int x = kBorder + vectorForm(row, out.Row(y), out.channels, end); x < end; ++x) {
      plain::VngPixel(row, x, out.Pixel(x, y));
    }
  }
}

#define ORVEX_INSTANTIATE(T) template void InterpolateVng(const Mosaic<T>&, int, ImageView<T>, Simd);
ORVEX_FOR_EACH_SAMPLE(ORVEX_INSTANTIATE)

}  // namespace orvex
