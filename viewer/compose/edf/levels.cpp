/*
 * Splits padded pictures into integer detail pyramids and merges several pictures by keeping, cell
 * by cell, the coefficients of the most active one. The padded size fixes the grid shapes; each
 * level is then averaged down, expanded again and subtracted, which leaves its detail. Grids carry
 * a border of two cells that lets the filters read past the interior without tests, so a step that
 * writes an interior refills the border before the next one reads it. Sources are added one after
 * another to the same running selection.
 */
#include "viewer/compose/edf/levels.h"

#include <algorithm>
#include <cstdlib>

namespace skylarq::edf {
namespace {

// The padded side grows by at most this much looking for one of small prime factors.
constexpr int kMostPadding = 2003;
constexpr int kLargestOddFactor = 32;
constexpr int kMostLevels = 24;
// Both sides of the coarsest level: an interior of 2 x 2 inside the border of two cells.
constexpr int kCoarsestSide = 6;

/// The rounded 5 x 5 mean of `level` at every cell two away from its edges.
void Box(const Grid& level, Grid& out, RowPool* pool) {
  ForRows(pool, 2, level.height - 2, [&](int y) {
    // Vertical sums are taken once per column and shared by the five windows that cover it. The
    // buffer belongs to the row, so rows can run side by side.
    std::vector<int32_t> column(static_cast<size_t>(level.width));
    for (int x = 0; x < level.width; ++x) {
      int32_t sum = 0;
      for (int d = -2; d <= 2; ++d) sum += level.At(x, y + d);
      column[static_cast<size_t>(x)] = sum;
    }
    int32_t* row = out.Row(y);
    for (int x = 2; x < level.width - 2; ++x) {
      // Half of 25, rounded down, makes the division round for sums that are not negative: 37
      // gives 49 / 25 = 1 and 38 gives 50 / 25 = 2.
      int32_t sum = 12;
      for (int at = x - 2; at <= x + 2; ++at) sum += column[static_cast<size_t>(at)];
      row[x] = sum / 25;
    }
  });
  FillBorder(out);
}

/// Every interior cell of `next` is the mean of the 2 x 2 cells of `fine` below it.
void Reduce(const Grid& fine, Grid& next, RowPool* pool) {
  // Interiors start at index 2 on both levels, so cell 2 covers fine cells 2 and 3, and cell 3
  // covers 4 and 5.
  ForRows(pool, 2, next.height - 2, [&](int j) {
    const int32_t* upper = fine.Row(2 * j - 2);
    const int32_t* lower = fine.Row(2 * j - 1);
    int32_t* row = next.Row(j);
    for (int i = 2; i < next.width - 2; ++i) {
      row[i] = (upper[2 * i - 2] + upper[2 * i - 1] + lower[2 * i - 2] + lower[2 * i - 1]) / 4;
    }
  });
  FillBorder(next);
}

// The weights 1-2-1 in both directions add up to 16, so a flat area keeps its value and yields
// zero detail.
int32_t Binomial(const int32_t* a, const int32_t* b, const int32_t* c, int x) {
  return (a[x - 1] + 2 * a[x] + a[x + 1] + 2 * (b[x - 1] + 2 * b[x] + b[x + 1]) + c[x - 1] + 2 * c[x] + c[x + 1]) / 16;
}

/// Takes the binomially smoothed expansion from every cell but the outermost ring: the detail of that level, or its
/// square for an activity.
void Detail(Grid& level, const Grid& expanded, bool squared, RowPool* pool) {
  ForRows(pool, 1, level.height - 1, [&](int y) {
    const int32_t* a = expanded.Row(y - 1);
    const int32_t* b = expanded.Row(y);
    const int32_t* c = expanded.Row(y + 1);
    int32_t* row = level.Row(y);
    for (int x = 1; x < level.width - 1; ++x) {
      const int32_t detail = row[x] - Binomial(a, b, c, x);
      row[x] = squared ? detail * detail : detail;
    }
  });
  FillBorder(level);
}

}  // namespace

// Takes the first side at least 4 larger that is a multiple of 4 and whose odd part is at most 32
// and made of 3, 5 and 7. For 1000, 1008 = 16 x 63 fails because 63 is too large, and 1024 is the
// result. Returns 0 when no side within reach fits.
int PaddedSide(int side) {
  for (int b = side + 4; b <= side + kMostPadding; ++b) {
    int odd = b;
    int twos = 0;
    while (odd % 2 == 0) {
      odd /= 2;
      ++twos;
    }
    if (twos < 2 || odd > kLargestOddFactor) continue;
    for (const int prime : {3, 5, 7}) {
      while (odd % prime == 0) odd /= prime;
    }
    if (odd == 1) return b;
  }
  return 0;
}

std::vector<Grid> Shapes(cv::Size padded) {
  const auto next = [](int side) {
    const int half = (side - 4) / 2;
    // Sides stay even so that 2 x 2 blocks fit. A side of 14 has an interior of 10, which halves
    // to 5; 5 + 4 is odd, so the next side is 10, with one spare cell. A side of 6 yields 6 again,
    // so the shorter direction waits there for the longer.
    return (half + 4) % 2 == 1 ? half + 5 : half + 4;
  };
  std::vector<Grid> shapes(2);
  shapes[0].width = padded.width + 4;
  shapes[0].height = padded.height + 4;
  shapes[1].width = padded.width / 2 + 4;
  shapes[1].height = padded.height / 2 + 4;
  while (shapes.size() - 1 < kMostLevels &&
         (shapes.back().width != kCoarsestSide || shapes.back().height != kCoarsestSide)) {
    Grid shape;
    shape.width = next(shapes.back().width);
    shape.height = next(shapes.back().height);
    shapes.push_back(shape);
  }
  // One more grid of the coarsest size receives the mean of the coarsest level, which that level
  // needs to have its own detail taken.
  shapes.push_back(shapes.back());
  for (size_t k = 2; k < shapes.size(); ++k) {
    // True where the spare cell was added: 2 x 10 differs from 14 + 4.
    shapes[k].wideColumn = 2 * shapes[k].width != shapes[k - 1].width + 4;
    shapes[k].wideRow = 2 * shapes[k].height != shapes[k - 1].height + 4;
  }
  return shapes;
}

std::vector<cv::Size> PyramidSizes(cv::Size padded) {
  std::vector<cv::Size> sizes;
  for (const Grid& shape : Shapes(padded)) sizes.emplace_back(shape.width, shape.height);
  return sizes;
}

// Repeats the outermost real cells outwards. In a widened grid the spare cell counts as border:
// with a width of 10, columns 7 to 9 copy column 6 instead of column 7. Columns go before rows, so
// the copied rows bring the corners with them.
void FillBorder(Grid& grid) {
  const int right = grid.wideColumn ? grid.width - 4 : grid.width - 3;
  const int bottom = grid.wideRow ? grid.height - 4 : grid.height - 3;
  for (int y = 0; y < grid.height; ++y) {
    int32_t* row = grid.Row(y);
    row[0] = row[1] = row[2];
    for (int x = right + 1; x < grid.width; ++x) row[x] = row[right];
  }
  const auto copyRow = [&grid](int from, int to) { std::copy_n(grid.Row(from), grid.width, grid.Row(to)); };
  copyRow(2, 0);
  copyRow(2, 1);
  for (int y = bottom + 1; y < grid.height; ++y) copyRow(bottom, y);
}

// The counterpart of `Reduce`: each cell is copied to the 2 x 2 block it was averaged from. Below
// a widened level the last block lands in the border of `fine`, which is refilled afterwards.
void Expand(const Grid& next, Grid& fine, RowPool* pool) {
  ForRows(pool, 2, next.height - 2, [&](int j) {
    const int32_t* row = next.Row(j);
    int32_t* upper = fine.Row(2 * j - 2);
    int32_t* lower = fine.Row(2 * j - 1);
    for (int i = 2; i < next.width - 2; ++i) {
      upper[2 * i - 2] = upper[2 * i - 1] = lower[2 * i - 2] = lower[2 * i - 1] = row[i];
    }
  });
  FillBorder(fine);
}

// `out` must be another grid than `grid`, since neighbouring rows still need the unsmoothed
// values.
void Smooth(const Grid& grid, Grid& out, RowPool* pool) {
  ForRows(pool, 1, grid.height - 1, [&](int y) {
    int32_t* row = out.Row(y);
    for (int x = 1; x < grid.width - 1; ++x) row[x] = Binomial(grid.Row(y - 1), grid.Row(y), grid.Row(y + 1), x);
  });
  FillBorder(out);
}

// Level k must be reduced before `Detail` overwrites it in place; level k + 1 still holds plain
// means when its turn comes. An activity pyramid skips the 5 x 5 mean and stores squared details.
// The last grid keeps its means, as no detail is taken from it.
Pyramid Decompose(Grid level0, const std::vector<Grid>& shapes, bool activity, RowPool* pool, Grid* coarsest) {
  Pyramid pyramid;
  pyramid.reserve(shapes.size());
  pyramid.push_back(std::move(level0));
  for (size_t k = 1; k < shapes.size(); ++k) pyramid.emplace_back(shapes[k], 0);
  const size_t levels = shapes.size() - 2;
  for (size_t k = 0; k + 1 < shapes.size(); ++k) {
    Grid scratch(shapes[k], 0);
    if (activity) {
      scratch.cells = pyramid[k].cells;
    } else {
      Box(pyramid[k], scratch, pool);
    }
    Reduce(scratch, pyramid[k + 1], pool);
    // Copied now, because the next pass turns this level into detail.
    if (coarsest != nullptr && k + 1 == levels) *coarsest = pyramid[k + 1];
    Expand(pyramid[k + 1], scratch, pool);
    Detail(pyramid[k], scratch, activity, pool);
  }
  return pyramid;
}

Padding::Padding(cv::Size picture) {
  padded = {PaddedSide(picture.width), PaddedSide(picture.height)};
  // The smaller margin serves both directions, and what remains goes to the far side. A 1000 x 750
  // picture pads to 1024 x 768, with margins of 12 and 9, so 9 is used and 15 columns are left on
  // the right.
  margin = std::min((padded.width - picture.width) / 2, (padded.height - picture.height) / 2);
  const auto reflect = [](int x, int n) {
    if (n == 1) return 0;
    // Mirrors without repeating the edge pixel. For n = 5 the period is 8: -1 maps to 1, 5 to 3
    // and 9 to 1, so margins wider than the picture work too. One pixel is handled above, as its
    // period would be 0.
    const int period = 2 * (n - 1);
    x = std::abs(x) % period;
    return x < n ? x : period - x;
  };
  for (int x = 0; x < padded.width; ++x) columns.push_back(reflect(x - margin, picture.width));
  for (int y = 0; y < padded.height; ++y) rows.push_back(picture.height - 1 - reflect(y - margin, picture.height));
}

Selection::Selection(const std::vector<Grid>& shapes, bool withEntries) {
  for (size_t k = 0; k + 1 < shapes.size(); ++k) {
    activity.emplace_back(shapes[k], 0);
    for (size_t c = 0; c < 3; ++c) {
      coefficients[c].emplace_back(shapes[k], 0);
      if (withEntries) entries[c].emplace_back(shapes[k], 0);
    }
  }
}

void Selection::Add(const cv::Mat& source, int index, const Padding& padding, const std::vector<Grid>& shapes,
                    RowPool* pool) {
  // Bytes rather than `vector<bool>`, whose packed bits could not be written from several rows at
  // once.
  std::vector<std::vector<uint8_t>> takes(activity.size());
  {
    // The choice is made once, on the grey mean, and reused for all three colours so that they
    // come from the same source. The scope frees this pyramid before the colour ones are built.
    const Pyramid image =
        Decompose(padding.Level0(
                      shapes[0], source, [](const uchar* p) { return (p[0] + p[1] + p[2]) / 3; }, pool),
                  shapes, true, pool);
    for (size_t k = 0; k < activity.size(); ++k) {
      std::vector<int32_t>& best = activity[k].cells;
      const std::vector<int32_t>& mine = image[k].cells;
      takes[k].resize(best.size());
      ForRows(pool, 0, activity[k].height, [&](int y) {
        const size_t end = static_cast<size_t>(y + 1) * static_cast<size_t>(activity[k].width);
        for (size_t i = end - static_cast<size_t>(activity[k].width); i < end; ++i) {
          // Strictly greater, so a tie keeps the earlier source.
          takes[k][i] = std::abs(best[i]) < std::abs(mine[i]) ? 1 : 0;
          if (takes[k][i] != 0) best[i] = mine[i];
        }
      });
    }
  }
  const int32_t entry = kMarked | index;
  for (size_t c = 0; c < 3; ++c) {
    // `lowPass` is replaced on every call and ends up with the coarsest means of the source added
    // last.
    const Pyramid image = Decompose(padding.Level0(
                                        shapes[0], source, [c](const uchar* p) { return p[c] * kColourScale; }, pool),
                                    shapes, false, pool, &lowPass[c]);
    for (size_t k = 0; k < activity.size(); ++k) {
      std::vector<int32_t>& fused = coefficients[c][k].cells;
      const std::vector<int32_t>& mine = image[k].cells;
      const int width = activity[k].width;
      std::vector<int32_t>* chosen = entries[c].empty() ? nullptr : &entries[c][k].cells;
      ForRows(pool, 0, activity[k].height, [&](int y) {
        const size_t end = static_cast<size_t>(y + 1) * static_cast<size_t>(width);
        for (size_t i = end - static_cast<size_t>(width); i < end; ++i) {
          // Compares this colour's own coefficients, so it has to read `fused` before the next
          // line may replace it.
          if (chosen != nullptr && std::abs(fused[i]) < std::abs(mine[i])) (*chosen)[i] = entry;
          if (takes[k][i] != 0) fused[i] = mine[i];
        }
      });
    }
  }
}

}  // namespace skylarq::edf
