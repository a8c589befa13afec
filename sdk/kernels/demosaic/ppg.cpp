// Gradient-directed interpolation: green first, along the direction of least change; then red and blue, which are
// made to follow the green of their neighbours.

#include <cstdlib>

#include "sdk/kernels/demosaic/methods.h"

namespace orvex {
namespace {

struct Step {
  int down;
  int right;
};

/// Up, right, left and down: of equal gradients the first wins.
constexpr Step kGreenDirections[] = {{-1, 0}, {0, 1}, {0, -1}, {1, 0}};

}  // namespace
}  // namespace orvex

#define ORVEX_VECTOR_SOURCE "sdk/kernels/vector/ppg.h"
#include "sdk/kernels/vector/each_target.h"

namespace orvex {
namespace {

template <Sample T>
int GreenAt(const MosaicRow<T>& row, int x) {
  const auto s = [&](int down, int right) -> int { return row.raw[down][x + right]; };
  if (row.IsGreen(x)) return s(0, 0);
  const auto gradient = [&](Step step) {
    return std::abs(s(step.down, step.right) - s(-step.down, -step.right)) +
           2 * std::abs(s(2 * step.down, 2 * step.right) - s(0, 0));
  };
  const auto [dy, dx] = *std::ranges::min_element(kGreenDirections, {}, gradient);
  return row.Clamp((3 * s(dy, dx) + s(-dy, -dx) + s(0, 0) - s(2 * dy, 2 * dx)) / 4);
}

template <Sample T>
void FillGreenRow(const Mosaic<T>& raw, int y, T* green, Simd simd) {
  ForEachBorderColumn(raw.samples, y, [&](int x) { green[x] = BorderPixel(raw, x, y)[kGreenChannel]; });
  if (!IsInterior(y, raw.samples.height)) return;
  const MosaicRow<T> row(raw, y);
  const int end = raw.samples.width - kBorder;
  for (int x = kBorder + ORVEX_VECTOR_FORM(simd, PpgGreenRow<T>)(row, green, end); x < end; ++x) {
    green[x] = static_cast<T>(GreenAt(row, x));
  }
}

template <Sample T>
void PutPixel(const MosaicRow<T>& row, const RowWindow<T>& greens, int x, T* pixel) {
  const auto s = [&](int down, int right) -> int { return row.raw[down][x + right]; };
  const auto g = [&](int down, int right) -> int { return greens[down][x + right]; };
  const int green = g(0, 0);

  // The colour of the two neighbours one step back and one step on. Where green runs steadily from one to the other,
  // so does that colour; at a ridge or a valley it takes a share of green's bend.
  const auto between = [&](int dy, int dx) {
    const int a = s(-dy, -dx);
    const int b = s(dy, dx);
    const int greenA = g(-dy, -dx);
    const int greenB = g(dy, dx);
    if (std::min(greenA, greenB) < green && green < std::max(greenA, greenB)) {
      return row.Clamp(a + static_cast<int>(int64_t{green - greenA} * (b - a) / (greenB - greenA)));
    }
    return row.Clamp((2 * green - greenA - greenB) / 4 + ((a + b) >> 1));
  };
  if (row.IsGreen(x)) return row.Put(pixel, between(0, 1), green, between(1, 0));

  const auto diagonalGradient = [&](int dx) {
    return std::abs(s(0, 0) - s(2, 2 * dx)) + std::abs(s(0, 0) - s(-2, -2 * dx)) + std::abs(s(-1, -dx) - s(1, dx)) +
           std::abs(g(1, dx) - green) + std::abs(g(-1, -dx) - green);
  };
  row.Put(pixel, s(0, 0), green, between(1, diagonalGradient(1) < diagonalGradient(-1) ? 1 : -1));
}

}  // namespace

template <Sample T>
void InterpolatePpg(const Mosaic<T>& raw, int firstRow, ImageView<T> out, Scratch& scratch, Simd simd) {
  const auto vectorForm = ORVEX_VECTOR_FORM(simd, PpgColorRow<T>);
  const RowRing<T> greens(scratch.Image<T>(out.width, RowRing<T>::kRows), 0);
  const int end = out.width - kBorder;

  FillGreenRow(raw, firstRow - 1, greens[firstRow - 1], simd);
  FillGreenRow(raw, firstRow, greens[firstRow], simd);
  for (int y = firstRow; y < firstRow + out.height; ++y) {
    FillGreenRow(raw, y + 1, greens[y + 1], simd);
    const MosaicRow<T> row(raw, y);
    const RowWindow<T> window = greens.Around(y);
    for (int x = kBorder + vectorForm(row, window, out.Row(y - firstRow), out.channels, end); x < end; ++x) {
      PutPixel(row, window, x, out.Pixel(x, y - firstRow));
    }
  }
}

#define ORVEX_INSTANTIATE(T) template void InterpolatePpg(const Mosaic<T>&, int, ImageView<T>, Scratch&, Simd);
ORVEX_FOR_EACH_SAMPLE(ORVEX_INSTANTIATE)

}  // namespace orvex
