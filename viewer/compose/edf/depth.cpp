#include "viewer/compose/edf/depth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <opencv2/imgproc.hpp>

namespace skylarq::edf {
namespace {

// The detail of a pixel is the squared luminance Laplacian around it, so that one noisy pixel sets no depth.
constexpr int kActivityWindow = 5;
constexpr float kHole = -1.0F;
// A hole takes the mean depth of the measured pixels within a box; the box grows by this factor until none is left.
constexpr int kFillGrowth = 3;
// The luminance Laplacian that one step of the depth setting asks of a detail before it sets the depth.
constexpr int kStepEnergy = 4;

/// The smoothing of the depth map, in pixels, for a passband of `thousandths` of the highest frequency.
double LowPassSigma(int thousandths) { return 250.0 / std::clamp(thousandths, 100, 400); }

/// How much the fine detail is raised: the boost starts at `thousandths` of the way from the highest frequency to the
/// lowest, and the lowest are left as they are.
double HighPassBoost(int thousandths) {
  const double rest = 1.0 - std::clamp(thousandths, 600, 900) / 1000.0;
  return 1.0 / (1.0 - std::sin(rest * CV_PI / 2)) - 1.0;
}

cv::Mat Activity(const cv::Mat& image) {
  cv::Mat grey;
  cv::cvtColor(image, grey, cv::COLOR_BGR2GRAY);
  cv::Mat laplacian;
  cv::Laplacian(grey, laplacian, CV_32F, 3, 1, 0, cv::BORDER_REFLECT);
  cv::Mat energy = laplacian.mul(laplacian);
  cv::blur(energy, energy, cv::Size(kActivityWindow, kActivityWindow), cv::Point(-1, -1), cv::BORDER_REFLECT);
  return energy;
}

/// Regions of one depth smaller than `least` pixels become holes: a lone patch of depth is noise, not a surface.
void RemoveIslands(cv::Mat& depth, int images, int least) {
  if (least <= 1) return;
  cv::Mat labels;
  cv::Mat stats;
  cv::Mat centroids;
  for (int i = 0; i < images; ++i) {
    const cv::Mat mask = depth == static_cast<float>(i);
    const int count = cv::connectedComponentsWithStats(mask, labels, stats, centroids, 4, CV_32S);
    std::vector<bool> small(static_cast<size_t>(count), false);
    bool any = false;
    for (int label = 1; label < count; ++label) {
      small[static_cast<size_t>(label)] = stats.at<int>(label, cv::CC_STAT_AREA) < least;
      any = any || small[static_cast<size_t>(label)];
    }
    if (!any) continue;
    for (int y = 0; y < depth.rows; ++y) {
      const int* label = labels.ptr<int>(y);
      float* d = depth.ptr<float>(y);
      for (int x = 0; x < depth.cols; ++x) {
        if (small[static_cast<size_t>(label[x])]) d[x] = kHole;
      }
    }
  }
}

/// Every hole takes the mean of the measured depths in the smallest box around it that has any. False when there is no
/// measured depth at all.
bool FillHoles(cv::Mat& depth) {
  cv::Mat known = depth >= 0;
  if (cv::countNonZero(known) == 0) return false;
  cv::Mat weight;
  known.convertTo(weight, CV_32F, 1.0 / 255);
  cv::Mat measured = depth.mul(weight);
  const int largest = 2 * std::max(depth.cols, depth.rows) + 1;
  for (int box = 3; cv::countNonZero(depth < 0) > 0; box = std::min(box * kFillGrowth, largest)) {
    cv::Mat sum;
    cv::Mat count;
    cv::blur(measured, sum, cv::Size(box, box), cv::Point(-1, -1), cv::BORDER_REFLECT);
    cv::blur(weight, count, cv::Size(box, box), cv::Point(-1, -1), cv::BORDER_REFLECT);
    for (int y = 0; y < depth.rows; ++y) {
      float* d = depth.ptr<float>(y);
      const float* s = sum.ptr<float>(y);
      const float* c = count.ptr<float>(y);
      for (int x = 0; x < depth.cols; ++x) {
        if (d[x] < 0 && c[x] > 1e-6F) d[x] = s[x] / c[x];
      }
    }
    if (box == largest) break;
  }
  return true;
}

/// Each pixel mixes the two images around its depth by the fraction between them.
void ColourFromDepth(std::span<const cv::Mat> sources, const cv::Mat& depth, cv::Mat& output) {
  const int last = static_cast<int>(sources.size()) - 1;
  for (int y = 0; y < depth.rows; ++y) {
    const float* d = depth.ptr<float>(y);
    uchar* out = output.ptr<uchar>(y);
    for (int x = 0; x < depth.cols; ++x) {
      const float clamped = std::clamp(d[x], 0.0F, static_cast<float>(last));
      const int i = std::min(static_cast<int>(clamped), last);
      const float f = clamped - static_cast<float>(i);
      const uchar* near = sources[static_cast<size_t>(i)].ptr<uchar>(y) + 3 * x;
      const uchar* far = sources[static_cast<size_t>(std::min(i + 1, last))].ptr<uchar>(y) + 3 * x;
      for (int ch = 0; ch < 3; ++ch) {
        out[3 * x + ch] = cv::saturate_cast<uchar>(near[ch] * (1.0F - f) + far[ch] * f);
      }
    }
  }
}

}  // namespace

void StretchContrast(cv::Mat& image, int strength) {
  std::array<int, 256> histogram{};
  for (int y = 0; y < image.rows; ++y) {
    const uchar* p = image.ptr<uchar>(y);
    for (int x = 0; x < 3 * image.cols; ++x) ++histogram[p[x]];
  }
  const int common = image.cols * image.rows / 1000 + 10;
  int low = 0;
  while (low < 256 && histogram[static_cast<size_t>(low)] <= common) ++low;
  int high = 255;
  while (high > std::max(low, std::min(common, 255)) && histogram[static_cast<size_t>(high)] == 0) --high;
  const double a = std::clamp(strength, 1, 9);
  const double m = std::min(a, a * 0.5 + low);
  const double range = high - (a + 1) * 0.5 - m;
  const double gain = range > 0 ? 255.0 / range : 255.0;
  image.convertTo(image, CV_8UC3, gain, -m * gain);
}

bool FuseDepthMap(std::span<const cv::Mat> sources, cv::Mat& output, const DepthParams& params, const Run& run,
                  int span) {
  if (sources.size() > kMaxDepthSources) return run.Fail(Failure::TooMany);
  const int first = 100 - span;
  const int count = static_cast<int>(sources.size());
  try {
    // The image of the strongest detail at each pixel, where that detail stands out from flat noise.
    const float threshold = static_cast<float>(kStepEnergy * std::clamp(params.steps, 1, 5));
    cv::Mat best(sources[0].size(), CV_32F, cv::Scalar(threshold * threshold));
    cv::Mat depth(sources[0].size(), CV_32F, cv::Scalar(kHole));
    for (int i = 0; i < count; ++i) {
      if (run.Stopped()) return run.Fail(Failure::Cancelled);
      const cv::Mat activity = Activity(sources[static_cast<size_t>(i)]);
      const cv::Mat wins = activity > best;
      activity.copyTo(best, wins);
      depth.setTo(static_cast<float>(i), wins);
      run.Progress(first + span * 6 * (i + 1) / (10 * count));
    }
    if (run.Stopped()) return run.Fail(Failure::Cancelled);
    RemoveIslands(depth, count, 3 * std::clamp(params.islandSize, 1, 9));
    // Nothing stands out anywhere: the first image is as sharp as any.
    if (!FillHoles(depth)) depth.setTo(0);
    run.Progress(first + span * 7 / 10);
    if (run.Stopped()) return run.Fail(Failure::Cancelled);
    const double sigma = LowPassSigma(params.lowPass);
    cv::GaussianBlur(depth, depth, cv::Size(), sigma, sigma, cv::BORDER_REFLECT);
    ColourFromDepth(sources, depth, output);
    run.Progress(first + span * 8 / 10);
    if (run.Stopped()) return run.Fail(Failure::Cancelled);
    // Mixing neighbouring images softens a little; an unsharp mask gives the fine detail back.
    cv::Mat soft;
    cv::GaussianBlur(output, soft, cv::Size(), 1.0, 1.0, cv::BORDER_REFLECT);
    const double amount = HighPassBoost(params.highPass);
    cv::addWeighted(output, 1.0 + amount, soft, -amount, 0, output);
    run.Progress(first + span * 9 / 10);
    if (run.Stopped()) return run.Fail(Failure::Cancelled);
    StretchContrast(output, params.contrast);
  } catch (const cv::Exception&) {
    return run.Fail(Failure::Memory);
  }
  run.Progress(100);
  return true;
}

}  // namespace skylarq::edf
