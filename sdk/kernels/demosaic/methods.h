#pragma once

#include "sdk/kernels/demosaic.h"
#include "sdk/kernels/rows.h"

// The demosaic methods, and what they share. Each interpolates the interior of a frame, and leaves its outermost
// `kBorder` rows and columns to `BorderPixel`.

namespace orvex {

inline constexpr int kBorder = 2;

/// A row of a mosaic with what surrounds it.
template <Sample T>
struct MosaicRow {
  MosaicRow(const Mosaic<T>& mosaic, int y)
      : raw(RowWindow<T>::Around(mosaic.samples, y)),
        color(mosaic.sites.RowColor(y)),
        colorColumn(mosaic.sites.ColorColumn(y)),
        limit(SampleLimit<T>(mosaic.bitDepth)) {}

  bool IsGreen(int x) const { return (x & 1) != colorColumn; }

  /// Writes a pixel, given the colour of this row's red or blue sites, green, and the colour of the next row's.
  void Put(T* pixel, int rowColor, int green, int otherColor) const {
    pixel[color] = static_cast<T>(rowColor);
    pixel[kGreenChannel] = static_cast<T>(green);
    pixel[OppositeChannel(color)] = static_cast<T>(otherColor);
  }

  int Clamp(int value) const { return std::clamp(value, 0, limit); }

  RowWindow<T> raw;
  int color;        ///< The channel of the red or blue sites.
  int colorColumn;  ///< The first of them.
  int limit;
};

/// The last few rows of an intermediate plane.
template <Sample T>
class RowRing {
 public:
  static constexpr int kRows = 4;

  /// Takes the `index`-th group of rows of `memory`.
  RowRing(ImageView<T> memory, int index) : rows_(memory.Rows(index * kRows, kRows)) {}

  T* operator[](int y) const { return rows_.Row(y % kRows); }

  /// Row `y` with the one above and the one below.
  RowWindow<T> Around(int y) const { return {{nullptr, (*this)[y - 1], (*this)[y], (*this)[y + 1], nullptr}}; }

 private:
  ImageView<T> rows_;
};

/// The three channels of any pixel: its own sample, and for each other colour the mean of the adjacent samples.
template <Sample T>
std::array<T, 3> BorderPixel(const Mosaic<T>& raw, int x, int y);

constexpr bool IsInterior(int position, int length) { return position >= kBorder && position < length - kBorder; }

/// Calls `visit(x)` for the border pixels of row `y`.
template <typename T, typename Visit>
void ForEachBorderColumn(ImageView<T> frame, int y, Visit visit) {
  const int leftEnd = IsInterior(y, frame.height) ? kBorder : frame.width - kBorder;
  for (int x = 0; x < leftEnd; ++x) visit(x);
  for (int x = frame.width - kBorder; x < frame.width; ++x) visit(x);
}

// These write the interior columns of `out`, whose rows are interior rows of `raw` from `firstRow` on.

template <Sample T>
void InterpolateBilinear(const Mosaic<T>& raw, int firstRow, ImageView<T> out, Simd simd);
template <Sample T>
void InterpolateVng(const Mosaic<T>& raw, int firstRow, ImageView<T> out, Simd simd);
template <Sample T>
void InterpolatePpg(const Mosaic<T>& raw, int firstRow, ImageView<T> out, Scratch& scratch, Simd simd);
template <Sample T>
void InterpolateAhd(const Mosaic<T>& raw, int firstRow, ImageView<T> out, Scratch& scratch, Simd simd);

/// Bilinear interpolation works on whole cells, so of an odd length it takes one more than the interior.
constexpr int BilinearEnd(int length) { return kBorder + ((length - 2 * kBorder + 1) & ~1); }

/// The last step of AHD: median-filters the colour differences of the interior, in raster order.
template <Sample T>
void RefineAhd(ImageView<T> image, int bitDepth, WorkerPool& pool, Simd simd);

}  // namespace orvex
