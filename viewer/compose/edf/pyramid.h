#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <opencv2/core.hpp>
#include <optional>
#include <vector>

#include "viewer/compose/edf/job.h"
#include "viewer/compose/edf/levels.h"
#include "viewer/compose/edf/pool.h"

namespace skylarq::edf {

/// Laplacian-pyramid fusion on the padded plane, one image at a time: each is decomposed into integer detail levels per
/// colour (with four fractional bits) and an activity pyramid of its luminance, and merged into the fused pyramid by
/// the method's rule. Memory does not grow with the number of images. A stack to be aligned is aligned before
/// (`AlignStack`).
class PyramidFuser {
 public:
  /// `count` is how many images will come, which decides how many threads help.
  PyramidFuser(Method method, const Params& params, const Run& run, int count = 0);
  ~PyramidFuser();

  /// False after a reported failure or cancel.
  bool Add(const cv::Mat& image);
  /// Collapses the fused pyramid with the gains into `output`, which has the images' size.
  bool Finish(cv::Mat& output);

  /// The gains in percent of the step of the collapse from `level` of `levels` into the next finer level: of the finer
  /// level's detail and of the expansion of `level`.
  struct Gains {
    int detail = 100;
    int expanded = 100;
  };
  static Gains GainsAt(Method method, const Params& params, int level, int levels);

 private:
  /// The weighted rule's sums, per level: of the weights (the luminance activities), and per channel of the weighted
  /// coefficients, both wide enough for every image a job takes.
  struct Sums {
    std::vector<std::vector<int64_t>> weights;
    std::array<std::vector<std::vector<int64_t>>, 3> coefficients;
    std::array<Grid, 3> lowPass;
  };

  bool Merge(const cv::Mat& image);
  void Accumulate(const cv::Mat& image);
  /// Level 0 of the collapsed pyramid of channel `c`.
  Grid CollapseMaximum(size_t c);
  Grid CollapseWeighted(size_t c);

  Method method_;
  Params params_;
  const Run& run_;
  std::unique_ptr<RowPool> pool_;
  int count_ = 0;
  int added_ = 0;
  cv::Size size_;
  std::optional<Padding> padding_;
  std::vector<Grid> shapes_;
  std::optional<Selection> selection_;
  Sums sums_;
};

}  // namespace skylarq::edf
