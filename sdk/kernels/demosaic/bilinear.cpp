/*
 * Fills in the missing colours of interior pixels with means of the adjacent samples, the scalar
 * loop taking over each row where the vector form stopped.
 */
#include "sdk/kernels/demosaic/methods.h"

#define ORVEX_VECTOR_SOURCE "sdk/kernels/vector/bilinear.h"
#include "sdk/kernels/vector/each_target.h"

namespace orvex {

template <Sample T>
void InterpolateBilinear(const Mosaic<T>& raw, int firstRow, ImageView<T> out, Simd simd) {
  const auto vectorForm = ORVEX_VECTOR_FORM(simd, BilinearRow<T>);
  // A width of 7 gives 2 + 4 = 6, one column into the right border, so that column's `BorderPixel`
  // value is overwritten; a width of 8 also gives 6, its plain interior.
  const int end = BilinearEnd(out.width);
  for (int y = 0; y < out.height; ++y) {
    const MosaicRow<T> row(raw, firstRow + y);
    for (int x = kBorder + vectorForm(row, out.Row(y), out.channels, end); x < end; ++x) {
      const auto s = [&](int down, int right) -> int { return row.raw[down][x + right]; };
      if (row.IsGreen(x)) {
        // Mixing in the other green of the cell hides a sensor's imbalance between the two.
        row.Put(out.Pixel(x, y), (s(0, -1) + s(0, 1)) >> 1, (s(0, 0) + s(-1, -1)) >> 1, (s(-1, 0) + s(1, 0)) >> 1);
      } else {
        row.Put(out.Pixel(x, y), s(0, 0), (s(0, -1) + s(0, 1) + s(-1, 0) + s(1, 0)) >> 2,
                (s(-1, -1) + s(-1, 1) + s(1, -1) + s(1, 1)) >> 2);
      }
    }
  }
}

#define ORVEX_INSTANTIATE(T) template void InterpolateBilinear(const Mosaic<T>&, int, ImageView<T>, Simd);
ORVEX_FOR_EACH_SAMPLE(ORVEX_INSTANTIATE)

}  // namespace orvex
