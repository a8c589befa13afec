#pragma once

#include <memory>
#include <opencv2/core.hpp>
#include <vector>

#include "viewer/compose/edf/job.h"
#include "viewer/compose/edf/pool.h"

namespace skylarq::edf {

/// Laplacian-pyramid fusion, one image at a time: each is aligned onto the first when the job asks, decomposed into
/// detail levels per colour and an activity pyramid of its luminance, and merged into the fused pyramid by the
/// method's rule. Memory does not grow with the number of images.
class PyramidFuser {
 public:
  /// Where the merging of the images starts on the job's progress.
  static constexpr int kFirstProgress = 20;

  /// `count` is how many images will come, which decides how many threads help.
  PyramidFuser(Method method, Alignment alignment, const Params& params, const Run& run, int count = 0);
  ~PyramidFuser();

  /// False after a reported failure or cancel.
  bool Add(const cv::Mat& image);
  /// Collapses the fused pyramid with the gains into `output`, which has the images' size.
  bool Finish(cv::Mat& output);

  /// How many levels of detail a picture of that size has.
  static int LevelCount(cv::Size size);

  /// The gains in percent of the detail (fine) and of the expanded coarser level at `level` of `levels`.
  struct Gains {
    int detail = 100;
    int expanded = 100;
  };
  static Gains GainsAt(Method method, const Params& params, int level, int levels);

 private:
  struct Level {
    cv::Mat detail;    ///< fused coefficients, or their weighted sum
    cv::Mat activity;  ///< the winner's activity, or the sum of the weights
  };

  bool Merge(const cv::Mat& image);

  Method method_;
  Alignment alignment_;
  Params params_;
  const Run& run_;
  std::unique_ptr<RowPool> pool_;
  int threads_ = 0;
  int count_ = 0;
  int added_ = 0;
  cv::Mat reference_;
  std::vector<Level> levels_;
  cv::Mat base_;  ///< the sum of the coarsest low-pass levels
};

}  // namespace skylarq::edf
