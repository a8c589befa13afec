#include "viewer/libs/pixwerk/live_stack.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>
#include <utility>

#include "viewer/libs/pixwerk/views.h"

namespace skylarq::pixwerk {
namespace {

constexpr int kMostStars = 60;
constexpr double kStarSigmas = 5;        ///< how far above the background's spread a star stands
constexpr int kLargestStar = 400;        ///< pixels; larger specks are nebulae or glare
constexpr int kSkyScale = 4;             ///< the sky behind the stars is found on a copy this many times smaller
constexpr int kSkyElement = 7;           ///< pixels of that copy: wider than the largest star
constexpr int kSkySmoothing = 21;        ///< pixels of that copy over which the sky is evened out
constexpr float kVoteBin = 4;            ///< pixels of the grid that the stars' shifts vote on
constexpr double kMatchDistance = 3;     ///< pixels between a star and its match after the common shift
constexpr double kRansacThreshold = 2;   ///< pixels
constexpr double kLeastCorrelation = 0;  ///< phase correlation's peak below this finds no shift
constexpr double kMostScaleChange = 0.02;
constexpr double kMostTurnDegrees = 20;
constexpr double kWhite = std::numeric_limits<uint8_t>::max();
/// Pictures let go of that are kept to be filled again: one on the screen, one on its way, one to spare.
constexpr size_t kSparePictures = 3;

/// Pairs of a star of the frame and of the reference that share the most common shift between them.
void MatchStars(const std::vector<cv::Point2f>& frame, const std::vector<cv::Point2f>& reference,
                std::vector<cv::Point2f>& from, std::vector<cv::Point2f>& to) {
  std::map<std::pair<int, int>, int> votes;
  for (const cv::Point2f& star : frame) {
    for (const cv::Point2f& known : reference) {
      const cv::Point2f shift = known - star;
      ++votes[{static_cast<int>(std::lround(shift.x / kVoteBin)), static_cast<int>(std::lround(shift.y / kVoteBin))}];
    }
  }
  if (votes.empty()) return;
  const auto best =
      std::max_element(votes.begin(), votes.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
  const cv::Point2f shift(best->first.first * kVoteBin, best->first.second * kVoteBin);
  for (const cv::Point2f& star : frame) {
    const cv::Point2f expected = star + shift;
    const auto nearest = std::min_element(reference.begin(), reference.end(), [&](const auto& a, const auto& b) {
      return cv::norm(a - expected) < cv::norm(b - expected);
    });
    if (cv::norm(*nearest - expected) <= kVoteBin / 2 + kMatchDistance) {
      from.push_back(star);
      to.push_back(*nearest);
    }
  }
}

}  // namespace

cv::Mat FloatLuminance(const cv::Mat& colour) {
  cv::Mat grey;
  cv::cvtColor(colour, grey, cv::COLOR_BGR2GRAY);
  cv::Mat result;
  grey.convertTo(result, CV_32F);
  return result;
}

/// The light of the sky behind the stars: glow, nebulae and gradients, which are far wider than a star.
cv::Mat SkyBehindStars(const cv::Mat& smooth) {
  const cv::Size smallSize(std::max(1, smooth.cols / kSkyScale), std::max(1, smooth.rows / kSkyScale));
  cv::Mat small;
  cv::resize(smooth, small, smallSize, 0, 0, cv::INTER_AREA);
  // An opening takes away whatever is smaller than its element, which at this scale holds the largest star.
  const cv::Mat element = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(kSkyElement, kSkyElement));
  cv::morphologyEx(small, small, cv::MORPH_OPEN, element, {-1, -1}, 1, cv::BORDER_REPLICATE);
  cv::blur(small, small, cv::Size(kSkySmoothing, kSkySmoothing), {-1, -1}, cv::BORDER_REPLICATE);
  cv::Mat sky;
  cv::resize(small, sky, smooth.size(), 0, 0, cv::INTER_LINEAR);
  return sky;
}

std::vector<cv::Point2f> StarCentres(const cv::Mat& grey) {
  cv::Mat blurred;
  cv::GaussianBlur(grey, blurred, cv::Size(3, 3), 0);
  blurred.convertTo(blurred, CV_16S);
  // Measured against the sky right around them, stars stand out in a bright nebula as well as on a dark sky. The
  // noise below the sky is kept, as its spread sets how far above it a star must stand.
  cv::Mat smooth;
  cv::subtract(blurred, SkyBehindStars(blurred), smooth);
  cv::Scalar mean;
  cv::Scalar spread;
  cv::meanStdDev(smooth, mean, spread);
  cv::Mat above;
  cv::threshold(smooth, above, mean[0] + kStarSigmas * std::max(spread[0], 1.0), 255, cv::THRESH_BINARY);
  cv::Mat bright;
  above.convertTo(bright, CV_8U);
  cv::Mat labels;
  cv::Mat stats;
  cv::Mat centres;
  const int count = cv::connectedComponentsWithStats(bright, labels, stats, centres, 8, CV_32S);
  struct Star {
    cv::Point2f centre;
    double flux;
  };
  std::vector<Star> stars;
  for (int label = 1; label < count; ++label) {
    const int area = stats.at<int>(label, cv::CC_STAT_AREA);
    if (area > kLargestStar) continue;
    const cv::Rect box(stats.at<int>(label, cv::CC_STAT_LEFT), stats.at<int>(label, cv::CC_STAT_TOP),
                       stats.at<int>(label, cv::CC_STAT_WIDTH), stats.at<int>(label, cv::CC_STAT_HEIGHT));
    // The centre weighted by the light above the background, finer than the speck's pixels.
    cv::Mat light;
    smooth(box).convertTo(light, CV_32F, 1, -mean[0]);
    cv::max(light, 0, light);
    light.setTo(0, labels(box) != label);
    const cv::Moments moments = cv::moments(light);
    if (moments.m00 <= 0) continue;
    stars.push_back(
        {{static_cast<float>(box.x + moments.m10 / moments.m00), static_cast<float>(box.y + moments.m01 / moments.m00)},
         moments.m00});
  }
  std::sort(stars.begin(), stars.end(), [](const Star& a, const Star& b) { return a.flux > b.flux; });
  if (stars.size() > kMostStars) stars.resize(kMostStars);
  std::vector<cv::Point2f> result;
  result.reserve(stars.size());
  for (const Star& star : stars) result.push_back(star.centre);
  return result;
}

LiveStack::LiveStack(LiveStackMode mode, LiveStackTarget target, Stacked stacked, FrameWorker::Failed failed)
    : mode_(mode),
      target_(target),
      stacked_(std::move(stacked)),
      worker_([this](const ImageDib& frame) { Take(frame); }, std::move(failed), 2) {}

bool LiveStack::SetNumber(int frames) {
  if (frames < 1 || frames > 99) return false;
  number_ = frames;
  return true;
}

bool LiveStack::Add(SharedImage frame, uint32_t exposure, uint16_t gain) {
  // The worker, which takes the exposure off the front as it takes the frame, waits until it is there.
  const std::scoped_lock lock(exposuresMutex_);
  if (!worker_.Offer(std::move(frame))) return false;
  exposures_.push_back({.time = exposure, .gain = gain});
  return true;
}

void LiveStack::Take(const ImageDib& frame) {
  {
    const std::scoped_lock lock(exposuresMutex_);
    frameExposure_ = exposures_.front();
    exposures_.pop_front();
  }
  // A frame that cannot be stacked throws to the worker, which tells why: the run stays as it was, or, when the frame
  // was to begin one, the next frame begins it.
  LiveStackStatus status = Stack(MatView(frame));
  SharedImage result;
  // A frame that begins the run of another field or size went in: the window shows that run from it on, not the stack
  // left behind for one frame more.
  if (status == LiveStackStatus::Stacked || status == LiveStackStatus::NewField || status == LiveStackStatus::NewSize) {
    const double scale = mode_ == LiveStackMode::Average ? 1.0 / frames_ : 1.0;
    result = Picture(scale, frame.Density());
    if (!result) return;
    // An average stays within its frames' range; a sum of bright frames may go past white, which the status says.
    // The first frames of a run have not summed that far yet: after a run that clipped, the status says so until a run
    // ends without, rather than change with every run.
    if (status == LiveStackStatus::Stacked && mode_ == LiveStackMode::Additive) {
      double brightest = 0;
      cv::minMaxLoc(sum_.reshape(1), nullptr, &brightest);
      if (brightest > kWhite) runClipped_ = true;
      if (runClipped_ || lastRunClipped_) status = LiveStackStatus::Clipped;
    }
  }
  if (stacked_) stacked_(status, std::move(result), frames_, exposure_, gain_);
}

void LiveStack::Accumulate(const cv::Mat& frame) {
  cv::accumulate(frame, sum_);
  ++frames_;
  exposure_ = exposure_ > 0 && frameExposure_.time > 0 ? exposure_ + frameExposure_.time : 0;
  if (frameExposure_.gain != gain_) gain_ = 0;
}

void LiveStack::Begin(const cv::Mat& frame, bool align) {
  // The size is the run's last: a run whose beginning threw is none, and the next frame begins it again rather than
  // add to a sum of another size.
  size_ = {};
  frame.convertTo(sum_, CV_32FC3);
  frames_ = 1;
  exposure_ = frameExposure_.time;
  gain_ = frameExposure_.gain;
  lastRunClipped_ = std::exchange(runClipped_, false);
  elsewhere_ = {};
  elsewhereFrames_ = 0;
  alignedRun_ = align;
  if (alignedRun_) {
    if (target_ == LiveStackTarget::Planet && window_.size() != frame.size()) {
      cv::createHanningWindow(window_, frame.size(), CV_32F);
    }
    TakeReference(frame, reference_);
  } else {
    reference_ = {};
  }
  size_ = frame.size();
}

SharedImage LiveStack::Picture(double scale, QSize density) {
  const QSize size(size_.width, size_.height);
  std::unique_ptr<ImageDib> picture;
  {
    const std::scoped_lock lock(spares_->mutex);
    std::erase_if(spares_->images, [&](const auto& spare) { return spare->Size() != size; });
    if (!spares_->images.empty()) {
      picture = std::move(spares_->images.back());
      spares_->images.pop_back();
    }
  }
  if (!picture) {
    picture = std::make_unique<ImageDib>(ImageDib::Create(size.width(), size.height(), {24}));
    if (picture->IsNull()) return nullptr;
  }
  // Every sample is written: a picture filled again is the same as a new one.
  sum_.convertTo(MatView(*picture), CV_8UC3, scale);
  picture->SetDensity(density);
  return {picture.release(), [home = std::weak_ptr(spares_)](ImageDib* used) {
            std::unique_ptr<ImageDib> owned(used);
            const auto spares = home.lock();
            if (!spares) return;
            const std::scoped_lock lock(spares->mutex);
            if (spares->images.size() < kSparePictures) spares->images.push_back(std::move(owned));
          }};
}

void LiveStack::TakeReference(const cv::Mat& frame, Reference& into) {
  // As `FloatLuminance`, into the buffers that are there.
  cv::cvtColor(frame, grey_, cv::COLOR_BGR2GRAY);
  if (target_ == LiveStackTarget::Planet) {
    grey_.convertTo(into.grey, CV_32F);
    into.stars.clear();
  } else {
    into.grey.release();
    into.stars = StarCentres(grey_);
  }
}

LiveStackStatus LiveStack::Alignment(const Reference& frame, const Reference& onto, cv::Mat& transform) const {
  if (target_ == LiveStackTarget::Planet) {
    double response = 0;
    // The shift that moves the reference onto the frame, so the frame goes back by it.
    const cv::Point2d shift = cv::phaseCorrelate(onto.grey, frame.grey, window_, &response);
    if (!(response > kLeastCorrelation) || !std::isfinite(shift.x) || !std::isfinite(shift.y)) {
      return LiveStackStatus::NoMatch;
    }
    transform = (cv::Mat_<double>(2, 3) << 1, 0, -shift.x, 0, 1, -shift.y);
    return LiveStackStatus::Stacked;
  }
  if (frame.stars.size() < kLeastStars || onto.stars.size() < kLeastStars) return LiveStackStatus::FewStars;
  std::vector<cv::Point2f> from;
  std::vector<cv::Point2f> to;
  MatchStars(frame.stars, onto.stars, from, to);
  if (from.size() < kLeastStars) return LiveStackStatus::NoMatch;
  std::vector<uchar> inliers;
  transform = cv::estimateAffinePartial2D(from, to, inliers, cv::RANSAC, kRansacThreshold);
  if (transform.empty() || std::count(inliers.begin(), inliers.end(), 1) < kLeastStars) return LiveStackStatus::NoMatch;
  // A tracking mount turns the field a little and never scales it: anything else is a chance fit.
  const double scale = std::hypot(transform.at<double>(0, 0), transform.at<double>(1, 0));
  const double degrees = std::atan2(transform.at<double>(1, 0), transform.at<double>(0, 0)) * 180 / CV_PI;
  if (std::abs(scale - 1) > kMostScaleChange || std::abs(degrees) > kMostTurnDegrees) return LiveStackStatus::NoMatch;
  return LiveStackStatus::Stacked;
}

LiveStackStatus LiveStack::TurnAway(const cv::Mat& frame, LiveStackStatus status) {
  if (status != LiveStackStatus::NoMatch) {
    elsewhereFrames_ = 0;
    return status;
  }
  cv::Mat transform;
  if (elsewhereFrames_ > 0 && Alignment(taken_, elsewhere_, transform) == LiveStackStatus::Stacked) {
    ++elsewhereFrames_;
  } else {
    // The buffers of the row's first before go on to the next frame.
    std::swap(elsewhere_, taken_);
    elsewhereFrames_ = 1;
  }
  if (elsewhereFrames_ < kNewFieldFrames) return status;
  // Frames that keep matching each other and not the run are of another field, where the mount has gone: the run
  // would turn away all that follow.
  Begin(frame, alignedRun_);
  return LiveStackStatus::NewField;
}

LiveStackStatus LiveStack::Stack(const cv::Mat& frame) {
  // Read once: the user may switch alignment while the frame is worked on, which must not leave it half aligned.
  const bool align = align_;
  if (frame.size() != size_) {
    const bool first = size_.empty();
    Begin(frame, align);
    return first ? LiveStackStatus::Stacked : LiveStackStatus::NewSize;
  }
  if (frames_ >= number_ || align != alignedRun_) {
    Begin(frame, align);
    return LiveStackStatus::Stacked;
  }
  if (!align) {
    Accumulate(frame);
    return LiveStackStatus::Stacked;
  }
  TakeReference(frame, taken_);
  cv::Mat transform;
  const LiveStackStatus status = Alignment(taken_, reference_, transform);
  if (status != LiveStackStatus::Stacked) {
    // A run of its first frame alone gives way when that frame is the poor one: one taken through clouds, or of
    // another field than the frames after it, would hold up the stack for good. A cloudy frame after a good first
    // one only stays out.
    const bool poorFirst = target_ == LiveStackTarget::DeepSky && reference_.stars.size() < kLeastStars;
    if (frames_ > 1 || !(poorFirst || status == LiveStackStatus::NoMatch)) {
      return TurnAway(frame, status);
    }
    Begin(frame, align);
    const bool withoutStars = target_ == LiveStackTarget::DeepSky && reference_.stars.size() < kLeastStars;
    return withoutStars ? LiveStackStatus::FewStars : LiveStackStatus::Stacked;
  }
  elsewhereFrames_ = 0;
  cv::warpAffine(frame, aligned_, transform, size_, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
  Accumulate(aligned_);
  return LiveStackStatus::Stacked;
}

}  // namespace skylarq::pixwerk
