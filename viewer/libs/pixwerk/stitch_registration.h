#pragma once

#include <opencv2/core.hpp>
#include <opencv2/stitching/detail/camera.hpp>
#include <opencv2/stitching/detail/matchers.hpp>
#include <opencv2/stitching/warpers.hpp>
#include <optional>
#include <span>
#include <vector>

#include "viewer/base/image.h"
#include "viewer/libs/pixwerk/stitch.h"
#include "viewer/libs/pixwerk/stitch_progress.h"

/// Registration of a stitch's pictures: the features and matches they share, and the model that lays them out.
namespace skylarq::pixwerk {

/// The matches of two pictures' features at the margin of the Match Confidence, and below the default margin those at
/// the default margin too.
struct PairMatches {
  std::vector<cv::DMatch> matches;
  std::vector<cv::DMatch> sure;
};

/// What registration finds of the pictures, whatever the model it fits them to: their features, and the matches of
/// every pair of them by `NearestPairs` at the margin of the Match Confidence.
struct Candidates {
  std::vector<cv::detail::ImageFeatures> features;
  /// By pair: the first picture's index times the number of pictures, plus the second's, the first the lower.
  std::vector<PairMatches> matches;

  const PairMatches& Matches(const cv::detail::ImageFeatures& first, const cv::detail::ImageFeatures& second) const {
    return matches[static_cast<size_t>(first.img_idx) * features.size() + static_cast<size_t>(second.img_idx)];
  }
};

/// Finds the candidates of the pictures, each pair's matches on any number of threads. False when the caller said to
/// stop.
bool FindCandidates(const std::vector<cv::Mat>& copies, const StitchOptions& options, Stopper& stopper,
                    Candidates& result);

/// The cameras of the pictures that a model keeps, and how they are laid out.
struct Registration {
  std::vector<cv::detail::CameraParams> cameras;
  std::vector<int> kept;       ///< the indices of the pictures that stay in the panorama
  bool flat = false;           ///< registered as shifted tiles
  bool wholeShifts = false;    ///< shifted tiles laid at whole pixels of the pictures, as their pixels agree
  bool aboutVertical = false;  ///< stereographic views that reach past `kCentredReach` from the middle
};

/// The warper of a registration: shifted tiles stay flat, turned views are projected.
cv::Ptr<cv::WarperCreator> ModelWarper(const Registration& registration, Projection projection);

/// The middle of the cameras' focal lengths, the scale at which the panorama is warped.
double MedianFocal(const std::vector<cv::detail::CameraParams>& cameras);

/// Lays the cameras of shifted tiles, found on copies at `scale`, out in the panorama's pixels. A tile whose fit moves
/// none of its corners more than `kWholeShiftSlack` from a shift of its middle is laid at the whole pixel nearest that
/// shift: the fit is found on small copies and no surer than that, and a tile laid at a fraction of a pixel, or turned
/// or grown by a trace, has every sample drawn between its neighbours, which smooths its edges. The others keep their
/// fit.
void PlaceTiles(std::vector<cv::detail::CameraParams>& cameras, const std::vector<cv::Size>& sizes, double scale);

/// Registers the pictures as tiles that differ only by whole-pixel shifts, found from their pixels (`FindShifts`), with
/// cameras in the pictures' own pixels as `PlaceTiles` lays them. False, too, when the caller said to stop. Its
/// progress runs from `from` to `to`.
bool RegisterShifts(std::span<const ImageDib* const> images, int from, int to, Stopper& stopper, Registration& result);

/// The turn that sets a panorama of turned views straightened vertically upright, if it needs one. Straightening a
/// vertical run lines the panorama up with the run, and so lays the pictures' rows along the panorama's height, all one
/// way. Otherwise the rows lie as they were taken, or level: those of a full turn point every way, and their sum tells
/// nothing.
std::optional<cv::RotateFlags> UprightTurn(const std::vector<cv::detail::CameraParams>& cameras);

/// Registers the pictures of the candidates by the model of `flat`: false for turned views, true for shifted tiles.
/// False, too, when the caller said to stop. Its progress runs from `from` to `to`.
bool Register(const std::vector<cv::Mat>& copies, const Candidates& candidates, const StitchOptions& options, bool flat,
              int from, int to, Stopper& stopper, Registration& result);

}  // namespace skylarq::pixwerk
