#include "viewer/libs/pixwerk/live_stitch.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <opencv2/imgproc.hpp>

#include "viewer/libs/pixwerk/views.h"

namespace skylarq::pixwerk {
namespace {

constexpr int kCanvasFrames = 4;
constexpr int kLeastSearchSide = 128;
constexpr std::array kPeaks = {0.03, 0.05, 0.08, 0.12, 0.2};
// The side of the part of the overlap that places a frame to the pixel once the reduced search has found it.
constexpr int kRefineSide = 256;

cv::Mat Grey(const cv::Mat& colour) {
  cv::Mat grey;
  cv::cvtColor(colour, grey, cv::COLOR_BGR2GRAY);
  grey.convertTo(grey, CV_32F);
  return grey;
}

/// The largest length up to `most` that the correlation takes without padding, and even: padded to an odd length, it
/// puts its peaks half a pixel off.
int EvenTransformLength(int most) {
  for (int length = most & ~1; length > 0; length -= 2) {
    if (cv::getOptimalDFTSize(length) == length) return length;
  }
  return 0;
}

}  // namespace

uint8_t BackgroundLevel(StitchBackground background) {
  switch (background) {
    case StitchBackground::Black: return 0;
    case StitchBackground::White: return 255;
    case StitchBackground::Grey: return 128;
  }
  return 0;
}

double LiveStitcher::PeakFor(int threshold) {
  return kPeaks[static_cast<size_t>(std::clamp(threshold, 0, static_cast<int>(kPeaks.size()) - 1))];
}

LiveStitcher::LiveStitcher(const LiveStitchOptions& options, Stitched stitched, Failed failed)
    : options_(options),
      stitched_(std::move(stitched)),
      failed_(std::move(failed)),
      worker_([this](const ImageDib& frame) { Place(MatView(frame)); },
              [this](FrameFailure failure) {
                Fail(failure == FrameFailure::Memory ? StitchFailure::Memory : StitchFailure::Unexpected);
              }) {}

void LiveStitcher::Fail(StitchFailure failure) {
  broken_ = true;
  if (failed_) failed_(failure);
}

cv::Mat LiveStitcher::Reduced(const cv::Mat& colour) const {
  cv::Mat grey = Grey(colour);
  // Below this many pixels on its shorter side a frame leaves too little to match.
  const double least = static_cast<double>(kLeastSearchSide) / std::min(grey.cols, grey.rows);
  const double scale = std::max(std::ldexp(1.0, std::clamp(options_.precision, 0, 4) - 4), least);
  if (scale < 1) cv::resize(grey, grey, cv::Size(), scale, scale, cv::INTER_AREA);
  return grey;
}

void LiveStitcher::Place(const cv::Mat& frame) {
  LiveStitchStatus status;
  std::unique_lock lock(lock_);
  if (canvas_.empty()) {
    canvas_.create(frame.rows * kCanvasFrames, frame.cols * kCanvasFrames, CV_8UC3);
    canvas_.setTo(cv::Scalar::all(BackgroundLevel(options_.background)));
    last_ = cv::Point((canvas_.cols - frame.cols) / 2, (canvas_.rows - frame.rows) / 2);
    covered_ = cv::Rect(last_, frame.size());
    frame.copyTo(canvas_(covered_));
    status.state = StitchState::Growing;
    status.percent = 100;
  } else {
    if (frame.cols * kCanvasFrames != canvas_.cols || frame.rows * kCanvasFrames != canvas_.rows) {
      lock.unlock();
      return Fail(StitchFailure::Failure);
    }
    // The frame is looked for where the last one went: the stage moves a little between frames. Only this thread
    // writes the canvas, so it searches without the lock.
    lock.unlock();
    const cv::Mat previous = Reduced(canvas_(cv::Rect(last_, frame.size())));
    const cv::Mat current = Reduced(frame);
    cv::Mat window;
    cv::createHanningWindow(window, previous.size(), CV_32F);
    double response = 0;
    const cv::Point2d shift = cv::phaseCorrelate(previous, current, window, &response);
    const double scale = static_cast<double>(frame.cols) / previous.cols;
    status.percent = std::round(std::clamp(response, 0.0, 1.0) * 1000) / 10;
    const double peak = PeakFor(options_.threshold);
    if (response < peak) {
      status.state = response >= peak / 2 ? StitchState::Weak : StitchState::Searching;
    } else {
      const cv::Point place = Refined(frame,
                                      cv::Point(last_.x - static_cast<int>(std::lround(shift.x * scale)),
                                                last_.y - static_cast<int>(std::lround(shift.y * scale))),
                                      scale);
      const cv::Rect target(place, frame.size());
      if ((target & cv::Rect(0, 0, canvas_.cols, canvas_.rows)) != target) return Fail(StitchFailure::Edge);
      lock.lock();
      frame.copyTo(canvas_(target));
      const cv::Rect grown = covered_ | target;
      status.state = grown == covered_ ? StitchState::Placed : StitchState::Growing;
      covered_ = grown;
      last_ = place;
    }
  }
  status.place = QPoint(last_.x - covered_.x, last_.y - covered_.y);
  status.extent = QSize(covered_.width, covered_.height);
  status.frame = QSize(frame.cols, frame.rows);
  status.origin = QPoint(covered_.x, covered_.y);
  if (lock.owns_lock()) lock.unlock();
  SharedImage picture;
  if (options_.pictures) {
    ImageDib copy = Picture();
    if (copy.IsNull()) return Fail(StitchFailure::Memory);
    picture = Share(std::move(copy));
  }
  if (stitched_) stitched_(std::move(picture), status);
}

cv::Point LiveStitcher::Refined(const cv::Mat& frame, cv::Point place, double scale) const {
  // The reduced search is only as good as a reduced pixel, and its fractions lean to whole ones: off by even a pixel,
  // a frame leaves a column of the one before it at its edge, and the error adds up as the stage moves on. A second
  // look at full scale, over the middle of where the frame and the last one overlap, mends that.
  const cv::Rect overlap = cv::Rect(last_, frame.size()) & cv::Rect(place, frame.size());
  const cv::Size side(EvenTransformLength(std::min(overlap.width, kRefineSide)),
                      EvenTransformLength(std::min(overlap.height, kRefineSide)));
  if (side.width < kRefineSide / 4 || side.height < kRefineSide / 4) return place;
  const cv::Rect window(overlap.x + (overlap.width - side.width) / 2, overlap.y + (overlap.height - side.height) / 2,
                        side.width, side.height);
  cv::Mat hanning;
  cv::createHanningWindow(hanning, side, CV_32F);
  double response = 0;
  const cv::Point2d residual =
      cv::phaseCorrelate(Grey(canvas_(window)), Grey(frame(window - place)), hanning, &response);
  // A weak peak, as over bare glass, or one further than the reduced search could miss by, is a false one: the place
  // stands.
  const double reach = scale + 1;
  if (response < PeakFor(options_.threshold) || std::abs(residual.x) > reach || std::abs(residual.y) > reach) {
    return place;
  }
  return {place.x - static_cast<int>(std::lround(residual.x)), place.y - static_cast<int>(std::lround(residual.y))};
}

ImageDib LiveStitcher::Read(const QRect& area, QSize scaled, std::optional<QPoint> origin) const {
  const std::lock_guard lock(lock_);
  const QPoint from = origin.value_or(QPoint(covered_.x, covered_.y));
  const cv::Rect wanted = cv::Rect(area.x() + from.x(), area.y() + from.y(), area.width(), area.height()) & covered_;
  if (wanted.empty()) return {};
  const cv::Size size = scaled.isEmpty() ? wanted.size() : cv::Size(scaled.width(), scaled.height());
  ImageDib copy = ImageDib::Create(size.width, size.height, {24});
  if (copy.IsNull()) return {};
  cv::Mat target = MatView(copy);
  if (size == wanted.size()) {
    canvas_(wanted).copyTo(target);
  } else {
    cv::resize(canvas_(wanted), target, size, 0, 0, cv::INTER_AREA);
  }
  return copy;
}

ImageDib LiveStitcher::Picture(bool cropped) const {
  const std::lock_guard lock(lock_);
  if (covered_.empty()) return {};
  const cv::Rect area = cropped ? covered_ : cv::Rect(0, 0, canvas_.cols, canvas_.rows);
  ImageDib copy = ImageDib::Create(area.width, area.height, {24});
  if (copy.IsNull()) return {};
  canvas_(area).copyTo(MatView(copy));
  return copy;
}

}  // namespace skylarq::pixwerk
