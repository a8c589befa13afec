// Counting the objects of a large colour picture, from the picture to the records, against OpenCV's grey conversion,
// Otsu threshold and labelling with statistics into fresh outputs. Both run on the same threads.

#include <opencv2/imgproc.hpp>
#include <random>
#include <stdexcept>

#include "bench/bench.h"
#include "viewer/libs/pixwerk/segmentation.h"

namespace orvex::bench {
namespace {

using skylarq::ImageDib;
using skylarq::SharedImage;
namespace pixwerk = skylarq::pixwerk;

constexpr int kWidth = 6224;
constexpr int kHeight = 4168;

/// About 20,000 bright discs, some of them touching, on a dark noisy ground. Grey, so that both luminances agree.
const SharedImage& DiscImage() {
  // Made once, on the first call. That falls into the untimed first run inside Seconds, so drawing
  // the discs is in neither side's figure.
  static const SharedImage image = [] {
    cv::Mat grey(kHeight, kWidth, CV_8U);
    std::mt19937 random(13);
    // Noise around 40 with a deviation of 12 stays far below the darkest disc at 170, which leaves
    // Otsu's method a wide gap to split.
    cv::randn(grey, 40, 12);
    // A centre may lie 10 pixels from the edge while a radius reaches 12, so some discs are cut
    // off by the border.
    std::uniform_int_distribution<int> x(10, kWidth - 10);
    std::uniform_int_distribution<int> y(10, kHeight - 10);
    std::uniform_int_distribution<int> radius(4, 12);
    std::uniform_int_distribution<int> level(170, 230);
    for (int i = 0; i < 20000; ++i) cv::circle(grey, {x(random), y(random)}, radius(random), level(random), cv::FILLED);
    ImageDib made = ImageDib::Create(kWidth, kHeight, {24});
    if (made.IsNull()) throw std::runtime_error("no memory for the image");
    // The conversion fills the image through this view. The view must already have the size and
    // type of the result, or OpenCV would allocate other memory and leave the image unfilled.
    cv::Mat samples = pixwerk::MatView(made);
    cv::cvtColor(grey, samples, cv::COLOR_GRAY2BGR);
    return skylarq::Share(std::move(made));
  }();
  return image;
}

// What both sides must agree on. The peer's area is a sum of whole pixels, at most 6224 x 4168 =
// 25,941,632, which a double holds exactly, so Compare can test for equality.
struct Counted {
  size_t objects = 0;
  double area = 0;
};

Counted Ours(bool full) {
  const SharedImage& image = DiscImage();
  pixwerk::Segmentation segmentation(image, {.outline = pixwerk::OutlineStyle::None});
  segmentation.Count({.method = pixwerk::CountMethod::Otsu}, {.perimeter = full, .intensity = full});
  Counted counted{segmentation.Objects().size()};
  for (const auto& object : segmentation.Objects()) counted.area += object.area;
  return counted;
}

Counted Peer() {
  const cv::Mat samples = pixwerk::MatView(*DiscImage());
  cv::Mat grey, mask, labels, stats, centroids;
  cv::cvtColor(samples, grey, cv::COLOR_BGR2GRAY);
  // With the Otsu flag the 0 is ignored and the threshold found is used instead.
  cv::threshold(grey, mask, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
  // Label 0 is the background and is included in the count, hence the count - 1 and the loop from
  // 1. Connectivity 8 joins discs that touch only at a corner.
  const int count = cv::connectedComponentsWithStats(mask, labels, stats, centroids, 8, CV_32S);
  Counted counted{static_cast<size_t>(count - 1)};
  for (int label = 1; label < count; ++label) counted.area += stats.at<int>(label, cv::CC_STAT_AREA);
  return counted;
}

Result Compare(bool full) {
  Counted ours;
  Counted peer;
  const double ourRate = kWidth * 1e-6 * kHeight / Seconds([&] { ours = Ours(full); });
  const double peerRate = kWidth * 1e-6 * kHeight / Seconds([&] { peer = Peer(); });
  // The counts kept are those of each side's last run. A rate for finding other objects would
  // compare nothing, so the case fails instead.
  if (ours.objects != peer.objects || ours.area != peer.area)
    throw std::runtime_error("other objects than the peer's: " + std::to_string(ours.objects) + " against " +
                             std::to_string(peer.objects));
  // The full count also measures perimeter and intensity, which the peer does not, so its goal is
  // 0 and it is only reported.
  return {ourRate,          peerRate,
          "Mpx/s",          "OpenCV cvtColor, Otsu threshold, connectedComponentsWithStats",
          full ? 0.0 : 1.0, std::to_string(ours.objects) + " objects" + (full ? ", with perimeter and intensity" : "")};
}

const Case kCases[] = {
    {"count/label", [] { return Compare(false); }},
    {"count/full", [] { return Compare(true); }},
};

}  // namespace
}  // namespace orvex::bench
