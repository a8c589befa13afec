#include "viewer/compose/edf/pyramid.h"

#include <algorithm>
#include <cstdlib>
#include <opencv2/imgproc.hpp>

#include "viewer/libs/pixwerk/align.h"

namespace skylarq::edf {
namespace {

constexpr int kMaxLevels = 24;
// The coarsest level keeps at least this many pixels on its shorter side.
constexpr int kLeastSide = 8;
// The activity of a coefficient is the squared luminance detail around it, so that one noisy pixel does not win.
constexpr int kActivityWindow = 5;

struct Decomposed {
  std::vector<cv::Mat> detail;  ///< colour detail per level, finest first
  std::vector<cv::Mat> activity;
  cv::Mat base;
};

/// Detail levels of `image` (32-bit float) and its low-pass remainder.
std::vector<cv::Mat> Laplacian(const cv::Mat& image, int levels, cv::Mat& base) {
  std::vector<cv::Mat> detail(static_cast<size_t>(levels));
  cv::Mat current = image;
  for (int k = 0; k < levels; ++k) {
    cv::Mat reduced;
    cv::Mat expanded;
    cv::pyrDown(current, reduced);
    cv::pyrUp(reduced, expanded, current.size());
    detail[static_cast<size_t>(k)] = current - expanded;
    current = reduced;
  }
  base = current;
  return detail;
}

Decomposed Decompose(const cv::Mat& image, int levels) {
  Decomposed result;
  cv::Mat colour;
  image.convertTo(colour, CV_32FC3);
  result.detail = Laplacian(colour, levels, result.base);
  cv::Mat luminance;
  cv::transform(colour, luminance, cv::Matx13f(1.0F / 3, 1.0F / 3, 1.0F / 3));
  cv::Mat unused;
  result.activity = Laplacian(luminance, levels, unused);
  for (cv::Mat& activity : result.activity) {
    activity = activity.mul(activity);
    cv::blur(activity, activity, cv::Size(kActivityWindow, kActivityWindow), cv::Point(-1, -1), cv::BORDER_REFLECT);
  }
  return result;
}

}  // namespace

int PyramidFuser::LevelCount(cv::Size size) {
  int levels = 0;
  int side = std::min(size.width, size.height);
  while (levels < kMaxLevels && side / 2 >= kLeastSide) {
    side = (side + 1) / 2;
    ++levels;
  }
  return levels;
}

PyramidFuser::Gains PyramidFuser::GainsAt(Method method, const Params& params, int level, int levels) {
  Gains gains;
  // Level 0 is the finest; the gain of the fine detail fades out over the first four levels.
  if (level < 4) gains.detail = 100 + (params.foreground - 100) * (12 - level) / 12;
  if (levels <= 0) return gains;
  if (method == Method::PyramidWeighted) {
    if (std::abs(levels - level) >= 2) gains.expanded = 100 + level * (params.background - 100) / (8 * levels);
  } else if (std::abs(levels - level) >= 4) {
    gains.expanded = 100 + level * level * (params.background - 100) / (levels * levels);
  }
  return gains;
}

PyramidFuser::PyramidFuser(Method method, Alignment alignment, const Params& params, const Run& run, int count)
    : method_(method), alignment_(alignment), params_(params), run_(run), count_(count) {}

PyramidFuser::~PyramidFuser() = default;

bool PyramidFuser::Add(const cv::Mat& image) {
  if (run_.Stopped()) return run_.Fail(Failure::Cancelled);
  try {
    if (added_ == 0) {
      threads_ = RowPool::ThreadsFor(count_, image.cols, image.rows);
      pool_ = std::make_unique<RowPool>(threads_);
      if (alignment_ != Alignment::None) reference_ = image.clone();
      return Merge(image);
    }
    if (image.size() != reference_.size() && alignment_ != Alignment::None) return run_.Fail(Failure::SizeDiffers);
    if (alignment_ == Alignment::None) return Merge(image);
    const pixwerk::MatchLimits limits{
        .motion = alignment_ == Alignment::Shift ? pixwerk::Motion::Shift : pixwerk::Motion::ShiftAndTurn,
        .maxTurnDegrees = params_.maxTurnTenths / 10.0};
    const cv::Mat aligned = pixwerk::AlignedTo(image, reference_, limits);
    // An image that cannot be registered still adds what it has where it is.
    return Merge(aligned.empty() ? image : aligned);
  } catch (const cv::Exception&) {
    return run_.Fail(Failure::Memory);
  }
}

bool PyramidFuser::Merge(const cv::Mat& image) {
  if (!levels_.empty() && levels_[0].detail.size() != image.size()) return run_.Fail(Failure::SizeDiffers);
  const int count = LevelCount(image.size());
  Decomposed parts = Decompose(image, count);
  if (run_.Stopped()) return run_.Fail(Failure::Cancelled);
  const bool weighted = method_ == Method::PyramidWeighted;
  if (levels_.empty()) {
    levels_.resize(static_cast<size_t>(count));
    for (int k = 0; k < count; ++k) {
      Level& level = levels_[static_cast<size_t>(k)];
      const cv::Size size = parts.detail[static_cast<size_t>(k)].size();
      level.detail = cv::Mat::zeros(size, CV_32FC3);
      // A first image always wins against a negative activity.
      level.activity = weighted ? cv::Mat::zeros(size, CV_32F) : cv::Mat(size, CV_32F, cv::Scalar(-1));
    }
    base_ = cv::Mat::zeros(parts.base.size(), CV_32FC3);
  }
  for (int k = 0; k < count; ++k) {
    Level& level = levels_[static_cast<size_t>(k)];
    const cv::Mat& detail = parts.detail[static_cast<size_t>(k)];
    const cv::Mat& activity = parts.activity[static_cast<size_t>(k)];
    const int width = detail.cols;
    pool_->Run(detail.rows, [&](int y) {
      const float* c = detail.ptr<float>(y);
      const float* t = activity.ptr<float>(y);
      float* fused = level.detail.ptr<float>(y);
      float* best = level.activity.ptr<float>(y);
      if (weighted) {
        for (int x = 0; x < width; ++x) {
          best[x] += t[x];
          for (int ch = 0; ch < 3; ++ch) fused[3 * x + ch] += t[x] * c[3 * x + ch];
        }
        return;
      }
      // Ties keep the earlier image.
      for (int x = 0; x < width; ++x) {
        if (t[x] <= best[x]) continue;
        best[x] = t[x];
        for (int ch = 0; ch < 3; ++ch) fused[3 * x + ch] = c[3 * x + ch];
      }
    });
    if (run_.Stopped()) return run_.Fail(Failure::Cancelled);
  }
  base_ += parts.base;
  ++added_;
  return true;
}

bool PyramidFuser::Finish(cv::Mat& output) {
  if (added_ == 0) return run_.Fail(Failure::NothingAligned);
  if (run_.Stopped()) return run_.Fail(Failure::Cancelled);
  try {
    const int count = static_cast<int>(levels_.size());
    cv::Mat current = base_ * (params_.background / 100.0 / added_);
    for (int k = count - 1; k >= 0; --k) {
      Level& level = levels_[static_cast<size_t>(k)];
      cv::Mat detail = level.detail;
      if (method_ == Method::PyramidWeighted) {
        cv::Mat weights;
        cv::merge(std::vector<cv::Mat>(3, level.activity + 1e-6F), weights);
        cv::divide(level.detail, weights, detail);
      }
      const Gains gains = GainsAt(method_, params_, k, count);
      cv::Mat expanded;
      cv::pyrUp(current, expanded, detail.size());
      current = expanded * (gains.expanded / 100.0) + detail * (gains.detail / 100.0);
      if (run_.Stopped()) return run_.Fail(Failure::Cancelled);
    }
    current.convertTo(output, CV_8UC3, params_.brightness / 100.0);
  } catch (const cv::Exception&) {
    return run_.Fail(Failure::Memory);
  }
  run_.Progress(100);
  return true;
}

}  // namespace skylarq::edf
