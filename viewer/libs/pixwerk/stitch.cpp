#include "viewer/libs/pixwerk/stitch.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <opencv2/imgproc.hpp>
#include <opencv2/stitching/detail/blenders.hpp>
#include <opencv2/stitching/detail/camera.hpp>
#include <opencv2/stitching/detail/exposure_compensate.hpp>
#include <opencv2/stitching/detail/seam_finders.hpp>
#include <opencv2/stitching/detail/util.hpp>
#include <opencv2/stitching/detail/warpers.hpp>
#include <opencv2/stitching/warpers.hpp>
#include <optional>
#include <vector>

#include "viewer/libs/pixwerk/block_gains.h"
#include "viewer/libs/pixwerk/stitch_registration.h"
#include "viewer/libs/pixwerk/views.h"

namespace skylarq::pixwerk {
namespace {

namespace cvd = cv::detail;

// Registration and seams run on copies of about this many pixels each; the panorama is made at full size.
constexpr double kRegistrationPixels = 0.6e6;
constexpr double kSeamPixels = 0.1e6;
// The blender works on 16-bit signed samples, and cuts the fraction off each of its bands as it evens them out: a band
// a unit short at every level takes a few units off a bright pixel and adds them to a dark one, even where one picture
// alone covers it. Samples of every depth are brought to 15 bits for it, so that those units fall below the last bit of
// the panorama's samples.
constexpr int kBlendBits = 15;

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
  // Each picture's samples are rounded as the share brings them down, by up to half a unit upwards: a unit is kept for
  // each picture over the pixel, or two of the brightest could still run over.
  const double largest = std::numeric_limits<short>::max();
  return sum > largest ? (largest - most) / sum : 1;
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

/// How far past a picture's mask the multi-band blender of `bands` bands reads the picture's samples: the coarser a
/// band, the further its weights spread past the mask and the wider the samples it is drawn from, all within four
/// steps of its coarsest band.
int BandReach(int bands) { return 4 << bands; }

/// The samples that the blender takes of the picture `k` at `corners` over `placed`, which lies in the panorama: its
/// own where it shows the scene (`footprints`, none where it shows it all over), and around it what the other pictures
/// show there, each within its own mask. The blender would pad each picture with a reflection of its own edge and draw
/// its bands from that too: where the picture ends and another goes on, its coarse bands disagree with the other's
/// across the seam, and the blend shows a halo of the reflection, though the two pictures agree to the last bit. Where
/// no picture shows the scene, the reflection stays.
cv::Mat SurroundedForBlend(size_t k, const std::vector<cv::Mat>& warped, const std::vector<cv::UMat>& footprints,
                           const std::vector<cv::UMat>& masks, const std::vector<cv::Point>& corners,
                           const cv::Rect& placed) {
  const cv::Rect own(corners[k], warped[k].size());
  // The reflection is drawn about the picture's own edges, so over the box of the picture and the place.
  const cv::Rect both = own | placed;
  cv::Mat reflected;
  cv::copyMakeBorder(warped[k], reflected, own.y - both.y, both.br().y - own.br().y, own.x - both.x,
                     both.br().x - own.br().x, cv::BORDER_REFLECT);
  cv::Mat samples = reflected(placed - both.tl());
  cv::Mat taken = cv::Mat::zeros(placed.size(), CV_8U);
  const cv::Rect shown = own & placed;
  if (footprints[k].empty()) {
    taken(shown - placed.tl()).setTo(255);
  } else {
    footprints[k].getMat(cv::ACCESS_READ)(shown - own.tl()).copyTo(taken(shown - placed.tl()));
  }
  for (size_t j = 0; j < warped.size(); ++j) {
    const cv::Rect shared = placed & cv::Rect(corners[j], warped[j].size());
    if (j == k || shared.empty()) continue;
    cv::Mat free = taken(shared - placed.tl());
    const cv::Mat from = (masks[j].getMat(cv::ACCESS_READ)(shared - corners[j]) != 0) & (free == 0);
    warped[j](shared - corners[j]).copyTo(samples(shared - placed.tl()), from);
    free.setTo(255, from);
  }
  return samples;
}

/// OpenCV's multi-band blender, to the last bit but for the rounding of the weighed samples, fed with only as much of
/// each picture as its bands reach past the picture's mask. That blender draws the bands of every picture it is fed
/// over the picture and a margin of three steps of its coarsest band around it, of a reflection of what it was fed; fed
/// with a picture already surrounded by what its neighbours show, that margin is work and memory spent on samples that
/// weigh nothing.
class BandBlender {
 public:
  /// Over the panorama's `area`, with `bands` bands at most: as many as its longer side can be halved into.
  BandBlender(const cv::Rect& area, int bands)
      : area_(area),
        bands_(
            std::min(bands, static_cast<int>(std::ceil(std::log(std::max(area.width, area.height)) / std::log(2.0))))) {
    // The bands' sums are kept over the area grown to whole steps of the coarsest band, so that each band halves the
    // one before it exactly.
    const int step = 1 << bands_;
    cv::Size size((area.width + step - 1) / step * step, (area.height + step - 1) / step * step);
    sums_.resize(bands_ + 1);
    weights_.resize(bands_ + 1);
    for (int i = 0; i <= bands_; ++i) {
      sums_[i] = cv::Mat::zeros(size, CV_16SC3);
      weights_[i] = cv::Mat::zeros(size, CV_32F);
      size = cv::Size((size.width + 1) / 2, (size.height + 1) / 2);
    }
  }

  /// Where in the panorama the samples of a picture whose mask lies within `shown` are wanted: as far round it as the
  /// bands reach, out to whole steps of the coarsest band, and within the sums. Empty for an empty mask, which adds
  /// nothing.
  cv::Rect Reached(const cv::Rect& shown) const {
    if (shown.empty()) return {};
    const int step = 1 << bands_;
    const int reach = BandReach(bands_);
    const cv::Point from = shown.tl() - area_.tl() - cv::Point(reach, reach);
    const cv::Point to = shown.br() - area_.tl() + cv::Point(reach, reach);
    const cv::Point tl(std::max(0, from.x) / step * step, std::max(0, from.y) / step * step);
    const cv::Point br(std::min(sums_[0].cols, (to.x + step - 1) / step * step),
                       std::min(sums_[0].rows, (to.y + step - 1) / step * step));
    return cv::Rect(tl, br) + area_.tl();
  }

  /// Adds the bands of `samples` (three channels of 16-bit signed samples) weighed by those of `mask` (8-bit), over
  /// `reached`, as `Reached` gave it: `mask` covers all of it, `samples` only what lies within the area, and past the
  /// area they are reflected about its edge, as OpenCV's blender reflects what it is fed. The samples are spent.
  void Feed(cv::Mat samples, const cv::Mat& mask, const cv::Rect& reached) {
    const cv::Rect within = reached & area_;
    if (within != reached) {
      cv::copyMakeBorder(samples, samples, 0, reached.br().y - within.br().y, 0, reached.br().x - within.br().x,
                         cv::BORDER_REFLECT);
    }
    std::vector<cv::UMat> bands;
    cvd::createLaplacePyr(samples, bands_, bands);
    std::vector<cv::Mat> weights(bands_ + 1);
    mask.convertTo(weights[0], CV_32F, 1. / 255.);
    for (int i = 0; i < bands_; ++i) cv::pyrDown(weights[i], weights[i + 1]);
    cv::Rect place(reached.tl() - area_.tl(), reached.size());
    for (int i = 0; i <= bands_; ++i) {
      const cv::Mat band = bands[static_cast<size_t>(i)].getMat(cv::ACCESS_READ);
      cv::Mat sums = sums_[i](place);
      cv::Mat weightSums = weights_[i](place);
      // Each weighed sample is rounded, where OpenCV's blender cuts its fraction off: always towards nought, those cuts
      // add up over the bands and the pictures to half a level of a panorama whose samples the blend share brings down.
      for (int y = 0; y < place.height; ++y) {
        const auto* from = band.ptr<cv::Point3_<short>>(y);
        const float* weight = weights[i].ptr<float>(y);
        auto* to = sums.ptr<cv::Point3_<short>>(y);
        float* weightSum = weightSums.ptr<float>(y);
        for (int x = 0; x < place.width; ++x) {
          to[x].x = static_cast<short>(to[x].x + cvRound(from[x].x * weight[x]));
          to[x].y = static_cast<short>(to[x].y + cvRound(from[x].y * weight[x]));
          to[x].z = static_cast<short>(to[x].z + cvRound(from[x].z * weight[x]));
          weightSum[x] += weight[x];
        }
      }
      place = cv::Rect(place.x / 2, place.y / 2, place.br().x / 2 - place.x / 2, place.br().y / 2 - place.y / 2);
    }
  }

  /// The blend over the area, and where it holds any picture's samples.
  void Blend(cv::Mat& blended, cv::Mat& blendedMask) {
    std::vector<cv::UMat> bands(sums_.size());
    for (size_t i = 0; i < sums_.size(); ++i) {
      cvd::normalizeUsingWeightMap(weights_[i], sums_[i]);
      bands[i] = sums_[i].getUMat(cv::ACCESS_RW);
    }
    cvd::restoreImageFromLaplacePyr(bands);
    bands.clear();
    // The finest band's sums hold the blend now, over the grown area: it is given out in place, not copied.
    const cv::Rect whole(cv::Point(0, 0), area_.size());
    blended = sums_[0](whole);
    cv::compare(weights_[0](whole), kWeightEpsilon, blendedMask, cv::CMP_GT);
    blended.setTo(cv::Scalar::all(0), blendedMask == 0);
    sums_.clear();
    weights_.clear();
  }

 private:
  // The least weight that OpenCV's blender counts as a picture's.
  static constexpr float kWeightEpsilon = 1e-5F;

  cv::Rect area_;
  int bands_;
  std::vector<cv::Mat> sums_;     // of each band of the pictures, weighed
  std::vector<cv::Mat> weights_;  // of each band
};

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
    // Where each picture shows the scene, before the seams cut its mask; none where it shows it all over, as tiles laid
    // at shifts do, which spares a mask the size of each of them.
    std::vector<cv::UMat> footprints(kept);
    for (size_t k = 0; k < kept; ++k) {
      if (cv::countNonZero(masks[k]) < static_cast<int>(masks[k].total())) masks[k].copyTo(footprints[k]);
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
      // A blend a pixel or two wide has no band to split off.
      BandBlender blender(area, std::max(0, static_cast<int>(std::ceil(std::log2(blendWidth))) - 1));
      for (size_t k = 0; k < kept; ++k) {
        const cv::Mat mask = masks[k].getMat(cv::ACCESS_READ);
        const cv::Rect shown = cv::boundingRect(mask) + corners[k];
        if (const cv::Rect reached = blender.Reached(shown); !reached.empty()) {
          const cv::Rect within = reached & area;
          cv::Mat reachedMask = cv::Mat::zeros(reached.size(), CV_8U);
          mask(shown - corners[k]).copyTo(reachedMask(shown - reached.tl()));
          blender.Feed(SurroundedForBlend(k, warped, footprints, masks, corners, within), reachedMask, reached);
        }
        if (!stopper.Report(Along(kSeams, kBlended - 1, k + 1, kept))) return {};
      }
      blender.Blend(blended, blendedMask);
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
