#include "viewer/compose/edf/align.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <numeric>
#include <optional>

#include "viewer/compose/edf/levels.h"

namespace skylarq::edf {
namespace {

constexpr int64_t kRejected = int64_t{1} << 60;
// The search halves the images while both sides exceed this.
constexpr int kLeastSearchSide = 32;
constexpr size_t kMostSearchLevels = 31;
constexpr int kFixedOne = 2048;
constexpr uint32_t kWeightOne = kFixedOne;
constexpr double kLeastInverseScale = 0.95;
constexpr double kMostInverseScale = 1.05;
constexpr double kUnscaled = 0.0001;
constexpr int kMostAngleRounds = 64;
constexpr double kTurn = 6.28318;
constexpr double kHundredthsPerTurn = 36000;
constexpr double kScaleUnits = 10000;

using Pyramid = std::vector<cv::Mat>;

Pyramid SearchPyramid(const cv::Mat& image, RowPool* pool) {
  Pyramid levels{image};
  while (levels.size() < kMostSearchLevels && levels.back().cols > kLeastSearchSide &&
         levels.back().rows > kLeastSearchSide) {
    const cv::Mat& fine = levels.back();
    cv::Mat half(fine.rows / 2, fine.cols / 2, CV_8UC3);
    ForRows(pool, 0, half.rows, [&](int y) {
      const uchar* upper = fine.ptr<uchar>(2 * y);
      const uchar* lower = fine.ptr<uchar>(2 * y + 1);
      uchar* out = half.ptr<uchar>(y);
      for (int x = 0; x < half.cols; ++x, upper += 6, lower += 6, out += 3) {
        for (int c = 0; c < 3; ++c) {
          out[c] = static_cast<uchar>((upper[c] + upper[c + 3] + lower[c] + lower[c + 3] + 2) / 4);
        }
      }
    });
    levels.push_back(std::move(half));
  }
  return levels;
}

struct Candidate {
  int dx = 0;
  int dy = 0;
  double scale = 1;
};

bool Plausible(const Candidate& c, int width, int height) {
  const double inverse = 1 / c.scale;
  return std::abs(c.dx) <= width / 8 && std::abs(c.dy) <= height / 8 && inverse >= kLeastInverseScale &&
         inverse <= kMostInverseScale;
}

/// Where the reference's column (row) `x` lies in the image being aligned.
int Mapped(int x, int shift, double scale, int side) {
  // The images turn and scale about their middle pixel.
  const int middle = side / 2;
  return static_cast<int>(std::lround((x - shift - middle) / scale + middle));
}

int64_t Difference(const uchar* a, const uchar* b) {
  uint32_t sum = 0;
  for (int c = 0; c < 3; ++c) {
    const int d = a[c] - b[c];
    sum += static_cast<uint32_t>(d * d) / 16;
  }
  return sum;
}

/// The sum of `row(y)` over the rows first, first + step, ... below end, split over the pool.
template <typename Row>
int64_t SumRows(RowPool* pool, int first, int end, int step, const Row& row) {
  const int count = end > first ? (end - first + step - 1) / step : 0;
  std::vector<int64_t> sums(static_cast<size_t>(count));
  ForRows(pool, 0, count, [&](int i) { sums[static_cast<size_t>(i)] = row(first + i * step); });
  return std::accumulate(sums.begin(), sums.end(), int64_t{0});
}

/// Lower is better: the squared differences on a sparse grid inside a border of 1/32.
int64_t Score(const cv::Mat& a, const cv::Mat& b, const Candidate& c, RowPool* pool) {
  const int n = b.cols;
  const int h = b.rows;
  if (!Plausible(c, n, h)) return kRejected;
  const int stepX = std::max(2, n / 1000);
  const int stepY = std::max(2, h / 1000);
  const int left = (n - n / 32) / 16;
  const int right = (n - n / 32) * 15 / 16;
  // Every row samples the same columns: where they lie in both images is worked out once.
  std::vector<std::pair<int, int>> columns;
  for (int x = n / 32; x < n - n / 32; x += stepX) {
    columns.emplace_back(3 * std::clamp(Mapped(x, c.dx, c.scale, n), left, right), 3 * x);
  }
  return SumRows(pool, h / 32, h - h / 32, stepY, [&](int y) {
    const uchar* pa = a.ptr<uchar>(std::clamp(Mapped(y, c.dy, c.scale, h), h / 16, h * 15 / 16));
    const uchar* pb = b.ptr<uchar>(y);
    int64_t sum = 0;
    for (const auto& [inA, inB] : columns) sum += Difference(pa + inA, pb + inB);
    return sum;
  });
}

/// The score of a turned candidate: within the largest circle of the middle, which turning keeps in view.
int64_t TurnScore(const cv::Mat& a, const cv::Mat& b, const Candidate& c, RowPool* pool) {
  const int n = b.cols;
  const int h = b.rows;
  if (!Plausible(c, n, h)) return kRejected;
  const int side = std::min(n, h);
  const int cx = n / 2 - n / 32;
  const int cy = h / 2 - h / 32;
  const int r = side / 2 - side / 32 - side / 16;
  const int stepX = std::max(2, n / 1000);
  const int stepY = std::max(2, h / 1000);
  const int right = std::min((cx + r) * 17 / 16, n - 1);
  const int bottom = std::min((cy + r) * 17 / 16, h - 1);
  // On sides below 16 the circle reaches one row and one column past the plane, which are not sampled.
  const int lastRow = std::min(cy + r, h - 1);
  const int lastColumn = std::min(cx + r, n - 1);
  return SumRows(pool, cy - r, lastRow + 1, stepY, [&](int y) {
    const uchar* pa = a.ptr<uchar>(std::clamp(Mapped(y, c.dy, c.scale, h), 2, bottom));
    const uchar* pb = b.ptr<uchar>(y);
    int64_t sum = 0;
    for (int x = cx - r; x <= lastColumn; x += stepX) {
      if ((x - cx) * (x - cx) + (y - cy) * (y - cy) > r * r) continue;
      sum += Difference(pa + 3 * std::clamp(Mapped(x, c.dx, c.scale, n), 2, right), pb + 3 * x);
    }
    return sum;
  });
}

/// Tries a column and a row either way until neither improves, then, `withScale`, the scale up and down by a step
/// of about one pixel at the level's size; a better scale tries the shifts again. False when stopped.
bool SearchLevel(const cv::Mat& a, const cv::Mat& b, Candidate& c, bool withScale, const Run& run, RowPool* pool) {
  const auto score = [&](const Candidate& k) -> std::optional<int64_t> {
    if (run.Stopped()) return std::nullopt;
    return Score(a, b, k, pool);
  };
  while (true) {
    std::optional<int64_t> current = score(c);
    if (!current) return false;
    bool changed = false;
    for (int Candidate::*axis : {&Candidate::dx, &Candidate::dy}) {
      Candidate minus = c;
      Candidate plus = c;
      --(minus.*axis);
      ++(plus.*axis);
      const std::optional<int64_t> below = score(minus);
      const std::optional<int64_t> above = score(plus);
      if (!below || !above) return false;
      const bool lower = *below <= *above;
      if (std::min(*below, *above) < *current) {
        c = lower ? minus : plus;
        current = std::min(*below, *above);
        changed = true;
      }
    }
    if (changed) continue;
    if (!withScale) return true;
    const double largest = std::max(a.cols, a.rows);
    const double step = (largest + 2) / largest - 1;
    double bestScale = c.scale;
    int64_t best = *current;
    for (const double direction : {1.0, -1.0}) {
      Candidate trial = c;
      int64_t previous = *current;
      while (true) {
        trial.scale += direction * step;
        const std::optional<int64_t> tried = score(trial);
        if (!tried) return false;
        if (*tried >= kRejected || *tried > previous) break;
        if (*tried < best) {
          best = *tried;
          bestScale = trial.scale;
        }
        previous = *tried;
      }
    }
    if (bestScale == c.scale) return true;
    c.scale = bestScale;
  }
}

std::optional<Candidate> SearchShiftAndScale(const cv::Mat& image, const cv::Mat& reference, const Run& run,
                                             RowPool* pool) {
  const Pyramid a = SearchPyramid(image, pool);
  const Pyramid b = SearchPyramid(reference, pool);
  Candidate c;
  for (size_t level = a.size(); level-- > 0;) {
    if (level + 1 < a.size()) {
      c.dx = static_cast<int>(std::lround(c.dx * static_cast<double>(a[level].cols) / a[level + 1].cols));
      c.dy = static_cast<int>(std::lround(c.dy * static_cast<double>(a[level].rows) / a[level + 1].rows));
    }
    if (!SearchLevel(a[level], b[level], c, true, run, pool)) return std::nullopt;
  }
  if (!SearchLevel(a[0], b[0], c, false, run, pool)) return std::nullopt;
  return c;
}

int Wrap(int value, int size) {
  const int rest = value % size;
  return rest < 0 ? rest + size : rest;
}

/// The image turned by `angle` about its centre, nearest neighbour, in steps of 1/2048; what turns out of the picture
/// comes in from the other side.
cv::Mat Turned(const cv::Mat& image, double angle, RowPool* pool) {
  const int cosine = static_cast<int>(std::lround(std::cos(angle) * kFixedOne));
  const int sine = static_cast<int>(std::lround(std::sin(angle) * kFixedOne));
  const int cx = image.cols / 2;
  const int cy = image.rows / 2;
  cv::Mat turned(image.size(), CV_8UC3);
  ForRows(pool, 0, image.rows, [&](int y) {
    uchar* out = turned.ptr<uchar>(y);
    for (int x = 0; x < image.cols; ++x) {
      const int u = x - cx;
      const int v = y - cy;
      const int sx = Wrap(cx + (u * cosine - v * sine) / kFixedOne, image.cols);
      const int sy = Wrap(cy + (u * sine + v * cosine) / kFixedOne, image.rows);
      std::copy_n(image.ptr<uchar>(sy) + 3 * sx, 3, out + 3 * x);
    }
  });
  return turned;
}

struct Trial {
  StackStep step;
  int64_t score = kRejected;
};

std::optional<Trial> TryAngle(const cv::Mat& image, const cv::Mat& reference, double angle, const Run& run,
                              RowPool* pool) {
  const cv::Mat turned = Turned(image, angle, pool);
  const std::optional<Candidate> c = SearchShiftAndScale(turned, reference, run, pool);
  if (!c) return std::nullopt;
  return Trial{{c->dx, c->dy, c->scale, angle}, TurnScore(turned, reference, *c, pool)};
}

/// Where one axis of the picture's area reads from when shifted and scaled: the two cells around each position,
/// clamped into the area, and the weight of the second in 1/2048. A position depends on its own axis alone, so the
/// rows and columns are each worked out once.
struct Taps {
  std::vector<int> first;
  std::vector<int> second;
  std::vector<uint32_t> weight;
};

Taps AxisTaps(int low, int high, int shift, double scale, int side) {
  const int middle = side / 2;
  const double centre = middle;
  Taps taps;
  for (int x = low; x <= high; ++x) {
    const double u = (x - shift) - centre;
    const double at = std::clamp<double>(u * scale + centre, low, high);
    const int first = std::min(static_cast<int>(at), high);
    taps.first.push_back(first);
    taps.second.push_back(std::min(first + 1, high));
    taps.weight.push_back(static_cast<uint32_t>((at - first) * kWeightOne));
  }
  return taps;
}

/// The picture's `area` of the plane shifted and scaled, resampled from itself, bilinear in fixed point: row i of the
/// area goes to `into(i)`.
template <typename Into>
void ResampleArea(const cv::Mat& image, const StackStep& step, const cv::Rect& area, RowPool* pool, const Into& into) {
  const Taps columns = AxisTaps(area.x, area.x + area.width - 1, step.dx, step.scale, image.cols);
  const Taps rows = AxisTaps(area.y, area.y + area.height - 1, step.dy, step.scale, image.rows);
  const bool whole = std::ranges::all_of(columns.weight, [](uint32_t weight) { return weight == 0; });
  ForRows(pool, 0, area.height, [&](int i) {
    const size_t r = static_cast<size_t>(i);
    const uchar* upper = image.ptr<uchar>(rows.first[r]);
    const uchar* lower = image.ptr<uchar>(rows.second[r]);
    const uint32_t fy = rows.weight[r];
    uchar* cells = into(i);
    // Whole pixels away and unscaled, each cell is one of the source's.
    if (fy == 0 && whole) {
      for (size_t j = 0; j < columns.first.size(); ++j) std::copy_n(upper + 3 * columns.first[j], 3, cells + 3 * j);
      return;
    }
    // The weights of the four cells sum to 2048 x 2048, so no channel can leave 0 .. 255.
    for (size_t j = 0; j < columns.first.size(); ++j) {
      const int left = 3 * columns.first[j];
      const int right = 3 * columns.second[j];
      const uint32_t fx = columns.weight[j];
      const uint32_t w00 = (kWeightOne - fx) * (kWeightOne - fy);
      const uint32_t w10 = fx * (kWeightOne - fy);
      const uint32_t w01 = (kWeightOne - fx) * fy;
      const uint32_t w11 = fx * fy;
      uchar* cell = cells + 3 * j;
      for (int c = 0; c < 3; ++c) {
        cell[c] = static_cast<uchar>(
            (upper[left + c] * w00 + upper[right + c] * w10 + lower[left + c] * w01 + lower[right + c] * w11) /
            (kWeightOne * kWeightOne));
      }
    }
  });
}

bool Unchanged(const StackStep& step) {
  return step.dx == 0 && step.dy == 0 && std::abs(step.scale - 1) <= kUnscaled && step.angle == 0;
}

/// The sums of blue, green and red over a sparse grid of a plane of `size`, whose cell at (x, y) is `cell(x, y)`; none
/// is below 1.
template <typename Cell>
std::array<int64_t, 3> GridSums(cv::Size size, const Cell& cell) {
  std::array<int64_t, 3> sum{};
  const int stepX = size.width / 100 + 1;
  const int stepY = size.height / 100 + 1;
  for (int y = 0; y < size.height; y += stepY) {
    for (int x = 0; x < size.width; x += stepX) {
      const uchar* p = cell(x, y);
      for (size_t c = 0; c < 3; ++c) sum[c] += p[c];
    }
  }
  for (int64_t& s : sum) s = std::max<int64_t>(s, 1);
  return sum;
}

/// What brings a plane's colours to those of the target: per channel the ratio of their sums in 1/64, and its table.
struct Equaliser {
  std::array<int64_t, 3> k{};
  std::array<std::array<uchar, 256>, 3> table{};

  Equaliser(const std::array<int64_t, 3>& own, const std::array<int64_t, 3>& target) {
    for (size_t c = 0; c < 3; ++c) {
      k[c] = target[c] * 64 / own[c];
      for (int v = 0; v < 256; ++v)
        table[c][static_cast<size_t>(v)] = static_cast<uchar>(std::min<int64_t>(255, v * k[c] / 64));
    }
  }

  /// `out` may be `in`: each cell is read whole before it is written.
  void Row(const uchar* in, uchar* out, int width) const {
    for (int x = 0; x < 3 * width; x += 3) {
      const std::array<uchar, 3> mapped{table[0][in[x]], table[1][in[x + 1]], table[2][in[x + 2]]};
      if (mapped[0] != 255 && mapped[1] != 255 && mapped[2] != 255) {
        std::copy(mapped.begin(), mapped.end(), out + x);
        continue;
      }
      // Saturated: the hue stays, with the brightest channel at 255.
      std::array<int64_t, 3> scaled{};
      for (size_t c = 0; c < 3; ++c) scaled[c] = in[x + c] * k[c] / 64;
      const int64_t e = std::max<int64_t>({scaled[0], scaled[1], scaled[2], 1});
      for (size_t c = 0; c < 3; ++c) out[x + c] = static_cast<uchar>(std::min<int64_t>(255, scaled[c] * 255 / e));
    }
  }
};

}  // namespace

bool EqualiseStack(std::vector<cv::Mat>& images, const Run& run, RowPool* pool) {
  if (images.size() < 2) return true;
  const auto sums = [](const cv::Mat& image) {
    return GridSums(image.size(), [&](int x, int y) { return image.ptr<uchar>(y) + 3 * x; });
  };
  const std::array<int64_t, 3> target = sums(images.back());
  for (size_t i = 0; i + 1 < images.size(); ++i) {
    if (run.Stopped()) return false;
    const cv::Mat& image = images[i];
    const Equaliser equaliser(sums(image), target);
    cv::Mat equalised(image.size(), CV_8UC3);
    ForRows(pool, 0, image.rows,
            [&](int y) { equaliser.Row(image.ptr<uchar>(y), equalised.ptr<uchar>(y), image.cols); });
    images[i] = equalised;
  }
  return true;
}

std::optional<StackStep> FindStep(const cv::Mat& image, const cv::Mat& reference, bool turn, int maxTurnTenths,
                                  const Run& run, RowPool* pool) {
  if (!turn) {
    const std::optional<Candidate> c = SearchShiftAndScale(image, reference, run, pool);
    if (!c) return std::nullopt;
    return StackStep{c->dx, c->dy, c->scale, 0};
  }
  const double largest = maxTurnTenths / 10.0 * std::numbers::pi / 180;
  double step = maxTurnTenths * 10 * 7.284 / 36000;
  // The first trials lie a little beyond the largest angle, and for a turn in the upper part of the range one of them
  // scores best, with the parabola's lowest point up to half a step further out. The search may go as far as that
  // first round can take it; only its result must keep within the largest angle.
  const double reach = 1.5 * step;
  std::optional<Trial> centre = TryAngle(image, reference, 0, run, pool);
  if (!centre) return std::nullopt;
  for (int round = 0; round < kMostAngleRounds; ++round) {
    const double angle = centre->step.angle;
    const std::optional<Trial> below = TryAngle(image, reference, angle - step, run, pool);
    const std::optional<Trial> above = TryAngle(image, reference, angle + step, run, pool);
    if (!below || !above) return std::nullopt;
    const Trial* best = &*centre;
    if (below->score < best->score) best = &*below;
    if (above->score < best->score) best = &*above;
    const bool centreBest = best == &*centre;
    Trial result = *best;
    // The lowest point of the parabola through the three takes the angle's place when it lies near the best; the
    // best's shift, scale and score go with it.
    const int64_t bend = below->score + above->score - 2 * centre->score;
    if (bend > 0 && below->score + above->score != 2 * best->score) {
      const double vertex = angle + step * static_cast<double>(below->score - above->score) / (2.0 * bend);
      if (std::abs(vertex - result.step.angle) <= step / 2) result.step.angle = vertex;
    }
    const int64_t flat = result.score / 1000;
    const bool settled = below->score - result.score <= flat && above->score - result.score <= flat;
    centre = result;
    // Beyond where the first round can reach the images do not belong together: they stay as they are.
    if (std::abs(centre->step.angle) > reach) return StackStep{};
    if (settled || step * 360000 / 6.28318 < 1) break;
    if (centreBest) step /= 2;
  }
  if (std::abs(centre->step.angle) > largest) return StackStep{};
  return centre->step;
}

cv::Mat Resampled(const cv::Mat& image, const StackStep& step, bool turn, const cv::Rect& area, RowPool* pool) {
  if (Unchanged(step)) return image;
  if (!turn) {
    cv::Mat out(image.size(), CV_8UC3, cv::Scalar::all(0));
    ResampleArea(image, step, area, pool, [&](int i) { return out.ptr<uchar>(area.y + i) + 3 * area.x; });
    return out;
  }
  const int w = image.cols;
  const int h = image.rows;
  // About the middle pixel, as the search maps them.
  const int middleColumn = w / 2;
  const int middleRow = h / 2;
  const double cx = middleColumn;
  const double cy = middleRow;
  // A turn is resampled at the precision it is kept in: the angle in hundredths of a degree, the scale in 1/10000.
  const double angle = std::lround(step.angle * kHundredthsPerTurn / kTurn) * kTurn / kHundredthsPerTurn;
  const double scale = std::lround(step.scale * kScaleUnits) / kScaleUnits;
  const double cosine = std::cos(angle);
  const double sine = std::sin(angle);
  // Turned, the whole plane is resampled, and what turns out of it wraps round. The search turned the later image
  // about the centre before it found the shift, so the shift moves the turned position, not the position before it.
  cv::Mat out(image.size(), CV_8UC3);
  ForRows(pool, 0, h, [&](int y) {
    uchar* row = out.ptr<uchar>(y);
    for (int x = 0; x < w; ++x) {
      const double u = x - cx;
      const double v = y - cy;
      double sx = (u * cosine - v * sine) * scale + cx - step.dx;
      double sy = (u * sine + v * cosine) * scale + cy - step.dy;
      sx = std::fmod(std::fmod(sx, w) + w, w);
      sy = std::fmod(std::fmod(sy, h) + h, h);
      const int x0 = std::min(static_cast<int>(sx), w - 1);
      const int y0 = std::min(static_cast<int>(sy), h - 1);
      const int x1 = (x0 + 1) % w;
      const int y1 = (y0 + 1) % h;
      const uchar* p00 = image.ptr<uchar>(y0) + 3 * x0;
      const uchar* p10 = image.ptr<uchar>(y0) + 3 * x1;
      const uchar* p01 = image.ptr<uchar>(y1) + 3 * x0;
      const uchar* p11 = image.ptr<uchar>(y1) + 3 * x1;
      const double fx = sx - x0;
      const double fy = sy - y0;
      for (int c = 0; c < 3; ++c) {
        const double value = (p00[c] * (1 - fx) + p10[c] * fx) * (1 - fy) + (p01[c] * (1 - fx) + p11[c] * fx) * fy;
        row[3 * x + c] = static_cast<uchar>(std::clamp(value, 0.0, 255.0));
      }
    }
  });
  return out;
}

bool AlignStack(std::vector<cv::Mat>& pictures, Alignment alignment, int maxTurnTenths, const Run& run) {
  if (alignment == Alignment::None || pictures.size() < 2) return true;
  if (run.Stopped()) return run.Fail(Failure::Cancelled);
  // The search and the resampling work on the padded planes the fusion works on, rows from the bottom.
  const cv::Size size = pictures[0].size();
  const Padding padding(size);
  if (padding.padded.width == 0 || padding.padded.height == 0) return run.Fail(Failure::Memory);
  RowPool pool(RowPool::ThreadsForEach(static_cast<int>(pictures.size()), size.width, size.height));
  // Every plane is brought to the brightness and colours of the last one as it is made.
  const auto sums = [&](const cv::Mat& picture) {
    return GridSums(padding.padded, [&](int x, int y) { return padding.Pixel(picture, x, y); });
  };
  const std::array<int64_t, 3> target = sums(pictures.back());
  std::vector<cv::Mat> planes;
  for (const cv::Mat& picture : pictures) {
    if (run.Stopped()) return run.Fail(Failure::Cancelled);
    const bool last = planes.size() + 1 == pictures.size();
    const std::optional<Equaliser> equaliser = last ? std::nullopt : std::optional<Equaliser>({sums(picture), target});
    cv::Mat plane(padding.padded, CV_8UC3);
    ForRows(&pool, 0, plane.rows, [&](int y) {
      uchar* row = plane.ptr<uchar>(y);
      // The picture's own columns come whole; only the mirrored margins are looked up.
      std::copy_n(padding.Pixel(picture, padding.margin, y), 3 * size.width, row + 3 * padding.margin);
      for (int x = 0; x < padding.margin; ++x) std::copy_n(padding.Pixel(picture, x, y), 3, row + 3 * x);
      for (int x = padding.margin + size.width; x < plane.cols; ++x) {
        std::copy_n(padding.Pixel(picture, x, y), 3, row + 3 * x);
      }
      if (equaliser) equaliser->Row(row, row, plane.cols);
    });
    planes.push_back(std::move(plane));
  }
  const bool turn = alignment == Alignment::ShiftAndTurn;
  std::vector<StackStep> steps(planes.size());
  for (size_t i = 1; i < planes.size(); ++i) {
    const std::optional<StackStep> step = FindStep(planes[i], planes[i - 1], turn, maxTurnTenths, run, &pool);
    if (!step) return run.Fail(Failure::Cancelled);
    steps[i] = *step;
  }
  // From the last image back to the first, each step undone on top of those after it.
  const cv::Rect area(padding.margin, padding.margin, size.width, size.height);
  StackStep total;
  for (size_t j = planes.size() - 1; j-- > 0;) {
    if (run.Stopped()) return run.Fail(Failure::Cancelled);
    total.dx -= steps[j + 1].dx;
    total.dy -= steps[j + 1].dy;
    total.scale *= steps[j + 1].scale;
    total.angle -= steps[j + 1].angle;
    // The picture's area back, its rows from the top again; the fusion mirrors fresh margins around it.
    cv::Mat picture(size, CV_8UC3);
    const auto row = [&](int y) { return picture.ptr<uchar>(size.height - 1 - y); };
    if (!turn && !Unchanged(total)) {
      ResampleArea(planes[j], total, area, &pool, row);
    } else {
      const cv::Mat resampled = Resampled(planes[j], total, turn, area, &pool);
      ForRows(&pool, 0, size.height, [&](int y) {
        std::copy_n(resampled.ptr<uchar>(padding.margin + y) + 3 * padding.margin, 3 * size.width, row(y));
      });
    }
    pictures[j] = std::move(picture);
  }
  return true;
}

}  // namespace skylarq::edf
