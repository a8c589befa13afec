/*
 * Builds one sharp picture from a stack by estimating, for each padded pixel, which image is in
 * focus there. Depth reads a first estimate from the selection pyramids, RemoveIslands discards
 * small regions, and FillHoles interpolates what is missing on ever coarser grids. FuseDepthMap
 * runs these in that order, smooths the depth in the frequency domain, blends neighbouring images
 * by it, sharpens the colours and stretches the contrast. A depth cell holds the image index times
 * 256 plus a fraction, next to flag bits that must be masked off before arithmetic. The depth and
 * the colour channels pass in turn through the same HalfSpectrum buffer.
 */
#include "viewer/compose/edf/depth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <new>
#include <optional>

#include "viewer/compose/edf/fourier.h"
#include "viewer/compose/edf/levels.h"

namespace skylarq::edf {
namespace {

// The hole filling works in 1/65536 of an image step.
constexpr int kFillScale = 256;
// FillHoles runs four cycles on the full grid, and a cycle runs three on the next coarser one. For
// 640 x 480 the calls per grid are 4, 12, 36, 108 and 324, while the cells per grid fall to about
// a quarter each time.
constexpr int kVCycles = 4;
constexpr int kCoarseVCycles = 3;
constexpr int kSmoothingPasses = 2;
// A grid is made coarser while its larger side exceeds this and both its halves exceed the next.
constexpr int kLeastCoarsenedSide = 63;
constexpr int kLeastHalf = 13;
constexpr float kQuarterTurn = 1.570795F;
constexpr float kHalfTurn = 3.14159F;
constexpr float kLeastFilterZero = 1.0F / 1024;
// Values of the fourth byte of a plane pixel; the colour filters and the contrast stretch leave
// that byte alone.
constexpr uint8_t kPixelFlag = 1;
constexpr uint8_t kEmptyFlag = 2;
constexpr int kFlagByte = 3;

/// The depth of every padded pixel where two channels agree on an image whose detail there is strong.
cv::Mat Depth(Selection& selection, cv::Size padded, int steps) {
  // Works in place: the coefficients and entries of the selection are overwritten, so it cannot be
  // used for a second estimate.
  const int levelCount = static_cast<int>(selection.activity.size()) - 1;
  const int levels = std::min(levelCount, steps);
  // More steps demand stronger detail. With 3 steps the threshold is 48: the finest level must
  // exceed 96, level 1 must exceed 48, and level 2 must exceed 96 to be carried down.
  const int32_t threshold = steps * 16;
  std::array<std::vector<int32_t>, 3> candidates;
  for (int c = 0; c < 3; ++c) {
    Pyramid& coefficient = selection.coefficients[static_cast<size_t>(c)];
    Pyramid& entry = selection.entries[static_cast<size_t>(c)];
    // Strong detail of a coarse level carries its image down to the finer cells below it.
    for (int k = std::max(levels, 3) - 1; k >= 2; --k) {
      // Levels are taken from coarse to fine, so what is written into level k - 1 here is the
      // upper level of the next round and can travel on down to level 1.
      const int32_t least = threshold * k;
      const Grid& upper = coefficient[static_cast<size_t>(k)];
      const Grid& upperEntry = entry[static_cast<size_t>(k)];
      Grid& lower = coefficient[static_cast<size_t>(k - 1)];
      Grid& lowerEntry = entry[static_cast<size_t>(k - 1)];
      for (int y = 2; y < lower.height - 2; ++y) {
        for (int x = 2; x < lower.width - 2; ++x) {
          // The grids have a border of two cells, which the halving must leave out: lower cells 2
          // and 3 lie under upper cell 2, cells 4 and 5 under upper cell 3.
          const int above = upper.At((x - 2) / 2 + 2, (y - 2) / 2 + 2);
          const int aboveEntry = upperEntry.At((x - 2) / 2 + 2, (y - 2) / 2 + 2);
          if (std::abs(above) > least && Marked(aboveEntry) && std::abs(lower.At(x, y)) < std::abs(above)) {
            lower.At(x, y) = above;
            lowerEntry.At(x, y) = aboveEntry;
          }
        }
      }
    }
    std::vector<int32_t>& candidate = candidates[static_cast<size_t>(c)];
    candidate.assign(static_cast<size_t>(padded.area()), 0);
    const Grid& fine = coefficient[0];
    const Grid& coarse = coefficient[1];
    for (int y = 0; y < padded.height; ++y) {
      for (int x = 0; x < padded.width; ++x) {
        const int32_t here = std::abs(fine.At(x + 2, y + 2));
        // Zero stands for no candidate; the agreement test below turns it down.
        int32_t chosen = here > 2 * threshold ? entry[0].At(x + 2, y + 2) : 0;
        const int32_t above = std::abs(coarse.At(x / 2 + 2, y / 2 + 2));
        const int32_t aboveEntry = entry[1].At(x / 2 + 2, y / 2 + 2);
        // Level 1 replaces the finest level's choice where its detail is stronger, even if the
        // finest level passed its own threshold.
        if (above > threshold && Marked(aboveEntry) && here < above) chosen = aboveEntry;
        candidate[static_cast<size_t>(y) * static_cast<size_t>(padded.width) + static_cast<size_t>(x)] = chosen;
      }
    }
  }
  cv::Mat depth(padded.height, padded.width, CV_32S);
  const std::vector<int32_t>& red = candidates[2];
  const std::vector<int32_t>& green = candidates[1];
  const std::vector<int32_t>& blue = candidates[0];
  auto* cells = depth.ptr<int32_t>();
  for (size_t i = 0; i < red.size(); ++i) {
    cells[i] = kNoDepth;
    // Two channels must name the same image. One channel alone may follow noise, and its pixel is
    // left as a hole for FillHoles.
    const auto agree = [](int32_t a, int32_t b) { return Marked(a) && Marked(b) && a == b; };
    int32_t named = 0;
    if (agree(red[i], green[i]) || agree(red[i], blue[i])) {
      named = red[i];
    } else if (agree(green[i], blue[i])) {
      named = green[i];
    }
    // The index moves to the upper bits and leaves the fraction at zero: image 3 becomes 768, plus
    // the flag.
    if (named != 0) cells[i] = (named & kIndexBits) * 256 | kMeasured;
  }
  return depth;
}

// Nearest image index of a cell, halves rounding up: 640, which is 2.5 steps, gives 3, and 639
// gives 2.
int Rounded(int32_t cell) { return ((cell & kDepthBits) + 128) / 256; }

/// Turns into holes the regions of 4-connected measured cells that `joins` the seed's index and are smaller than
/// `least`.
template <typename Joins>
void DropRegions(cv::Mat& depth, int least, Joins joins) {
  const int width = depth.cols;
  const int height = depth.rows;
  auto* cells = depth.ptr<int32_t>();
  std::vector<uint8_t> visited(static_cast<size_t>(depth.total()), 0);
  std::vector<int> region;
  for (int start = 0; start < width * height; ++start) {
    // Cells dropped earlier in the scan are skipped too, as they are marked visited and are now
    // holes.
    if (visited[static_cast<size_t>(start)] != 0 || (cells[start] & kNoDepth) != 0) continue;
    const int seed = cells[start];
    region.assign(1, start);
    visited[static_cast<size_t>(start)] = 1;
    // The region serves as queue and result at once. It is walked by index because push_back may
    // move its storage.
    for (size_t next = 0; next < region.size(); ++next) {
      const int at = region[next];
      const int x = at % width;
      const int y = at / width;
      const std::array<std::pair<bool, int>, 4> neighbours{
          {{x > 0, at - 1}, {x + 1 < width, at + 1}, {y > 0, at - width}, {y + 1 < height, at + width}}};
      for (const auto& [inside, cell] : neighbours) {
        if (!inside || visited[static_cast<size_t>(cell)] != 0 || (cells[cell] & kMeasured) == 0) continue;
        // Compared with the seed and not with the neighbour it was reached from, so a region
        // cannot creep along a gentle slope through many images.
        if (!joins(seed, cells[cell])) continue;
        visited[static_cast<size_t>(cell)] = 1;
        region.push_back(cell);
      }
    }
    if (static_cast<int>(region.size()) < least) {
      for (const int cell : region) cells[cell] = kNoDepth;
    }
  }
}

/// The grid of the hole filling: values in 1/65536 of an image step; fixed cells keep theirs.
struct FillGrid {
  int width = 0;
  int height = 0;
  std::vector<int32_t> values;
  std::vector<uint8_t> fixed;

  FillGrid(int w, int h)
      : width(w),
        height(h),
        values(static_cast<size_t>(w) * static_cast<size_t>(h), 0),
        fixed(static_cast<size_t>(w) * static_cast<size_t>(h), 0) {}

  // Coordinates outside the grid are clamped to its edge, so a 3 x 3 sum has nine terms even in a
  // corner, where edge cells count more than once.
  size_t Index(int x, int y) const {
    return static_cast<size_t>(std::clamp(y, 0, height - 1)) * static_cast<size_t>(width) +
           static_cast<size_t>(std::clamp(x, 0, width - 1));
  }
  int32_t Value(int x, int y) const { return values[Index(x, y)]; }
  int32_t Sum3x3(int x, int y) const {
    int32_t sum = 0;
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) sum += Value(x + dx, y + dy);
    }
    return sum;
  }

  /// A fixed cell of the 3 x 3 block around (x, y): the middle one when it is fixed, else the first.
  std::optional<size_t> FixedAround(int x, int y) const {
    // The result is an index into both values and fixed; neighbours are tried row by row from the
    // top left.
    if (fixed[Index(x, y)] != 0) return Index(x, y);
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        if (fixed[Index(x + dx, y + dy)] != 0) return Index(x + dx, y + dy);
      }
    }
    return std::nullopt;
  }

  /// Every free cell becomes `value(before, x, y)` of the values before the pass, which are all it may read.
  template <typename Value>
  void Pass(Value value, RowPool* pool) {
    // Only the values are copied. The fixed flags of the copy stay empty, so a pass may call Value
    // and Sum3x3 on it but not FixedAround.
    FillGrid before(0, 0);
    before.width = width;
    before.height = height;
    before.values = values;
    Set([&](int x, int y) { return value(before, x, y); }, pool);
  }

  /// Every free cell becomes `value(x, y)`, which reads nothing of this grid.
  template <typename Value>
  void Set(Value value, RowPool* pool) {
    // Rows may be worked on in parallel while values is being written, which is why the callback
    // must not read this grid. Pass gets round that by handing out a copy.
    ForRows(pool, 0, height, [&](int y) {
      for (int x = 0; x < width; ++x) {
        const size_t i = Index(x, y);
        if (fixed[i] == 0) values[i] = value(x, y);
      }
    });
  }
};

/// Fine cell i of a grid lies on coarse cell (i + 1) / 2 when odd, between i / 2 and i / 2 + 1 when even: the coarse
/// grid has a border of one cell on each side. A coarse cell over any fixed fine cell is fixed to its value, so that
/// the measured depths reach the middle of a large hole on the coarse grids.
void VCycle(FillGrid& fine, RowPool* pool) {
  const int w = fine.width;
  const int h = fine.height;
  // The recursion ends here and leaves the smallest grid with the values its parent gave it. From
  // 640 x 480 the sides go to 322 x 242, 163 x 123, 83 x 63 and 43 x 33, where the larger side no
  // longer exceeds 63.
  if (std::max(w, h) <= kLeastCoarsenedSide || w / 2 <= kLeastHalf || h / 2 <= kLeastHalf) return;
  FillGrid coarse(w / 2 + 2, h / 2 + 2);
  ForRows(pool, 1, h / 2 + 1, [&](int j) {
    for (int i = 1; i <= w / 2; ++i) {
      const size_t at = coarse.Index(i, j);
      // Coarse cell i is centred on fine cell 2i - 1, so cell 1 covers fine columns 0 to 2 and
      // cell 2 covers columns 2 to 4.
      const std::optional<size_t> fixed = fine.FixedAround(2 * i - 1, 2 * j - 1);
      coarse.fixed[at] = fixed ? 1 : 0;
      coarse.values[at] = fixed ? fine.values[*fixed] : (fine.Sum3x3(2 * i - 1, 2 * j - 1) + 5) / 9;
    }
  });
  const auto copy = [&coarse](int fromX, int fromY, int toX, int toY) {
    coarse.values[coarse.Index(toX, toY)] = coarse.values[coarse.Index(fromX, fromY)];
    coarse.fixed[coarse.Index(toX, toY)] = coarse.fixed[coarse.Index(fromX, fromY)];
  };
  // The side columns come first; the rows below then run over the full width, border columns
  // included, and so fill the corners as well.
  for (int j = 1; j <= h / 2; ++j) {
    copy(1, j, 0, j);
    copy(coarse.width - 2, j, coarse.width - 1, j);
  }
  for (int i = 0; i < coarse.width; ++i) {
    copy(i, 1, i, 0);
    copy(i, coarse.height - 2, i, coarse.height - 1);
  }
  for (int cycle = 0; cycle < kCoarseVCycles; ++cycle) VCycle(coarse, pool);
  // Free fine cells are replaced outright; their old values count only through the means taken
  // above. At x = 4, y = 3 the result is the rounded mean of coarse cells (2, 2) and (3, 2).
  fine.Set(
      [&coarse](int x, int y) {
        const int left = x % 2 == 1 ? (x + 1) / 2 : x / 2;
        const int right = x % 2 == 1 ? left : left + 1;
        const int top = y % 2 == 1 ? (y + 1) / 2 : y / 2;
        const int bottom = y % 2 == 1 ? top : top + 1;
        const int n = (left == right ? 1 : 2) * (top == bottom ? 1 : 2);
        int32_t sum = coarse.Value(left, top);
        if (right != left) sum += coarse.Value(right, top);
        if (bottom != top) sum += coarse.Value(left, bottom);
        if (right != left && bottom != top) sum += coarse.Value(right, bottom);
        return std::max((sum + n / 2) / n, 0);
      },
      pool);
  // A five-point mean evens out the steps left by the interpolation, and lets fixed cells act on
  // their free neighbours at this resolution.
  fine.Pass(
      [](const FillGrid& before, int x, int y) {
        return (before.Value(x, y) + before.Value(x - 1, y) + before.Value(x + 1, y) + before.Value(x, y - 1) +
                before.Value(x, y + 1) + 3) /
               5;
      },
      pool);
}

/// A real plane and its half spectrum, transformed in place, with the padded height along each line.
class HalfSpectrum {
 public:
  bool Init(cv::Size padded) {
    padded_ = padded;
    // An in-place real transform needs room for height / 2 + 1 complex values per line: a height
    // of 480 takes 482 floats, of which the last two are padding.
    stride_ = 2 * (padded.height / 2 + 1);
    values_ = AllocateReal(static_cast<size_t>(padded.width) * static_cast<size_t>(stride_));
    forward_ = PlanRealForward(padded.width, padded.height);
    inverse_ = PlanRealInverse(padded.width, padded.height);
    return values_ && forward_ && inverse_;
  }

  // Lines run along y, so the plane is transposed against a cv::Mat. The filter accordingly has
  // one row per x.
  float& At(int x, int y) { return values_[static_cast<size_t>(x) * static_cast<size_t>(stride_) + y]; }

  /// Transforms the loaded plane, weighs its spectrum by the filter made 1 at the zero frequency, and transforms back;
  /// the plane is then scaled by the padded area.
  void Filter(const cv::Mat& filter) {
    // The plane is overwritten, so it has to be loaded again before the next call.
    ExecuteForward(forward_, values_.get());
    WeighSpectrum(reinterpret_cast<std::complex<float>*>(values_.get()), filter);
    ExecuteInverse(inverse_, values_.get());
  }

  // The divisor that callers apply after Filter, since the forward and inverse transforms together
  // are not normalised.
  float Area() const { return static_cast<float>(padded_.area()); }

 private:
  cv::Size padded_;
  int stride_ = 0;
  FftwBuffer<float> values_;
  Plan forward_;
  Plan inverse_;
};

/// Each padded pixel takes its colour from the two images around its depth; holes are empty.
void ColourFromDepth(std::span<const cv::Mat> sources, const Padding& padding, const cv::Mat& depth, cv::Mat& plane) {
  const int last = static_cast<int>(sources.size()) - 1;
  for (int y = 0; y < depth.rows; ++y) {
    const int32_t* cells = depth.ptr<int32_t>(y);
    auto* out = plane.ptr<uchar>(y);
    for (int x = 0; x < depth.cols; ++x) {
      uchar* cell = out + 4 * x;
      if ((cells[x] & kNoDepth) != 0) {
        cell[0] = cell[1] = cell[2] = 0;
        cell[kFlagByte] = kEmptyFlag;
        continue;
      }
      // Eight bits of index are read, enough for 256 images. Cell 576 gives image 2 and fraction
      // 64.
      const int i = std::min((cells[x] >> 8) & 0xFF, last);
      const int f = cells[x] & 0xFF;
      // The fraction is weighed against 255, so that 255 yields the further image completely. With
      // fraction 64, near 100 and far 200 the result is (12800 + 19100) / 255 = 125. The last
      // image has nothing beyond it and is taken as it is.
      const uchar* near = padding.Pixel(sources[static_cast<size_t>(i)], x, y);
      const uchar* far = padding.Pixel(sources[static_cast<size_t>(std::min(i + 1, last))], x, y);
      for (int c = 0; c < 3; ++c)
        cell[c] = static_cast<uchar>(i == last ? near[c] : (far[c] * f + near[c] * (255 - f)) / 255);
      cell[kFlagByte] = kPixelFlag;
    }
  }
}

}  // namespace

void RemoveIslands(cv::Mat& depth, int images, int islandSize) {
  // The first pass is tolerant: a seed at image 5 gathers cells at images 4 to 6, and with an
  // island size of 4 a region under 12 cells goes.
  DropRegions(depth, 3 * islandSize, [images](int32_t seed, int32_t cell) {
    const int index = Rounded(seed);
    const int low = (seed & kDepthBits) < 128 ? -1 : index - 2;
    const int n = Rounded(cell);
    return n > low && n < std::min(index + 2, images);
  });
  // The second pass looks for small patches of a single index inside the regions that survived the
  // first one.
  DropRegions(depth, islandSize, [](int32_t seed, int32_t cell) { return Rounded(cell) == Rounded(seed); });
}

void FillHoles(cv::Mat& depth, int images, RowPool* pool) {
  const int width = depth.cols;
  const int height = depth.rows;
  FillGrid grid(width, height);
  // The untouched copy lets rows run in parallel: a neighbour is read from here while the results
  // go to the grid and to filled.
  const cv::Mat measured = depth.clone();
  std::vector<uint8_t> filled(grid.values.size(), 0);
  ForRows(pool, 0, height, [&](int y) {
    for (int x = 0; x < width; ++x) {
      const size_t i = grid.Index(x, y);
      const int32_t cell = measured.at<int32_t>(y, x);
      if ((cell & kMeasured) != 0) {
        grid.values[i] = (cell & kDepthBits) * kFillScale;
        grid.fixed[i] = 1;
        continue;
      }
      // The 3 x 3 block would reach outside the matrix here. Unmeasured cells on the rim stay free
      // and get their depth from the cycles.
      if (x == 0 || y == 0 || x == width - 1 || y == height - 1) continue;
      // Judged by the cells measured before this pass, so that the order of the pass does not matter.
      int32_t sum = 0;
      int count = 0;
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          const int32_t neighbour = measured.at<int32_t>(y + dy, x + dx);
          if ((dx == 0 && dy == 0) || (neighbour & kMeasured) == 0) continue;
          sum += (neighbour & kDepthBits) * kFillScale;
          ++count;
        }
      }
      if (count == 0) continue;
      // Holes that touch a measured cell are pinned to the mean of their neighbours: 512 and 768
      // give 163840 in fill units, which is depth 640. They hold still during the cycles although
      // they were not measured.
      grid.values[i] = (sum + count / 2) / count;
      grid.fixed[i] = 1;
      filled[i] = 1;
    }
  });
  for (int cycle = 0; cycle < kVCycles; ++cycle) VCycle(grid, pool);
  for (int pass = 0; pass < kSmoothingPasses; ++pass) {
    grid.Pass([](const FillGrid& before, int x, int y) { return (before.Sum3x3(x, y) + 5) / 9; }, pool);
  }
  // The depth of the last image: for 3 images 131072, which is written back as 512.
  const int32_t deepest = images * 65536 - 65536;
  ForRows(pool, 0, height, [&](int y) {
    for (int x = 0; x < width; ++x) {
      const size_t i = grid.Index(x, y);
      // Measured cells keep their exact depth. Cells pinned in the first pass are fixed too, but
      // they are still holes in the depth map and have to be written.
      if (grid.fixed[i] != 0 && filled[i] == 0) continue;
      const int32_t value = std::max(std::min(grid.values[i], deepest), 0);
      depth.at<int32_t>(y, x) = (value + 128) / 256 | kMeasured;
    }
  });
}

void WeighSpectrum(std::complex<float>* spectrum, const cv::Mat& filter) {
  // Expects lines that follow each other without a gap, filter.cols complex values in each.
  // Dividing by the value at zero keeps the mean of the plane unchanged; where that value is close
  // to zero the filter is applied as it stands, since the quotient would grow without bound.
  const float zero = filter.at<float>(0, 0);
  // Divided by its value at the zero frequency, not multiplied by the reciprocal, which rounds a third of them apart.
  const float norm = zero > kLeastFilterZero ? zero : 1;
  for (int x = 0; x < filter.rows; ++x) {
    const float* row = filter.ptr<float>(x);
    std::complex<float>* line = spectrum + static_cast<size_t>(x) * static_cast<size_t>(filter.cols);
    for (int v = 0; v < filter.cols; ++v) line[v] *= row[v] / norm;
  }
}

cv::Mat FrequencyFilter(int lines, int length, FilterKind kind, float start, float width) {
  cv::Mat filter(lines, length / 2 + 1, CV_32F);
  const float root2 = std::sqrt(2.0F);
  for (int u = 0; u < lines; ++u) {
    const int along = std::min(u, lines - u);
    const float cu = 1 - 2.0F * static_cast<float>(along) / static_cast<float>(lines);
    auto* row = filter.ptr<float>(u);
    for (int v = 0; v < filter.cols; ++v) {
      const float cv = 1 - 2.0F * static_cast<float>(v) / static_cast<float>(length);
      // The radius runs backwards: 1 at the zero frequency and 0 at the highest one in both
      // directions.
      const float r = std::sqrt(cu * cu + cv * cv) / root2;
      const bool low = kind == FilterKind::LowPass;
      // The low pass measures c away from the zero frequency. With start 0 and width 0.2 the
      // weight is 1 at c = 0, about 0.29 at 0.1 and 0 from 0.2 on. The boost measures c towards
      // the zero frequency: with start 0.6 and width 1 the weight there is about 0.41, against 1
      // for radii up to 0.6. After the division in WeighSpectrum the mean stays and fine detail
      // grows about 2.4 times.
      const float c = std::clamp(low ? 1 - start - r : r - start, 0.0F, 1.0F);
      const float value =
          low ? 1 - std::sin(c / width * kQuarterTurn) : std::sin(c / width * kQuarterTurn - kHalfTurn) + 1;
      row[v] = c > width || value < 0 ? 0 : value;
    }
  }
  return filter;
}

void StretchContrast(cv::Mat& image, int strength) {
  // Works for three or four channels; a fourth one is neither counted nor changed. The three
  // colours share one histogram and one gain.
  const int step = image.channels();
  std::array<int, 256> histogram{};
  for (int y = 0; y < image.rows; ++y) {
    const uchar* p = image.ptr<uchar>(y);
    for (int x = 0; x < image.cols; ++x) {
      for (int c = 0; c < 3; ++c) ++histogram[p[step * x + c]];
    }
  }
  // A level must occur more often than this to count as the dark end, so a few stray dark pixels
  // do not set it. At 640 x 480 the limit is 317.
  const int common = image.cols * image.rows / 1000 + 10;
  int low = 0;
  while (low < 256 && histogram[static_cast<size_t>(low)] <= common) ++low;
  // The bright end: the highest level present, searched no lower than the count that makes a level common.
  int high = 255;
  while (high > std::min(common, 255) && histogram[static_cast<size_t>(high)] == 0) --high;
  const double a = std::clamp(strength, 1, 9);
  // The black point is capped by the strength, however bright the darkest common level is.
  // Strength 4 with low 10 gives 4, and with low 0 gives 2.
  const double m = std::min(a, a * 0.5 + low);
  const double range = high - (a + 1) * 0.5 - m;
  // Strength 4, low 10 and high 255 give a range of 248.5 and a gain of about 1.026, so level 100
  // becomes 98 and levels up to 4 become 0.
  const double gain = range == 0 ? 255.0 : 255.0 / range;
  for (int y = 0; y < image.rows; ++y) {
    uchar* p = image.ptr<uchar>(y);
    for (int x = 0; x < image.cols; ++x) {
      for (int c = 0; c < 3; ++c) {
        uchar& value = p[step * x + c];
        value = static_cast<uchar>(std::clamp(static_cast<int>((value - m) * gain), 0, 255));
      }
    }
  }
}

bool FuseDepthMap(std::span<const cv::Mat> sources, cv::Mat& output, const DepthParams& params, const Run& run,
                  int span) {
  // The stack must hold at least one image, as the first one sets the size. The output must
  // already be allocated with three bytes per pixel and at least as many rows as the sources.
  if (sources.size() > kMaxDepthSources) return run.Fail(Failure::TooMany);
  // The span is the share of the progress scale left to this step. With a span of 40 and 4 images,
  // progress starts at 60 and stands at 77 after the third image.
  const int first = 100 - span;
  const int count = static_cast<int>(sources.size());
  try {
    const Padding padding(sources[0].size());
    if (padding.padded.width == 0 || padding.padded.height == 0) return run.Fail(Failure::Memory);
    const cv::Size padded = padding.padded;
    HalfSpectrum spectrum;
    if (!spectrum.Init(padded)) return run.Fail(Failure::Memory);
    const std::vector<Grid> shapes = Shapes(padded);
    RowPool pool(RowPool::ThreadsFor(count, sources[0].cols, sources[0].rows));
    Selection selection(shapes, true);
    for (int i = 0; i < count; ++i) {
      if (run.Stopped()) return run.Fail(Failure::Cancelled);
      selection.Add(sources[static_cast<size_t>(i)], i, padding, shapes, &pool);
      run.Progress(first + (95 - first) * i / count);
    }
    cv::Mat depth = Depth(selection, padded, std::clamp(params.steps, 1, 5));
    // The pyramids are no longer needed once the depth is read, so they are given up before the
    // remaining steps.
    selection = Selection({}, false);
    if (run.Stopped()) return run.Fail(Failure::Cancelled);
    RemoveIslands(depth, count, std::clamp(params.islandSize, 1, 9));
    FillHoles(depth, count, &pool);
    if (run.Stopped()) return run.Fail(Failure::Cancelled);
    // The setting is in thousandths, so the width lies between 0.1 and 0.4; a smaller one smooths
    // the depth more.
    const cv::Mat lowPass = FrequencyFilter(padded.width, padded.height, FilterKind::LowPass, 0,
                                            static_cast<float>(std::clamp(params.lowPass, 100, 400)) / 1000);
    for (int y = 0; y < padded.height; ++y) {
      for (int x = 0; x < padded.width; ++x)
        spectrum.At(x, y) = static_cast<float>(depth.at<int32_t>(y, x) & kDepthBits);
    }
    spectrum.Filter(lowPass);
    for (int y = 0; y < padded.height; ++y) {
      for (int x = 0; x < padded.width; ++x) {
        // The smoothing acts on measured cells as well, so depths now fall between images, and
        // ringing can push them out of range. The clamp keeps the index within the stack: for 10
        // images at most 2550, which is index 9. The flag is added again because the transform
        // carried the depth bits alone.
        const int value = static_cast<int>(spectrum.At(x, y) / spectrum.Area());
        depth.at<int32_t>(y, x) = std::clamp(value, 0, 255 * count) | kMeasured;
      }
    }
    cv::Mat plane(padded.height, padded.width, CV_8UC4);
    ColourFromDepth(sources, padding, depth, plane);

    if (run.Stopped()) return run.Fail(Failure::Cancelled);
    // A lower setting sharpens more: 0.6 raises fine detail about 2.4 times, 0.9 about 1.2 times.
    const cv::Mat boost = FrequencyFilter(padded.width, padded.height, FilterKind::Boost,
                                          static_cast<float>(std::clamp(params.highPass, 600, 900)) / 1000, 1);
    for (int c = 0; c < 3; ++c) {
      for (int y = 0; y < padded.height; ++y) {
        for (int x = 0; x < padded.width; ++x) spectrum.At(x, y) = plane.ptr<uchar>(y)[4 * x + c];
      }
      spectrum.Filter(boost);
      for (int y = 0; y < padded.height; ++y) {
        for (int x = 0; x < padded.width; ++x) {
          // Halves round up; whatever lies below zero is clamped to it.
          const int value = static_cast<int>(std::floor(spectrum.At(x, y) / spectrum.Area() + 0.5F));
          plane.ptr<uchar>(y)[4 * x + c] = static_cast<uchar>(std::clamp(value, 0, 255));
        }
      }
    }

    if (run.Stopped()) return run.Fail(Failure::Cancelled);
    StretchContrast(plane, params.contrast);
    const int height = sources[0].rows;
    for (int y = 0; y < height; ++y) {
      // Cuts the picture out of its margin and turns it upside down, as the plane's rows run
      // opposite to those of the output: with 480 rows, picture row 0 lands in row 479. The flag
      // byte is dropped.
      const uchar* cells = plane.ptr<uchar>(padding.margin + y) + 4 * padding.margin;
      uchar* out = output.ptr<uchar>(height - 1 - y);
      for (int x = 0; x < output.cols; ++x) std::copy_n(cells + 4 * x, 3, out + 3 * x);
    }
  } catch (const cv::Exception&) {
    // OpenCV errors raised in the steps above, whatever their cause, are reported as a lack of
    // memory.
    return run.Fail(Failure::Memory);
  } catch (const std::bad_alloc&) {
    return run.Fail(Failure::Memory);
  }
  run.Progress(100);
  return true;
}

}  // namespace skylarq::edf
