#include "viewer/libs/pixwerk/stitch_registration.h"

#include <opencv2/calib3d/calib3d_c.h>
#include <opencv2/core/core_c.h>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <numbers>
#include <opencv2/core/utility.hpp>
#include <opencv2/features2d.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/stitching/detail/motion_estimators.hpp>
#include <opencv2/stitching/detail/util.hpp>
#include <opencv2/stitching/detail/warpers.hpp>
#include <set>
#include <type_traits>

#include "viewer/libs/pixwerk/stitch_projections.h"
#include "viewer/libs/pixwerk/stitch_shifts.h"

namespace skylarq::pixwerk {
namespace {

namespace cvd = cv::detail;

// The features looked for in each picture: this many at a Match Strength of 0, and this many more for each step of it.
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

}  // namespace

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

cv::Ptr<cv::WarperCreator> ModelWarper(const Registration& registration, Projection projection) {
  if (registration.flat) return cv::makePtr<cv::AffineWarper>();
  if (registration.aboutVertical) return MakeAboutVerticalWarper();
  return MakeWarper(projection);
}

double MedianFocal(const std::vector<cvd::CameraParams>& cameras) {
  std::vector<double> focals;
  focals.reserve(cameras.size());
  for (const cvd::CameraParams& camera : cameras) focals.push_back(camera.focal);
  std::sort(focals.begin(), focals.end());
  const size_t middle = focals.size() / 2;
  return focals.size() % 2 ? focals[middle] : (focals[middle - 1] + focals[middle]) / 2;
}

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

}  // namespace skylarq::pixwerk
