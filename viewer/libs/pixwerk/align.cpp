#include "viewer/libs/pixwerk/align.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>

namespace skylarq::pixwerk {
namespace {

// The search runs on a copy of at most this many pixels along its longer side: the fit is found as well at that size,
// and the full-size warp then only scales its translation.
constexpr int kSearchSide = 640;

// The correlation's window is zero at both ends of each side, so a reduced copy needs a few pixels along each side
// before a fit on it means anything.
constexpr int kLeastSearchSide = 8;

// Below this correlation the fit found is taken for chance.
constexpr double kLeastCorrelation = 0.5;
// A fit that moves the picture further than this share of its size leaves too little overlap to trust: the fit can
// then make the correlation of a few pixels high.
constexpr double kMaxShiftShare = 0.25;
// Above this a fit is not worth trying to better.
constexpr double kGoodCorrelation = 0.9;
// The pictures of a focus series differ in their sharpness: both are blurred alike before the fine fit, so that
// what they share decides it.
constexpr double kFitBlur = 2;

cv::Mat Grey(const cv::Mat& image) {
  cv::Mat grey;
  if (image.channels() == 3) {
    cv::cvtColor(image, grey, cv::COLOR_BGR2GRAY);
  } else {
    grey = image;
  }
  cv::Mat result;
  grey.convertTo(result, CV_32F);
  return result;
}

cv::Mat Reduced(const cv::Mat& grey, double scale) {
  if (scale >= 1) return grey;
  cv::Mat small;
  cv::resize(grey, small, cv::Size(), scale, scale, cv::INTER_AREA);
  return small;
}

/// The normalised correlation of the reference and the image warped onto it, over the middle of the picture, where
/// every warp that passes the overlap check has real pixels.
double FitCorrelation(const cv::Mat& fixed, const cv::Mat& moving, const cv::Mat& warp) {
  cv::Mat warped;
  cv::warpAffine(moving, warped, warp, fixed.size(), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_REPLICATE);
  const cv::Rect middle(fixed.cols / 4, fixed.rows / 4, fixed.cols / 2, fixed.rows / 2);
  cv::Mat a = fixed(middle) - cv::mean(fixed(middle))[0];
  cv::Mat b = warped(middle) - cv::mean(warped(middle))[0];
  const double norms = cv::norm(a) * cv::norm(b);
  return norms > 0 ? a.dot(b) / norms : 0;
}

bool IsFlat(const cv::Mat& grey) {
  double low = 0;
  double high = 0;
  cv::minMaxLoc(grey, &low, &high);
  return high - low < 1;
}

}  // namespace

cv::Mat AlignedTo(const cv::Mat& image, const cv::Mat& reference, const MatchLimits& limits) {
  if (image.empty() || image.size() != reference.size() || image.type() != reference.type() || image.depth() != CV_8U) {
    return {};
  }
  if (cv::norm(image, reference, cv::NORM_INF) == 0) return image.clone();
  const double scale = std::min(1.0, static_cast<double>(kSearchSide) / std::max(image.cols, image.rows));
  // A picture so long and thin that its reduced copy is a line has nothing to register on either.
  if (std::lround(scale * image.cols) < kLeastSearchSide || std::lround(scale * image.rows) < kLeastSearchSide) {
    return image.clone();
  }
  const cv::Mat moving = Reduced(Grey(image), scale);
  const cv::Mat fixed = Reduced(Grey(reference), scale);
  // Nothing to register on: the picture is as well placed as it can be.
  if (IsFlat(moving) || IsFlat(fixed)) return image.clone();

  cv::Mat fixedBlurred;
  cv::Mat movingBlurred;
  cv::GaussianBlur(fixed, fixedBlurred, cv::Size(), kFitBlur);
  cv::GaussianBlur(moving, movingBlurred, cv::Size(), kFitBlur);
  cv::Mat window;
  cv::createHanningWindow(window, fixed.size(), CV_32F);
  // At sizes that the transform takes as they are, the correlation applies its window to its inputs in place.
  const cv::Point2d shift = cv::phaseCorrelate(fixedBlurred.clone(), movingBlurred.clone(), window);

  // The fine fit starts from the coarse shift, and from no shift where the coarse one was misled by the differences
  // in sharpness. The warp maps the reference's coordinates into the image's.
  const int model = limits.motion == Motion::Shift ? cv::MOTION_TRANSLATION : cv::MOTION_EUCLIDEAN;
  cv::Mat warp;
  double correlation = -1;
  for (const cv::Point2d start : {shift, cv::Point2d()}) {
    cv::Mat candidate = (cv::Mat_<float>(2, 3) << 1, 0, start.x, 0, 1, start.y);
    try {
      cv::findTransformECC(fixedBlurred, movingBlurred, candidate, model,
                           cv::TermCriteria(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, 60, 1e-5), cv::noArray(),
                           1);
      const bool overlaps = std::abs(candidate.at<float>(0, 2)) <= kMaxShiftShare * fixed.cols &&
                            std::abs(candidate.at<float>(1, 2)) <= kMaxShiftShare * fixed.rows;
      // The correlation that the fit returns counts only the pixels that the warp keeps inside, so it is measured
      // again over the same pixels for every fit.
      const double found = overlaps ? FitCorrelation(fixedBlurred, movingBlurred, candidate) : -1;
      if (found > correlation) {
        correlation = found;
        warp = candidate;
      }
    } catch (const cv::Exception&) {
      // This start does not converge; the other may.
    }
    if (correlation >= kGoodCorrelation) break;
  }
  if (!(correlation >= kLeastCorrelation)) return {};
  const double turn = std::atan2(warp.at<float>(1, 0), warp.at<float>(0, 0)) * 180 / std::numbers::pi;
  if (std::abs(turn) > limits.maxTurnDegrees) return {};
  warp.at<float>(0, 2) = static_cast<float>(warp.at<float>(0, 2) / scale);
  warp.at<float>(1, 2) = static_cast<float>(warp.at<float>(1, 2) / scale);

  cv::Mat aligned;
  cv::warpAffine(image, aligned, warp, image.size(), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_REPLICATE);
  return aligned;
}

double LuminanceEntropy(const cv::Mat& image) {
  if (image.empty() || image.depth() != CV_8U) return 0;
  cv::Mat grey;
  if (image.channels() == 3) {
    cv::cvtColor(image, grey, cv::COLOR_BGR2GRAY);
  } else {
    grey = image;
  }
  const int channels[] = {0};
  const int bins[] = {256};
  const float range[] = {0, 256};
  const float* ranges[] = {range};
  cv::Mat histogram;
  cv::calcHist(&grey, 1, channels, cv::Mat(), histogram, 1, bins, ranges);
  const double total = static_cast<double>(grey.total());
  double entropy = 0;
  for (int level = 0; level < 256; ++level) {
    const double share = histogram.at<float>(level) / total;
    if (share > 0) entropy -= share * std::log2(share);
  }
  return entropy;
}

int MostDetailed(std::span<const cv::Mat> images) {
  int best = 0;
  double highest = -1;
  for (size_t i = 0; i < images.size(); ++i) {
    const double entropy = LuminanceEntropy(images[i]);
    if (entropy > highest) {
      highest = entropy;
      best = static_cast<int>(i);
    }
  }
  return best;
}

}  // namespace skylarq::pixwerk
