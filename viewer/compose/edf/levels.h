#pragma once

#include <array>
#include <cstdint>
#include <opencv2/core.hpp>
#include <vector>

#include "viewer/compose/edf/pool.h"

/// The integer pyramids that the pyramid methods and the depth map share. They work on the padded plane: the picture
/// with mirrored margins, rows from the bottom, its sides made of small prime factors for the transforms.
namespace skylarq::edf {

/// The side of the padded plane for a picture side: at least 4 more, 2^i x an odd factor of 3, 5 and 7 of at most 32
/// with i >= 2; 0 when there is none within 2003 more.
int PaddedSide(int side);

/// The sizes of the pyramid's levels 0 .. L + 1 over a padded plane of that size.
std::vector<cv::Size> PyramidSizes(cv::Size padded);

/// Colours enter the coefficient pyramids with four fractional bits.
inline constexpr int kColourScale = 16;

/// One level of a pyramid: int32 cells, row-major, with a border of two cells that repeats the interior.
struct Grid {
  int width = 0;
  int height = 0;
  /// The level took an extra column (row) to keep its side even, which its border then covers.
  bool wideColumn = false;
  bool wideRow = false;
  std::vector<int32_t> cells;

  Grid() = default;
  Grid(const Grid& shape, int32_t value)
      : width(shape.width),
        height(shape.height),
        wideColumn(shape.wideColumn),
        wideRow(shape.wideRow),
        cells(static_cast<size_t>(shape.width) * static_cast<size_t>(shape.height), value) {}

  int32_t* Row(int y) { return cells.data() + static_cast<size_t>(y) * static_cast<size_t>(width); }
  const int32_t* Row(int y) const { return cells.data() + static_cast<size_t>(y) * static_cast<size_t>(width); }
  int32_t& At(int x, int y) { return Row(y)[x]; }
  int32_t At(int x, int y) const { return Row(y)[x]; }
};

using Pyramid = std::vector<Grid>;  ///< levels 0 .. L + 1, or 0 .. L for a fused state

/// Runs `task(y)` for the rows begin .. end - 1, split over the pool's threads when there is one and the rows are
/// enough to be worth handing over.
template <typename Task>
void ForRows(RowPool* pool, int begin, int end, const Task& task) {
  constexpr int kLeastPooledRows = 64;
  if (pool == nullptr || end - begin < kLeastPooledRows) {
    for (int y = begin; y < end; ++y) task(y);
    return;
  }
  pool->Run(end - begin, [&](int row) { task(begin + row); });
}

/// The shapes of levels 0 .. L + 1, without cells.
std::vector<Grid> Shapes(cv::Size padded);

/// Columns 0 and 1 repeat column 2 and the last two the last interior column (three of them for a level that took
/// the extra column); then rows likewise.
void FillBorder(Grid& grid);

/// Every interior cell of `next` is repeated into the 2 x 2 cells of `fine` below it; the border of `fine` filled.
void Expand(const Grid& next, Grid& fine, RowPool* pool);

/// The binomially (1 2 1) smoothed `grid` at every cell but the outermost ring, whose border is then filled.
void Smooth(const Grid& grid, Grid& out, RowPool* pool);

/// The Laplacian pyramid of a level 0 whose border is filled. The coefficient pyramid smooths each level before it
/// reduces it; the activity pyramid squares its detail. `coarsest`, when given, receives the low-pass values of level
/// L before its detail is taken.
Pyramid Decompose(Grid level0, const std::vector<Grid>& shapes, bool activity, RowPool* pool, Grid* coarsest = nullptr);

/// The padded plane of a source: for each padded column and row, the picture's column and row. The picture is
/// mirrored into the margins without repeating its edge, and its rows run from the bottom.
struct Padding {
  cv::Size padded;
  int margin = 0;
  std::vector<int> columns;
  std::vector<int> rows;

  explicit Padding(cv::Size picture);

  const uchar* Pixel(const cv::Mat& source, int x, int y) const {
    return source.ptr<uchar>(rows[static_cast<size_t>(y)]) + 3 * columns[static_cast<size_t>(x)];
  }

  /// Level 0 of a pyramid over the padded plane: `value` of each padded pixel.
  template <typename Value>
  Grid Level0(const Grid& shape, const cv::Mat& source, Value value, RowPool* pool) const {
    Grid level(shape, 0);
    ForRows(pool, 0, padded.height, [&](int y) {
      int32_t* row = level.Row(y + 2);
      for (int x = 0; x < padded.width; ++x) row[x + 2] = value(Pixel(source, x, y));
    });
    FillBorder(level);
    return level;
  }
};

/// A selection entry: this mark and the image's index in the low 16 bits.
inline constexpr int32_t kMarked = 0x00010000;
inline constexpr int32_t kIndexBits = 0xFFFF;
inline bool Marked(int32_t entry) { return (entry & ~kIndexBits) != 0; }

/// The fused pyramids of the maximum rule: per channel (blue first) the coefficients of greatest activity, one
/// activity since it is the luminance's, and the low-pass values of the coarsest level of the last image. With
/// `entries`, also per coefficient the last image whose coefficient was larger, which the depth map reads.
struct Selection {
  std::array<Pyramid, 3> coefficients;
  std::array<Pyramid, 3> entries;
  std::array<Grid, 3> lowPass;
  Pyramid activity;

  Selection(const std::vector<Grid>& shapes, bool withEntries);

  /// Ties keep the earlier image.
  void Add(const cv::Mat& source, int index, const Padding& padding, const std::vector<Grid>& shapes, RowPool* pool);
};

}  // namespace skylarq::edf
