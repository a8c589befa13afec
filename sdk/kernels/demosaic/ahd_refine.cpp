#include "sdk/kernels/demosaic/methods.h"
#include "sdk/kernels/wavefront.h"

namespace orvex {
namespace {

/// A part of the image that is refined in one go. Each of its rows lies `kSlant` pixels to the left of the one above.
/// The n-th pixels of all the rows then do not depend on one another, and can share a vector.
template <Sample T>
struct SlantedTile {
  static constexpr int kRows = 16;
  static constexpr int kWidth = 128;
  static constexpr int kSlant = 6;
  static_assert((kRows + 1) * kSlant < kWidth, "a tile must not look past the tiles beside it");

  /// The image column of the first pixel of one of the tile's rows.
  int Start(int row) const { return left - row * kSlant; }

  /// The columns of a row that are to be refined are those from `First` up to `End`.
  int First(int row) const { return std::max(Start(row), kBorder); }
  int End(int row) const { return std::min(Start(row) + kWidth, image.width - kBorder); }
  int Rows() const { return std::min(kRows, image.height - kBorder - top); }

  ImageView<T> image;
  int left;
  int top;
};

}  // namespace
}  // namespace orvex

#define ORVEX_VECTOR_SOURCE "sdk/kernels/vector/ahd_refine.h"
#include "sdk/kernels/vector/each_target.h"

namespace orvex {
namespace {

template <size_t kCount>
int Median(std::array<int, kCount> values) {
  std::ranges::sort(values);
  return (values[kCount / 2 - 1] + values[kCount / 2]) / 2;
}

template <Sample T>
void RefinePixel(ImageView<T> image, int x, int y, int limit) {
  T* pixel = image.Pixel(x, y);
  int twiceGreen = 0;
  for (const int channel : {0, 2}) {
    const auto d = [&](int down, int right) {
      return image.At(x + right, y + down, channel) - image.At(x + right, y + down, kGreenChannel);
    };
    const int all = Median(std::array{d(-1, -1), d(-1, 0), d(-1, 1), d(0, -1), d(0, 1), d(1, -1), d(1, 0), d(1, 1)});
    pixel[channel] = ClampSample<T>(pixel[kGreenChannel] + all, limit);
    twiceGreen += pixel[channel] - Median(std::array{d(-1, 0), d(0, -1), d(0, 1), d(1, 0)});
  }
  pixel[kGreenChannel] = ClampSample<T>(twiceGreen / 2, limit);
}

}  // namespace

template <Sample T>
void RefineAhd(ImageView<T> image, int bitDepth, WorkerPool& pool, Simd simd) {
  using Tile = SlantedTile<T>;
  const auto vectorForm = ORVEX_VECTOR_FORM(simd, RefineTile<T>);
  const int limit = SampleLimit<T>(bitDepth);
  const int bands = (image.height - 2 * kBorder + Tile::kRows - 1) / Tile::kRows;
  const int right = image.width - kBorder + (Tile::kRows - 1) * Tile::kSlant;
  Wavefront(pool, {kBorder, 0, right, bands}, Tile::kWidth, [&](int band, int left, int /*right*/) {
    const Tile tile{image, left, kBorder + band * Tile::kRows};
    for (int row = vectorForm(tile, limit); row < tile.Rows(); ++row) {
      for (int x = tile.First(row); x < tile.End(row); ++x) RefinePixel(image, x, tile.top + row, limit);
    }
  });
}

#define ORVEX_INSTANTIATE(T) template void RefineAhd(ImageView<T>, int, WorkerPool&, Simd);
ORVEX_FOR_EACH_SAMPLE(ORVEX_INSTANTIATE)

}  // namespace orvex
