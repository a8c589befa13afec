#include "viewer/libs/pixwerk/gaussian.h"

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>

namespace skylarq::pixwerk {
namespace {

constexpr uint32_t kOne = 1 << 16;
constexpr uint32_t kLowBits = kOne - 1;
constexpr uint32_t kHalf = kOne / 2;

/// The rows of a whole image around one part of it.
struct Surroundings {
  cv::Mat whole;
  cv::Point offset;  // of the part in the whole
  int channels = 1;
};

Surroundings Around(const cv::Mat& part) {
  Surroundings around;
  cv::Size size;
  part.locateROI(size, around.offset);
  around.whole = part;
  around.whole.adjustROI(around.offset.y, size.height - around.offset.y - part.rows, around.offset.x,
                         size.width - around.offset.x - part.cols);
  around.channels = part.channels();
  return around;
}

// Both loops are most of the time of a large smoothing, and are worth the wider vectors where the processor has them.
// ThreadSanitizer instruments the clones' resolver, which the loader runs before the sanitizer's runtime is set up: the
// program would crash before main.
#ifdef __SANITIZE_THREAD__
#define PIXWERK_VECTOR_CLONES
#else
#define PIXWERK_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#endif

/// Adds `tap` times the sum of two rows to `line`. Neither the products nor their sum pass 2^32, since every tap but
/// the centre is at most half of one and all add up to one.
PIXWERK_VECTOR_CLONES void AddPair(uint32_t* line, const uint16_t* above, const uint16_t* below, size_t count,
                                   uint32_t tap) {
  for (size_t i = 0; i < count; ++i) line[i] += tap * (uint32_t{above[i]} + below[i]);
}

/// Each sum down is up to 32 bits with 16 of them fractional; across, its high and low halves are weighed apart so
/// that every sum stays in 32 bits, and joined for the one rounding. `high` and `low` hold `count` sums each.
PIXWERK_VECTOR_CLONES void Across(const uint32_t* line, const uint32_t* taps, int reach, size_t step, size_t count,
                                  uint32_t limit, uint32_t* high, uint32_t* low, uint16_t* out) {
  const uint32_t centre = taps[reach];
  const uint32_t* middle = line + reach * step;
  for (size_t i = 0; i < count; ++i) {
    high[i] = centre * (middle[i] >> 16);
    low[i] = centre * (middle[i] & kLowBits);
  }
  for (int j = 0; j < reach; ++j) {
    const uint32_t tap = taps[j];
    const uint32_t* left = line + j * step;
    const uint32_t* right = line + (2 * reach - j) * step;
    for (size_t i = 0; i < count; ++i) {
      high[i] += tap * ((left[i] >> 16) + (right[i] >> 16));
      low[i] += tap * ((left[i] & kLowBits) + (right[i] & kLowBits));
    }
  }
  for (size_t i = 0; i < count; ++i)
    out[i] = static_cast<uint16_t>(std::min((high[i] + (low[i] >> 16) + kHalf) >> 16, limit));
}

int Mirror(int index, int length) { return cv::borderInterpolate(index, length, cv::BORDER_REFLECT_101); }

/// One output row: the taps down the rows around it into `line` (the sums at a column of the part and `reach`
/// columns either side), then across `line`.
class RowSmoother {
 public:
  RowSmoother(const Surroundings& around, int columns, const std::vector<uint32_t>& taps, int limit)
      : around_(around),
        columns_(columns),
        taps_(taps),
        reach_(static_cast<int>(taps.size()) / 2),
        limit_(static_cast<uint32_t>(limit)),
        line_(static_cast<size_t>(columns + 2 * reach_) * around.channels),
        rows_(taps.size()),
        high_(static_cast<size_t>(columns) * around.channels),
        low_(high_.size()) {}

  void Run(int y, uint16_t* out) {
    Down(y);
    Across(out);
  }

 private:
  void Down(int y) {
    const int width = around_.whole.cols;
    const int channels = around_.channels;
    for (size_t j = 0; j < rows_.size(); ++j) {
      const int row = Mirror(around_.offset.y + y + static_cast<int>(j) - reach_, around_.whole.rows);
      rows_[j] = around_.whole.ptr<uint16_t>(row);
    }
    // The columns of the image that the line needs; those beyond its edges are mirrored afterwards.
    const int first = around_.offset.x - reach_;
    const int from = std::max(first, 0);
    const int to = std::min(around_.offset.x + columns_ + reach_, width);
    const size_t begin = static_cast<size_t>(from) * channels;
    const size_t count = static_cast<size_t>(to - from) * channels;
    uint32_t* line = line_.data() + static_cast<size_t>(from - first) * channels;
    const uint32_t centre = taps_[reach_];
    const uint16_t* middle = rows_[reach_] + begin;
    for (size_t i = 0; i < count; ++i) line[i] = centre * middle[i];
    // The taps are symmetric: a pair of rows shares one product.
    for (int j = 0; j < reach_; ++j)
      AddPair(line, rows_[j] + begin, rows_[rows_.size() - 1 - j] + begin, count, taps_[j]);
    for (int column = first; column < from; ++column) CopyColumn(column, first);
    for (int column = to; column < around_.offset.x + columns_ + reach_; ++column) CopyColumn(column, first);
  }

  void CopyColumn(int column, int first) {
    const int channels = around_.channels;
    const int source = Mirror(column, around_.whole.cols);
    std::copy_n(line_.data() + static_cast<size_t>(source - first) * channels, channels,
                line_.data() + static_cast<size_t>(column - first) * channels);
  }

  void Across(uint16_t* out) {
    const auto channels = static_cast<size_t>(around_.channels);
    pixwerk::Across(line_.data(), taps_.data(), reach_, channels, static_cast<size_t>(columns_) * channels, limit_,
                    high_.data(), low_.data(), out);
  }

  const Surroundings& around_;
  const int columns_;
  const std::vector<uint32_t>& taps_;
  const int reach_;
  const uint32_t limit_;
  std::vector<uint32_t> line_;
  std::vector<const uint16_t*> rows_;
  std::vector<uint32_t> high_;
  std::vector<uint32_t> low_;
};

}  // namespace

std::vector<uint32_t> GaussianTaps(int size, double sigma) {
  const cv::Mat weights = cv::getGaussianKernel(size, sigma, CV_64F);
  std::vector<uint32_t> taps(static_cast<size_t>(size));
  int64_t sum = 0;
  for (int i = 0; i < size; ++i) {
    taps[static_cast<size_t>(i)] = static_cast<uint32_t>(std::llround(weights.at<double>(i) * kOne));
    sum += taps[static_cast<size_t>(i)];
  }
  taps[static_cast<size_t>(size / 2)] += static_cast<uint32_t>(kOne - sum);
  return taps;
}

void SmoothDeep(const cv::Mat& input, cv::Mat& output, const std::vector<uint32_t>& taps, int limit) {
  const Surroundings around = Around(input);
  constexpr int kRowsPerBand = 16;
  const int bands = (input.rows + kRowsPerBand - 1) / kRowsPerBand;
  cv::parallel_for_(cv::Range(0, bands), [&](const cv::Range& range) {
    RowSmoother smoother(around, input.cols, taps, limit);
    for (int y = range.start * kRowsPerBand; y < std::min(range.end * kRowsPerBand, input.rows); ++y)
      smoother.Run(y, output.ptr<uint16_t>(y));
  });
}

}  // namespace skylarq::pixwerk
