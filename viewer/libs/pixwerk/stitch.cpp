#include "viewer/libs/pixwerk/stitch.h"

#include <opencv2/calib3d/calib3d_c.h>
#include <opencv2/core/core_c.h>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <mutex>
#include <numbers>
#include <opencv2/core/utility.hpp>
#include <opencv2/features2d.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/stitching/detail/autocalib.hpp>
#include <opencv2/stitching/detail/blenders.hpp>
#include <opencv2/stitching/detail/camera.hpp>
#include <opencv2/stitching/detail/exposure_compensate.hpp>
#include <opencv2/stitching/detail/matchers.hpp>
#include <opencv2/stitching/detail/motion_estimators.hpp>
#include <opencv2/stitching/detail/seam_finders.hpp>
#include <opencv2/stitching/detail/util.hpp>
#include <opencv2/stitching/detail/warpers.hpp>
#include <opencv2/stitching/warpers.hpp>
#include <optional>
#include <set>
#include <type_traits>
#include <vector>

#include "viewer/libs/pixwerk/block_gains.h"
#include "viewer/libs/pixwerk/stitch_projections.h"
#include "viewer/libs/pixwerk/stitch_shifts.h"
#include "viewer/libs/pixwerk/views.h"

namespace skylarq::pixwerk {
namespace {

namespace cvd = cv::detail;

// Registration and seams run on copies of about this many pixels each; the panorama is made at full size.
constexpr double kRegistrationPixels = 0.6e6;
constexpr double kSeamPixels = 0.1e6;
constexpr int kLeastFeatures = 500;
constexpr int kFeaturesPerStrength = 40;
// A feature's best match is kept when it is nearer than the second best by a margin, as a share of the second best's
// distance. Binary features lie closer together than the floating-point ones that a margin of 0.65 suits, so the
// default Match Confidence gives them 0.3: with the wider margin, tiles of one scene at different exposures, whose
// faint detail and noise differ, kept too few matches to be joined.
constexpr float kDefaultMatchMargin = 0.3F;
// OpenCV's matchers trust a pair of pictures by the share of its inliers in this bar: a base and a part of every match.
constexpr double kBarBase = 8;
constexpr double kBarPerMatch = 0.3;
// The matcher of turned views takes a pair whose inliers clear their bar more than this many times over for pictures so
// alike that they add nothing to each other, and drops it.
constexpr double kNearIdentical = 3;
// A panorama of turned views covers at most this many times the pixels of its pictures. That model can fit the matches
// but not the scene, as it fits tiles shifted across the straightening, and then spreads the pictures over an area that
// no memory holds. Shifted tiles lie where their matches put them, however sparse their layout; but tiles that each
// overlap another, at the one scale of a stage, reach no farther than their widths and their heights laid end to end. A
// layout beyond that comes of matches that chance gave, and blows the pictures up past what memory holds.
constexpr double kLargestSpread = 4;
// The bundle adjustment fits a few numbers to each picture, and this many of a pair's inliers fix them as well as the
// thousands that many features give; every inlier makes each of its rounds longer.
constexpr int kAdjustedInliers = 300;
// The stereographic projection about the middle of the scene draws a picture at an angle a from the middle over
// 1 / cos^4(a / 2) times its pixels, without bound towards the back: a quarter turn out, that is the most that a
// panorama of turned views may cover. Views that reach farther are projected about the vertical, as a full turn needs.
constexpr double kCentredReach = std::numbers::pi / 2;
// Pictures whose rows turn less than this, in radians, give no horizon to straighten by.
constexpr double kLeastRowTurn = 1e-3;
// A fit of shifted tiles that moves no corner of a tile more than this many pixels from a shift is taken for the shift.
constexpr double kWholeShiftSlack = 0.5;
// The blender works on 16-bit signed samples, and cuts the fraction off each of its bands as it weighs and evens them
// out: a band a unit short at every level takes a few units off a bright pixel and adds them to a dark one, even where
// one picture alone covers it. Samples of every depth are brought to 15 bits for it, so that those units fall below
// the last bit of the panorama's samples.
constexpr int kBlendBits = 15;

/// Where a stage ends on the progress. The registration takes its share from the copies to `kRegistered`: the
/// features of each picture, the matches of each pair, and the rounds of each model's bundle adjustment, which take the
/// most of its time; the turned views have the first half of the models' share, and the shifted tiles most of the rest,
/// or most of all of it when they are the only model. The whole-pixel shifts that the pixels give come last.
enum Stage {
  kCopied = 20,
  kFeatures = 22,
  kMatched = 25,
  kTurned = 35,
  kTiled = 42,
  kRegistered = 45,
  kWarped = 65,
  kEvened = 70,
  kSeams = 80,
  kBlended = 100
};

/// Where `done` of a stage's `steps` lie on the progress between `from` and `to`.
int Along(int from, int to, size_t done, size_t steps) {
  return from + static_cast<int>(static_cast<size_t>(to - from) * done / steps);
}

/// Tells the caller of the progress and hears whether to stop. The stages that run on several threads ask from each,
/// and the caller hears from one at a time; once it said to stop, it hears nothing more, and the asking goes on only
/// in `checksAfterStop`.
class Stopper {
 public:
  Stopper(const StitchProgress& progress, size_t& checksAfterStop)
      : progress_(progress), checksAfterStop_(checksAfterStop) {}
  /// False once the caller asked to stop. The progress never goes back: a step that one thread ends after another
  /// thread told of a later one tells no less.
  bool Report(int percent) {
    const std::lock_guard lock(mutex_);
    if (stopped_) return AfterStop();
    reported_ = std::max(reported_, percent);
    if (progress_ && !progress_(reported_)) stopped_ = true;
    return !stopped_;
  }
  /// The same between the steps of a stage, which tell no progress of their own.
  bool Going() {
    const std::lock_guard lock(mutex_);
    if (stopped_) return AfterStop();
    if (progress_ && !progress_(reported_)) stopped_ = true;
    return !stopped_;
  }

 private:
  bool AfterStop() {
    ++checksAfterStop_;
    return false;
  }

  const StitchProgress& progress_;
  size_t& checksAfterStop_;
  std::mutex mutex_;
  int reported_ = 0;
  bool stopped_ = false;
};

cv::Ptr<cvd::SeamFinder> MakeSeamFinder(SeamFinder seams) {
  switch (seams) {
    case SeamFinder::None: return cv::makePtr<cvd::NoSeamFinder>();
    case SeamFinder::Voronoi: return cv::makePtr<cvd::VoronoiSeamFinder>();
    case SeamFinder::GraphCutColour:
      return cv::makePtr<cvd::GraphCutSeamFinder>(cvd::GraphCutSeamFinderBase::COST_COLOR);
    case SeamFinder::GraphCutColourGradient:
      return cv::makePtr<cvd::GraphCutSeamFinder>(cvd::GraphCutSeamFinderBase::COST_COLOR_GRAD);
  }
  return cv::makePtr<cvd::NoSeamFinder>();
}

/// An 8-bit colour copy for registration, at `scale`.
cv::Mat RegistrationCopy(const ImageDib& image, double scale) {
  cv::Mat samples = MatView(image);
  cv::Mat copy;
  if (image.SampleBits() > 8) {
    samples.convertTo(copy, CV_8U, 255.0 / SampleLimit(image));
  } else {
    copy = samples;
  }
  if (copy.channels() == 1) cv::cvtColor(copy, copy, cv::COLOR_GRAY2BGR);
  if (scale < 1) cv::resize(copy, copy, cv::Size(), scale, scale, cv::INTER_AREA);
  return copy;
}

/// What the blender's samples are of a picture's samples of `sampleBits`: those brought to `kBlendBits`.
double ToBlend(int sampleBits) { return std::ldexp(1.0, kBlendBits - sampleBits); }

/// The largest of the blender's samples of a picture's samples of `sampleBits`.
int BlendLimit(int sampleBits) {
  return sampleBits < kBlendBits ? ((1 << sampleBits) - 1) << (kBlendBits - sampleBits) : (1 << kBlendBits) - 1;
}

/// The share of the samples of the pictures `warped` at `corners` within `masks`, over `area`, that keeps the sums of
/// the multi-band blender within its 16-bit signed samples: 1 when the samples keep them so as they are. That blender
/// adds up the bands of every picture over a pixel, each weighed by its mask, before it evens them out: where several
/// pictures overlap, bright samples add up past the largest that it holds, and the sum runs over to a dark one.
double BlendShare(const std::vector<cv::Point>& corners, const std::vector<cv::Mat>& warped,
                  const std::vector<cv::UMat>& masks, const cv::Rect& area) {
  cv::Mat covering = cv::Mat::zeros(area.size(), CV_8U);
  double brightest = 0;
  for (size_t k = 0; k < warped.size(); ++k) {
    const cv::Mat mask = masks[k].getMat(cv::ACCESS_READ);
    cv::Mat place = covering(cv::Rect(corners[k] - area.tl(), mask.size()));
    cv::add(place, cv::Scalar::all(1), place, mask);
    double highest = 0;
    cv::minMaxLoc(warped[k].reshape(1), nullptr, &highest);
    brightest = std::max(brightest, highest);
  }
  double most = 0;
  cv::minMaxLoc(covering, nullptr, &most);
  const double sum = most * brightest;
  return sum > std::numeric_limits<short>::max() ? std::numeric_limits<short>::max() / sum : 1;
}

/// The samples that go into the blender: three channels of `kBlendBits`, as 16-bit signed. Grey samples take three
/// channels before they change type, as OpenCV turns no signed samples from grey to colour.
cv::Mat BlendCopy(const ImageDib& image) {
  cv::Mat samples = MatView(image);
  if (samples.channels() == 1) {
    cv::Mat colour;
    cv::cvtColor(samples, colour, cv::COLOR_GRAY2BGR);
    samples = colour;
  }
  cv::Mat copy;
  samples.convertTo(copy, CV_16S, ToBlend(image.SampleBits()));
  return copy;
}

/// The gain of every pixel of a warped picture of `size`, spread from `gains`, which the exposure compensation found
/// for the picture or for blocks of it, over its three channels.
cv::Mat GainOver(const cv::Mat& gains, cv::Size size) {
  cv::Mat gain;
  gains.convertTo(gain, CV_32F);
  cv::resize(gain, gain, size, 0, 0, cv::INTER_LINEAR);
  if (gain.channels() == 1) cv::cvtColor(gain, gain, cv::COLOR_GRAY2BGR);
  return gain;
}

/// The samples of `image` in three channels of 16 bits, as they are.
cv::Mat WholeCopy(const ImageDib& image) {
  const cv::Mat samples = MatView(image);
  cv::Mat copy;
  samples.convertTo(copy, CV_16U);
  if (copy.channels() == 1) cv::cvtColor(copy, copy, cv::COLOR_GRAY2BGR);
  return copy;
}

/// Each feature's two nearest features in another picture.
using Nearest = std::vector<std::vector<cv::DMatch>>;

/// Of the two nearest both ways between two pictures' features, the pairs whose nearest is nearer by `margin` of the
/// distance than the second nearest, each pair once.
std::vector<cv::DMatch> DistinctPairs(const Nearest& forward, const Nearest& back, float margin) {
  const auto distinct = [margin](const std::vector<cv::DMatch>& two) {
    return two.size() == 2 && two[0].distance < (1 - margin) * two[1].distance;
  };
  std::vector<cv::DMatch> pairs;
  std::set<std::pair<int, int>> found;
  for (const std::vector<cv::DMatch>& two : forward) {
    if (!distinct(two)) continue;
    pairs.push_back(two[0]);
    found.emplace(two[0].queryIdx, two[0].trainIdx);
  }
  for (const std::vector<cv::DMatch>& two : back) {
    if (!distinct(two) || found.contains({two[0].trainIdx, two[0].queryIdx})) continue;
    pairs.emplace_back(two[0].trainIdx, two[0].queryIdx, two[0].distance);
  }
  return pairs;
}

/// The matches of two pictures' features at the margin of the Match Confidence, and below the default margin those at
/// the default margin too.
struct PairMatches {
  std::vector<cv::DMatch> matches;
  std::vector<cv::DMatch> sure;
};

/// Two pictures' features that match: each one's nearest in the other picture, nearer by `margin` of the distance than
/// the second nearest, looked for both ways. The matches at a wider margin are a part of those, so one search gives
/// both. The search is exhaustive, so that the same pictures always give the same matches: an approximate search draws
/// its tables from shared random state.
PairMatches NearestPairs(const cvd::ImageFeatures& first, const cvd::ImageFeatures& second, float margin) {
  const cv::BFMatcher search(cv::NORM_HAMMING);
  // The search adds to the lists it is given: each way has its own.
  Nearest forward;
  search.knnMatch(first.descriptors, second.descriptors, forward, 2);
  Nearest back;
  search.knnMatch(second.descriptors, first.descriptors, back, 2);
  PairMatches found{.matches = DistinctPairs(forward, back, margin)};
  if (margin < kDefaultMatchMargin) found.sure = DistinctPairs(forward, back, kDefaultMatchMargin);
  return found;
}

/// The margin of `NearestPairs` that the Match Confidence gives.
float MatchMargin(const StitchOptions& options) {
  return kDefaultMatchMargin * static_cast<float>(options.matchConfidence) /
         static_cast<float>(StitchOptions{}.matchConfidence);
}

/// What registration finds of the pictures, whatever the model it fits them to: their features, and the matches of
/// every pair of them by `NearestPairs` at the margin of the Match Confidence.
struct Candidates {
  std::vector<cvd::ImageFeatures> features;
  /// By pair: the first picture's index times the number of pictures, plus the second's, the first the lower.
  std::vector<PairMatches> matches;

  const PairMatches& Matches(const cvd::ImageFeatures& first, const cvd::ImageFeatures& second) const {
    return matches[static_cast<size_t>(first.img_idx) * features.size() + static_cast<size_t>(second.img_idx)];
  }
};

/// Finds the candidates of the pictures, each pair's matches on any number of threads. False when the caller said to
/// stop.
bool FindCandidates(const std::vector<cv::Mat>& copies, const StitchOptions& options, Stopper& stopper,
                    Candidates& result) {
  const size_t count = copies.size();
  const cv::Ptr<cv::Feature2D> finder = cv::ORB::create(kLeastFeatures + kFeaturesPerStrength * options.matchStrength);
  result.features.assign(count, {});
  for (size_t i = 0; i < count; ++i) {
    if (!stopper.Report(Along(kCopied, kFeatures, i, count))) return false;
    cvd::computeImageFeatures(finder, copies[i], result.features[i]);
    result.features[i].img_idx = static_cast<int>(i);
  }
  // The pairs that OpenCV's matchers match: those whose pictures both have features.
  std::vector<std::pair<size_t, size_t>> pairs;
  for (size_t i = 0; i + 1 < count; ++i) {
    for (size_t j = i + 1; j < count; ++j) {
      if (!result.features[i].keypoints.empty() && !result.features[j].keypoints.empty()) pairs.emplace_back(i, j);
    }
  }
  const float margin = MatchMargin(options);
  result.matches.assign(count * count, {});
  std::atomic<size_t> matched = 0;
  cv::parallel_for_(cv::Range(0, static_cast<int>(pairs.size())), [&](const cv::Range& range) {
    for (int k = range.start; k < range.end && stopper.Report(Along(kFeatures, kMatched, matched, pairs.size())); ++k) {
      const auto [i, j] = pairs[static_cast<size_t>(k)];
      result.matches[i * count + j] = NearestPairs(result.features[i], result.features[j], margin);
      ++matched;
    }
  });
  return stopper.Report(kMatched);
}

/// Matches by the candidates' matches, on any number of threads.
class CandidateMatcher : public cvd::FeaturesMatcher {
 public:
  explicit CandidateMatcher(const Candidates& candidates) : FeaturesMatcher(true), candidates_(candidates) {}

 protected:
  void match(const cvd::ImageFeatures& first, const cvd::ImageFeatures& second, cvd::MatchesInfo& found) override {
    found.matches = candidates_.Matches(first, second).matches;
  }

 private:
  const Candidates& candidates_;
};

/// A matcher of OpenCV's that judges the candidates' matches. It trusts a pair as far as the inliers of its
/// matches clear a bar that grows with their number. The weaker matches that a margin below the default lets in are
/// mostly chance ones and raise the bar more than the inliers: the pair is trusted, too, as far as the inliers among
/// the matches of the default margin clear theirs, so that a lower Match Confidence gives a pair more matches to fit
/// and takes none of its trust away.
template <class Judge>
class Exhaustive : public Judge {
  /// Whether the judge drops a pair of pictures so alike that they add nothing: that of shifted tiles keeps it.
  static constexpr bool kDropsNearIdentical = std::is_same_v<Judge, cvd::BestOf2NearestMatcher>;

 public:
  Exhaustive(const Candidates& candidates, float margin, Stopper& stopper)
      : candidates_(candidates), margin_(margin), stopper_(stopper) {
    this->impl_ = cv::makePtr<CandidateMatcher>(std::cref(candidates));
  }

 protected:
  /// Once the caller said to stop, the pairs still to match are left without matches.
  void match(const cvd::ImageFeatures& first, const cvd::ImageFeatures& second, cvd::MatchesInfo& found) override {
    if (!stopper_.Going()) return;
    Judge::match(first, second, found);
    if (margin_ >= kDefaultMatchMargin || found.confidence <= 0) return;
    std::set<std::pair<int, int>> sure;
    for (const cv::DMatch& pair : candidates_.Matches(first, second).sure) {
      sure.emplace(pair.queryIdx, pair.trainIdx);
    }
    int inliers = 0;
    for (size_t i = 0; i < found.matches.size() && i < found.inliers_mask.size(); ++i) {
      if (found.inliers_mask[i] && sure.contains({found.matches[i].queryIdx, found.matches[i].trainIdx})) ++inliers;
    }
    const double trust = inliers / (kBarBase + kBarPerMatch * static_cast<double>(sure.size()));
    found.confidence = kDropsNearIdentical && trust > kNearIdentical ? 0 : std::max(found.confidence, trust);
  }

 private:
  const Candidates& candidates_;
  float margin_;
  Stopper& stopper_;
};

/// The steps of OpenCV's bundle adjusters, which they keep to themselves.
struct AdjusterSteps : cvd::BundleAdjusterBase {
  static constexpr auto kSetUp = &AdjusterSteps::setUpInitialCameraParams;
  static constexpr auto kRefined = &AdjusterSteps::obtainRefinedCameraParams;
  static constexpr auto kError = &AdjusterSteps::calcError;
  static constexpr auto kJacobian = &AdjusterSteps::calcJacobian;
};

/// A bundle adjuster of OpenCV's that stops between its rounds when the caller says so: OpenCV's own runs up to a
/// thousand rounds without a pause, seconds for a few pictures. The rounds are OpenCV's, and so is what they find. Its
/// progress runs from `from` to `to` as the rounds go towards the most that the adjuster allows: turned views mostly
/// take them all, shifted tiles settle within a few.
template <class Adjuster>
class Stoppable : public Adjuster {
 public:
  Stoppable(Stopper& stopper, int from, int to) : stopper_(stopper), from_(from), to_(to) {}

 protected:
  bool estimate(const std::vector<cvd::ImageFeatures>& features, const std::vector<cvd::MatchesInfo>& pairs,
                std::vector<cvd::CameraParams>& cameras) override {
    const size_t count = features.size();
    this->num_images_ = static_cast<int>(count);
    this->features_ = features.data();
    this->pairwise_matches_ = pairs.data();
    (this->*AdjusterSteps::kSetUp)(cameras);
    // Only the pairs that the adjuster trusts, with all their inliers.
    this->edges_.clear();
    this->total_num_matches_ = 0;
    for (size_t i = 0; i + 1 < count; ++i) {
      for (size_t j = i + 1; j < count; ++j) {
        const cvd::MatchesInfo& pair = pairs[i * count + j];
        if (!(pair.confidence > this->conf_thresh_)) continue;
        this->edges_.emplace_back(static_cast<int>(i), static_cast<int>(j));
        this->total_num_matches_ += pair.num_inliers;
      }
    }
    CvLevMarq solver(this->num_images_ * this->num_params_per_cam_,
                     this->total_num_matches_ * this->num_errs_per_measurement_, cvTermCriteria(this->term_criteria_));
    CvMat parameters = cvMat(this->cam_params_);
    cvCopy(&parameters, solver.param);
    cv::Mat error;
    cv::Mat jacobian;
    for (;;) {
      const CvMat* solved = nullptr;
      CvMat* jacobianWanted = nullptr;
      CvMat* errorWanted = nullptr;
      const bool proceed = solver.update(solved, jacobianWanted, errorWanted);
      cvCopy(solved, &parameters);
      if (!proceed || !errorWanted) break;
      const auto rounds = static_cast<size_t>(solver.criteria.max_iter);
      if (!stopper_.Report(Along(from_, to_, std::min(static_cast<size_t>(solver.iters), rounds), rounds))) {
        return false;
      }
      if (jacobianWanted) {
        (this->*AdjusterSteps::kJacobian)(jacobian);
        const CvMat found = cvMat(jacobian);
        cvCopy(&found, jacobianWanted);
      }
      (this->*AdjusterSteps::kError)(error);
      const CvMat found = cvMat(error);
      cvCopy(&found, errorWanted);
    }
    for (int i = 0; i < this->cam_params_.rows; ++i) {
      if (std::isnan(this->cam_params_.template at<double>(i, 0))) return false;
    }
    (this->*AdjusterSteps::kRefined)(cameras);
    // The turns are taken from the picture in the middle of the pairs' strongest tree.
    cvd::Graph tree;
    std::vector<int> centres;
    cvd::findMaxSpanningTree(this->num_images_, pairs, tree, centres);
    const cv::Mat fromCentre = cameras[static_cast<size_t>(centres[0])].R.inv();
    for (cvd::CameraParams& camera : cameras) camera.R = fromCentre * camera.R;
    return true;
  }

 private:
  Stopper& stopper_;
  int from_;
  int to_;
};

struct Registration {
  std::vector<cvd::CameraParams> cameras;
  std::vector<int> kept;       ///< the indices of the pictures that stay in the panorama
  bool flat = false;           ///< registered as shifted tiles
  bool wholeShifts = false;    ///< shifted tiles laid at whole pixels of the pictures, as their pixels agree
  bool aboutVertical = false;  ///< stereographic views that reach past `kCentredReach` from the middle
};

/// The warper of a registration: shifted tiles stay flat, turned views are projected.
cv::Ptr<cv::WarperCreator> ModelWarper(const Registration& registration, Projection projection) {
  if (registration.flat) return cv::makePtr<cv::AffineWarper>();
  if (registration.aboutVertical) return MakeAboutVerticalWarper();
  return MakeWarper(projection);
}

/// How far the pictures reach from the middle of the scene, the axis of the projections about it: the largest angle of
/// a picture's corner from it, in radians.
double Reach(const std::vector<cvd::CameraParams>& cameras, const std::vector<cv::Mat>& copies,
             const std::vector<int>& kept) {
  double reach = 0;
  for (size_t k = 0; k < cameras.size(); ++k) {
    const cv::Matx33d toRay = cv::Matx33d(cameras[k].R) * cv::Matx33d(cameras[k].K()).inv();
    const cv::Size size = copies[static_cast<size_t>(kept[k])].size();
    for (const cv::Point corner :
         {cv::Point(0, 0), cv::Point(size.width, 0), cv::Point(0, size.height), cv::Point(size.width, size.height)}) {
      const cv::Vec3d ray = toRay * cv::Vec3d(corner.x, corner.y, 1);
      reach = std::max(reach, std::atan2(std::hypot(ray[0], ray[1]), ray[2]));
    }
  }
  return reach;
}

double MedianFocal(const std::vector<cvd::CameraParams>& cameras) {
  std::vector<double> focals;
  focals.reserve(cameras.size());
  for (const cvd::CameraParams& camera : cameras) focals.push_back(camera.focal);
  std::sort(focals.begin(), focals.end());
  const size_t middle = focals.size() / 2;
  return focals.size() % 2 ? focals[middle] : (focals[middle - 1] + focals[middle]) / 2;
}

/// Lays the cameras of shifted tiles, found on copies at `scale`, out in the panorama's pixels. A tile whose fit moves
/// none of its corners more than `kWholeShiftSlack` from a shift of its middle is laid at the whole pixel nearest that
/// shift: the fit is found on small copies and no surer than that, and a tile laid at a fraction of a pixel, or turned
/// or grown by a trace, has every sample drawn between its neighbours, which smooths its edges. The others keep their
/// fit.
void PlaceTiles(std::vector<cvd::CameraParams>& cameras, const std::vector<cv::Size>& sizes, double scale) {
  cvd::AffineWarper warper;
  for (size_t k = 0; k < cameras.size(); ++k) {
    cvd::CameraParams& camera = cameras[k];
    // The fit's shift is in the copy's pixels: it takes the panorama's, and the camera a focal length of 1.
    camera.R.convertTo(camera.R, CV_32F);
    camera.R.at<float>(0, 2) = static_cast<float>(camera.R.at<float>(0, 2) / scale);
    camera.R.at<float>(1, 2) = static_cast<float>(camera.R.at<float>(1, 2) / scale);
    camera.focal = 1;
    camera.ppx /= scale;
    camera.ppy /= scale;
    cv::Mat K;
    camera.K().convertTo(K, CV_32F);
    const cv::Point2f last(static_cast<float>(sizes[k].width - 1), static_cast<float>(sizes[k].height - 1));
    const cv::Point2f middle = last / 2;
    const cv::Point2f shift = warper.warpPoint(middle, K, camera.R) - middle;
    double off = 0;
    for (const cv::Point2f corner : {cv::Point2f(0, 0), cv::Point2f(last.x, 0), cv::Point2f(0, last.y), last}) {
      off = std::max(off, cv::norm(warper.warpPoint(corner, K, camera.R) - (corner + shift)));
    }
    if (off > kWholeShiftSlack) continue;
    // The warper moves the tile of a camera with no turn by the opposite of the camera's shift.
    camera.R = cv::Mat::eye(3, 3, CV_32F);
    camera.R.at<float>(0, 2) = -std::round(shift.x);
    camera.R.at<float>(1, 2) = -std::round(shift.y);
    camera.ppx = camera.ppy = 0;
  }
}

/// Registers the pictures as tiles that differ only by whole-pixel shifts, found from their pixels (`FindShifts`), with
/// cameras in the pictures' own pixels as `PlaceTiles` lays them. False, too, when the caller said to stop. Its
/// progress runs from `from` to `to`.
bool RegisterShifts(std::span<const ImageDib* const> images, int from, int to, Stopper& stopper, Registration& result) {
  ShiftLayout layout;
  const auto going = [&](size_t done, size_t steps) { return stopper.Report(Along(from, to, done, steps)); };
  if (!FindShifts(images, going, layout)) return false;
  result = {.kept = layout.kept, .flat = true, .wholeShifts = true};
  for (const cv::Point place : layout.places) {
    cvd::CameraParams& camera = result.cameras.emplace_back();
    camera.focal = 1;
    camera.ppx = camera.ppy = 0;
    // The warper moves the tile of a camera with no turn by the opposite of the camera's shift.
    camera.R = cv::Mat::eye(3, 3, CV_32F);
    camera.R.at<float>(0, 2) = static_cast<float>(-place.x);
    camera.R.at<float>(1, 2) = static_cast<float>(-place.y);
  }
  return true;
}

/// Whether the registration lays its pictures out sensibly: turned views over no more than `kLargestSpread` times their
/// pixels, shifted tiles within their widths and their heights laid end to end.
bool SpreadsSensibly(const Registration& registration, const std::vector<cv::Mat>& copies, Projection projection) {
  const std::vector<cvd::CameraParams>& cameras = registration.cameras;
  const cv::Ptr<cvd::RotationWarper> warper =
      ModelWarper(registration, projection)->create(static_cast<float>(MedianFocal(cameras)));
  std::vector<cv::Point> corners;
  std::vector<cv::Size> warped;
  double pixels = 0;
  cv::Size2d laidOut;
  for (size_t k = 0; k < cameras.size(); ++k) {
    cv::Mat K;
    cameras[k].K().convertTo(K, CV_32F);
    const cv::Size size = copies[static_cast<size_t>(registration.kept[k])].size();
    const cv::Rect area = warper->warpRoi(size, K, cameras[k].R);
    corners.push_back(area.tl());
    warped.push_back(area.size());
    pixels += static_cast<double>(size.area());
    laidOut += cv::Size2d(size);
  }
  const cv::Rect whole = cvd::resultRoi(corners, warped);
  if (registration.flat) return whole.width <= laidOut.width && whole.height <= laidOut.height;
  return static_cast<double>(whole.width) * whole.height <= kLargestSpread * pixels;
}

/// The turn that sets a panorama of turned views straightened vertically upright, if it needs one. Straightening a
/// vertical run lines the panorama up with the run, and so lays the pictures' rows along the panorama's height, all one
/// way. Otherwise the rows lie as they were taken, or level: those of a full turn point every way, and their sum tells
/// nothing.
std::optional<cv::RotateFlags> UprightTurn(const std::vector<cvd::CameraParams>& cameras) {
  // Where the pictures' rows run in the panorama: its width is x, its height y.
  cv::Point2d rows;
  for (const cvd::CameraParams& camera : cameras) {
    cv::Mat R;
    camera.R.convertTo(R, CV_64F);
    rows += cv::Point2d(R.at<double>(0, 0), R.at<double>(1, 0));
  }
  if (std::abs(rows.y) <= std::abs(rows.x)) return std::nullopt;
  return rows.y < 0 ? cv::ROTATE_90_CLOCKWISE : cv::ROTATE_90_COUNTERCLOCKWISE;
}

/// Whether the pictures' rows turn enough to level them by. Straightening level takes the horizon for the plane that
/// the rows lie in; the rows of pictures that only tilt, one above the other, lie along one line, and then chance picks
/// the plane and sets the pictures at a slant, or looking up.
bool RowsTurn(const std::vector<cvd::CameraParams>& cameras) {
  cv::Mat moment = cv::Mat::zeros(3, 3, CV_64F);
  for (const cvd::CameraParams& camera : cameras) {
    cv::Mat row;
    camera.R.col(0).convertTo(row, CV_64F);
    moment += row * row.t();
  }
  // The second of the spreads, largest first: how far the rows turn away from their common line.
  cv::Mat spreads;
  cv::eigen(moment, spreads);
  const double turn = std::sin(kLeastRowTurn);
  return spreads.at<double>(1) > static_cast<double>(cameras.size()) * turn * turn;
}

/// The pairs for the bundle adjustment: of a pair with more than `kAdjustedInliers` inliers, that many, spread evenly
/// over its matches.
std::vector<cvd::MatchesInfo> ForAdjustment(std::vector<cvd::MatchesInfo> pairs) {
  for (cvd::MatchesInfo& pair : pairs) {
    if (pair.num_inliers <= kAdjustedInliers) continue;
    int seen = 0;
    int kept = 0;
    for (uchar& inlier : pair.inliers_mask) {
      if (!inlier) continue;
      ++seen;
      inlier = seen * kAdjustedInliers / pair.num_inliers > kept;
      if (inlier) ++kept;
    }
    pair.num_inliers = kept;
  }
  return pairs;
}

/// What the adjustment by reprojection refines of each picture's camera besides its turn: the focal length alone, as
/// that by rays does. The pictures come of one camera, with square pixels and the axis through their middle; an aspect
/// and a principal point of each picture's own only trade against its turn, and for tiles of a flat scene, whose
/// turns are all but nil, the aspect runs off and squeezes the panorama to half its height.
cv::Mat ReprojectionRefined() {
  cv::Mat mask = cv::Mat::zeros(3, 3, CV_8U);
  mask.at<uchar>(0, 0) = 1;
  return mask;
}

/// Registers the pictures of the candidates by the model of `flat`: false for turned views, true for shifted tiles.
/// False, too, when the caller said to stop. Its progress runs from `from` to `to`.
bool Register(const std::vector<cv::Mat>& copies, const Candidates& candidates, const StitchOptions& options, bool flat,
              int from, int to, Stopper& stopper, Registration& result) {
  // The choice of the biggest component below takes the features of the pictures left out away.
  std::vector<cvd::ImageFeatures> found = candidates.features;
  const float margin = MatchMargin(options);
  cv::Ptr<cvd::FeaturesMatcher> matcher;
  if (flat) {
    matcher =
        cv::makePtr<Exhaustive<cvd::AffineBestOf2NearestMatcher>>(std::cref(candidates), margin, std::ref(stopper));
  } else {
    matcher = cv::makePtr<Exhaustive<cvd::BestOf2NearestMatcher>>(std::cref(candidates), margin, std::ref(stopper));
  }
  std::vector<cvd::MatchesInfo> pairs;
  (*matcher)(found, pairs);
  matcher->collectGarbage();
  if (!stopper.Going()) return false;

  const float confidence = static_cast<float>(options.panoramaConfidence) / 100;
  result.kept = cvd::leaveBiggestComponent(found, pairs, confidence);
  if (result.kept.size() < 2) return false;

  cv::Ptr<cvd::Estimator> estimator;
  cv::Ptr<cvd::BundleAdjusterBase> adjuster;
  if (flat) {
    estimator = cv::makePtr<cvd::AffineBasedEstimator>();
    adjuster = cv::makePtr<Stoppable<cvd::BundleAdjusterAffinePartial>>(std::ref(stopper), from, to);
  } else {
    estimator = cv::makePtr<cvd::HomographyBasedEstimator>();
    if (options.adjustment == BundleAdjustment::Ray) {
      adjuster = cv::makePtr<Stoppable<cvd::BundleAdjusterRay>>(std::ref(stopper), from, to);
    } else {
      adjuster = cv::makePtr<Stoppable<cvd::BundleAdjusterReproj>>(std::ref(stopper), from, to);
      adjuster->setRefinementMask(ReprojectionRefined());
    }
  }
  if (!(*estimator)(found, pairs, result.cameras)) return false;
  for (cvd::CameraParams& camera : result.cameras) camera.R.convertTo(camera.R, CV_32F);
  adjuster->setConfThresh(confidence);
  if (!(*adjuster)(found, ForAdjustment(pairs), result.cameras)) return false;
  for (const cvd::CameraParams& camera : result.cameras) {
    if (!cv::checkRange(camera.R) || !std::isfinite(camera.focal) || camera.focal <= 0) return false;
  }
  if (!flat && (options.straighten == Straighten::Vertical ||
                (options.straighten == Straighten::Horizontal && RowsTurn(result.cameras)))) {
    std::vector<cv::Mat> rotations;
    rotations.reserve(result.cameras.size());
    for (const cvd::CameraParams& camera : result.cameras) rotations.push_back(camera.R.clone());
    cvd::waveCorrect(rotations,
                     options.straighten == Straighten::Horizontal ? cvd::WAVE_CORRECT_HORIZ : cvd::WAVE_CORRECT_VERT);
    for (size_t i = 0; i < rotations.size(); ++i) result.cameras[i].R = rotations[i];
  }
  result.flat = flat;
  result.aboutVertical = !flat && options.projection == Projection::Stereographic &&
                         Reach(result.cameras, copies, result.kept) > kCentredReach;
  return SpreadsSensibly(result, copies, options.projection);
}

/// Cuts the masks where the pictures meet. The cut is found on small copies, as a cut through every pixel costs far
/// more and looks no better. False when the caller said to stop.
bool FindSeams(SeamFinder kind, const std::vector<cv::Mat>& warped, const std::vector<cv::Point>& corners,
               Stopper& stopper, std::vector<cv::UMat>& masks) {
  double pixels = 0;
  for (const cv::Mat& image : warped) pixels += static_cast<double>(image.total());
  const double scale = std::min(1.0, std::sqrt(kSeamPixels * static_cast<double>(warped.size()) / pixels));
  std::vector<cv::UMat> images(warped.size());
  std::vector<cv::UMat> small(warped.size());
  std::vector<cv::Point> places(warped.size());
  for (size_t k = 0; k < warped.size(); ++k) {
    cv::Mat image;
    cv::resize(warped[k], image, cv::Size(), scale, scale, cv::INTER_AREA);
    image.convertTo(images[k], CV_32F);
    cv::resize(masks[k], small[k], images[k].size(), 0, 0, cv::INTER_NEAREST);
    places[k] = cv::Point(cvRound(corners[k].x * scale), cvRound(corners[k].y * scale));
  }
  // OpenCV's seam finders cut one overlapping pair after another, the lower first, each pair on what the cuts before
  // left of its two masks and on nothing of the other pictures. Given one pair at a time in that order, they cut the
  // same masks, and hear between the pairs whether to stop.
  std::vector<std::pair<size_t, size_t>> overlapping;
  for (size_t i = 0; i + 1 < warped.size(); ++i) {
    for (size_t j = i + 1; j < warped.size(); ++j) {
      cv::Rect overlap;
      if (cvd::overlapRoi(places[i], places[j], images[i].size(), images[j].size(), overlap)) {
        overlapping.emplace_back(i, j);
      }
    }
  }
  const cv::Ptr<cvd::SeamFinder> finder = MakeSeamFinder(kind);
  for (size_t pair = 0; pair < overlapping.size(); ++pair) {
    if (!stopper.Report(Along(kEvened, kSeams, pair, overlapping.size()))) return false;
    const auto [i, j] = overlapping[pair];
    // The masks are shared, so the pair's cut lands in them.
    std::vector<cv::UMat> pairMasks{small[i], small[j]};
    finder->find({images[i], images[j]}, {places[i], places[j]}, pairMasks);
  }
  for (size_t k = 0; k < warped.size(); ++k) {
    cv::UMat grown;
    cv::UMat full;
    cv::dilate(small[k], grown, cv::Mat());
    cv::resize(grown, full, masks[k].size(), 0, 0, cv::INTER_LINEAR_EXACT);
    cv::bitwise_and(full, masks[k], masks[k]);
  }
  return stopper.Report(kSeams);
}

}  // namespace

ImageDib Stitch(std::span<const ImageDib* const> images, const StitchOptions& options, const StitchProgress& progress,
                std::vector<size_t>* leftOut) {
  size_t checksAfterStop = 0;
  return Stitch(images, options, progress, leftOut, checksAfterStop);
}

ImageDib Stitch(std::span<const ImageDib* const> images, const StitchOptions& options, const StitchProgress& progress,
                std::vector<size_t>* leftOut, size_t& checksAfterStop) {
  checksAfterStop = 0;
  if (leftOut) leftOut->clear();
  if (images.size() < 2 || !images[0] || !IsWorkForm(*images[0])) return {};
  const ImageDib& first = *images[0];
  for (const ImageDib* image : images) {
    if (!image || !IsWorkForm(*image) || image->Format() != first.Format()) return {};
  }
  Stopper stopper(progress, checksAfterStop);
  const size_t count = images.size();
  try {
    // Registration, on small 8-bit copies.
    double scale = 1;
    for (const ImageDib* image : images) {
      const double pixels = static_cast<double>(image->Width()) * image->Height();
      scale = std::min(scale, std::sqrt(kRegistrationPixels / pixels));
    }
    std::vector<cv::Mat> copies;
    for (size_t i = 0; i < count; ++i) {
      copies.push_back(RegistrationCopy(*images[i], scale));
      if (!stopper.Report(Along(0, kCopied, i + 1, count))) return {};
    }
    Registration registration;
    bool registered = false;
    {
      // The features and their matches are the same for either model, and the panorama needs none of them: they go
      // before it is made, which takes the most memory.
      Candidates candidates;
      if (!FindCandidates(copies, options, stopper, candidates)) return {};
      // Turned views are the general case; tiles of a flat scene, as a stage makes them, fit the narrower model.
      // Tiles in a run, each overlapping only its neighbours, often match as turned views only in part: the model
      // that keeps more of the pictures wins.
      const bool onlyTiles = options.projection == Projection::Plane;
      registered = !onlyTiles && Register(copies, candidates, options, false, kMatched, kTurned, stopper, registration);
      if (!stopper.Report(onlyTiles ? kMatched : kTurned)) return {};
      if (!registered || registration.kept.size() < count) {
        Registration tiles;
        if (Register(copies, candidates, options, true, onlyTiles ? kMatched : kTurned, kTiled, stopper, tiles) &&
            (!registered || tiles.kept.size() > registration.kept.size())) {
          registration = std::move(tiles);
          registered = true;
        }
      }
    }
    if (!stopper.Report(kTiled)) return {};
    // Tiles that differ only by whole-pixel shifts lie at those shifts, whatever the projection: the fits of the
    // features put them a trace off, turned or grown, or a turned view apart, which draws every sample of the panorama
    // between two of a tile's; and smooth tiles give the features too little to fit at all. Their pixels tell the
    // shifts exactly, and the shifts win unless a fit keeps more of the pictures.
    if (Registration shifted; RegisterShifts(images, kTiled, kRegistered, stopper, shifted) &&
                              (!registered || shifted.kept.size() >= registration.kept.size())) {
      registration = std::move(shifted);
    } else if (!registered) {
      return {};
    }
    if (!stopper.Report(kRegistered)) return {};

    // The cameras were found on the copies; the panorama is made at full size.
    std::vector<cvd::CameraParams> cameras = registration.cameras;
    if (registration.wholeShifts) {
      // Laid out in the pictures' own pixels already.
    } else if (registration.flat) {
      std::vector<cv::Size> sizes;
      sizes.reserve(registration.kept.size());
      for (const int index : registration.kept) {
        const ImageDib& image = *images[static_cast<size_t>(index)];
        sizes.emplace_back(image.Width(), image.Height());
      }
      PlaceTiles(cameras, sizes, scale);
    } else {
      for (cvd::CameraParams& camera : cameras) {
        camera.focal /= scale;
        camera.ppx /= scale;
        camera.ppy /= scale;
      }
    }
    const float warpScale = static_cast<float>(MedianFocal(cameras));
    const cv::Ptr<cvd::RotationWarper> warper = ModelWarper(registration, options.projection)->create(warpScale);
    const size_t kept = registration.kept.size();
    std::vector<cv::Point> corners(kept);
    std::vector<cv::Size> sizes(kept);
    std::vector<cv::Mat> warped(kept);
    std::vector<cv::UMat> masks(kept);
    for (size_t k = 0; k < kept; ++k) {
      const ImageDib& image = *images[static_cast<size_t>(registration.kept[k])];
      cv::Mat K;
      cameras[k].K().convertTo(K, CV_32F);
      const cv::Mat samples = BlendCopy(image);
      corners[k] = warper->warp(samples, K, cameras[k].R, cv::INTER_LINEAR, cv::BORDER_REFLECT, warped[k]);
      sizes[k] = warped[k].size();
      cv::Mat mask(samples.size(), CV_8U, cv::Scalar(255));
      cv::Mat warpedMask;
      warper->warp(mask, K, cameras[k].R, cv::INTER_NEAREST, cv::BORDER_CONSTANT, warpedMask);
      warpedMask.copyTo(masks[k]);
      if (!stopper.Report(Along(kRegistered, kWarped, k + 1, kept))) return {};
    }

    // Exposure is evened out on 8-bit copies; the gains found apply to the samples of any depth.
    std::vector<cv::Mat> tileGains(kept);  // as found, for each tile or for its blocks
    if (options.exposure != ExposureCompensation::None) {
      const double toEight = 255.0 / BlendLimit(first.SampleBits());
      std::vector<cv::UMat> eight(kept);
      for (size_t k = 0; k < kept; ++k) warped[k].convertTo(eight[k], CV_8U, toEight);
      std::vector<cv::Mat> gains;
      if (options.exposure == ExposureCompensation::BlockGain) {
        const auto going = [&stopper](size_t done, size_t blocks) {
          return stopper.Report(Along(kWarped, kEvened, done, blocks));
        };
        if (!BlockGains(corners, eight, masks, going, gains)) return {};
      } else {
        const cv::Ptr<cvd::ExposureCompensator> compensator = cv::makePtr<cvd::GainCompensator>();
        compensator->feed(corners, eight, masks);
        compensator->getMatGains(gains);
      }
      for (size_t k = 0; k < kept && k < gains.size(); ++k) {
        tileGains[k] = gains[k];
        cv::multiply(warped[k], GainOver(gains[k], warped[k].size()), warped[k], 1, CV_16S);
      }
    }
    if (!stopper.Report(kEvened) || !FindSeams(options.seams, warped, corners, stopper, masks)) return {};

    const cv::Rect area = cvd::resultRoi(corners, sizes);
    // What a level of the pictures' samples is in the blender's samples.
    double blendLevel = ToBlend(first.SampleBits());
    const float blendWidth =
        std::sqrt(static_cast<float>(area.area())) * static_cast<float>(options.blendStrength) / 100;
    cv::Mat blended;
    cv::Mat blendedMask;
    if (blendWidth < 1) {
      // Unblended, every pixel is one tile's: the tiles are laid again from their own samples, since the blender's 15
      // bits have no room for the lowest bit of a 16-bit sample. Each is warped as before, onto the same pixels.
      warped.clear();
      blended = cv::Mat::zeros(area.size(), CV_16UC3);
      blendedMask = cv::Mat::zeros(area.size(), CV_8U);
      for (size_t k = 0; k < kept; ++k) {
        const ImageDib& image = *images[static_cast<size_t>(registration.kept[k])];
        cv::Mat K;
        cameras[k].K().convertTo(K, CV_32F);
        cv::Mat tile;
        warper->warp(WholeCopy(image), K, cameras[k].R, cv::INTER_LINEAR, cv::BORDER_REFLECT, tile);
        if (!tileGains[k].empty()) cv::multiply(tile, GainOver(tileGains[k], tile.size()), tile, 1, CV_16U);
        const cv::Rect place(corners[k] - area.tl(), sizes[k]);
        const cv::Mat mask = masks[k].getMat(cv::ACCESS_READ);
        tile.copyTo(blended(place), mask);
        blendedMask(place).setTo(255, mask);
        if (!stopper.Report(Along(kSeams, kBlended - 1, k + 1, kept))) return {};
      }
      blendLevel = 1;
    } else {
      if (const double share = BlendShare(corners, warped, masks, area); share < 1) {
        for (cv::Mat& picture : warped) picture.convertTo(picture, CV_16S, share);
        blendLevel *= share;
      }
      auto multiBand = cv::makePtr<cvd::MultiBandBlender>(false);
      multiBand->setNumBands(static_cast<int>(std::ceil(std::log2(blendWidth))) - 1);
      const cv::Ptr<cvd::Blender> blender = multiBand;
      blender->prepare(corners, sizes);
      for (size_t k = 0; k < kept; ++k) {
        cv::Mat mask;
        masks[k].copyTo(mask);
        blender->feed(warped[k], mask, corners[k]);
        if (!stopper.Report(Along(kSeams, kBlended - 1, k + 1, kept))) return {};
      }
      blender->blend(blended, blendedMask);
    }
    const bool straightenedVertically = !registration.flat && options.straighten == Straighten::Vertical;
    if (const std::optional<cv::RotateFlags> turn = straightenedVertically ? UprightTurn(cameras) : std::nullopt) {
      cv::rotate(blended, blended, *turn);
      cv::rotate(blendedMask, blendedMask, *turn);
    }

    ImageDib result = ImageDib::Create(blended.cols, blended.rows, first.Format());
    if (result.IsNull()) return {};
    cv::Mat out = MatView(result);
    blended.setTo(cv::Scalar::all(0), blendedMask == 0);
    if (out.channels() == 1) {
      // OpenCV turns no signed samples from colour to grey either.
      blended.convertTo(blended, CV_32F);
      cv::cvtColor(blended, blended, cv::COLOR_BGR2GRAY);
    }
    blended.convertTo(out, out.type(), 1 / blendLevel);
    ClampToDepth(out, result);
    result.SetDensity(first.Density());
    // A stop asked for during the last blend, which hears none, still ends the stitch with nothing.
    if (!stopper.Report(kBlended)) return {};
    if (leftOut) {
      for (size_t i = 0; i < count; ++i) {
        if (std::find(registration.kept.begin(), registration.kept.end(), static_cast<int>(i)) ==
            registration.kept.end()) {
          leftOut->push_back(i);
        }
      }
    }
    return result;
  } catch (const cv::Exception&) {
    return {};
  }
}

}  // namespace skylarq::pixwerk
