// The grey-value statistics of a large polygon on a deep image, against OpenCV drawing the polygon's mask and taking
// the mean, the deviation, the extremes and the count under it. Both run on one thread.

#include <cmath>
#include <numbers>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <random>
#include <sstream>
#include <stdexcept>

#include "bench/bench.h"
#include "viewer/measure/model/region_stats.h"

namespace orvex::bench {
namespace {

using skylarq::ImageDib;

constexpr int kWidth = 6240;
constexpr int kHeight = 4168;
constexpr int kVertices = 64;

// Built on the first call and kept. Compare asks for it before any timing, so the cost of filling
// it is not measured.
const ImageDib& DeepImage() {
  static const ImageDib image = [] {
    ImageDib made = ImageDib::Create(kWidth, kHeight, {16});
    if (made.IsNull()) throw std::runtime_error("no memory for the image");
    std::mt19937 random(30);
    std::normal_distribution<double> noise(0, 300);
    for (int y = 0; y < kHeight; ++y) {
      auto* row = made.Row<uint16_t>(y);
      for (int x = 0; x < kWidth; ++x) {
        // The waves span 10000 to 50000. The clamp matters because converting a double outside the
        // range of uint16_t is undefined.
        const double scene = 30000 + 20000 * std::sin(x / 500.0) * std::cos(y / 350.0);
        row[x] = static_cast<uint16_t>(std::clamp(scene + noise(random), 0.0, 65535.0));
      }
    }
    return made;
  }();
  return image;
}

/// A round outline of 64 vertices with a ripple, over half of the image.
std::vector<QPoint> Outline() {
  std::vector<QPoint> points;
  // An ellipse with half-axes of this fraction of the width and height covers pi * scale * scale =
  // 0.5 of the image. The scale is about 0.399, so the first vertex lies at x = 3120 + 2489 =
  // 5609, y = 2084.
  const double scale = std::sqrt(0.5 / std::numbers::pi);
  for (int i = 0; i < kVertices; ++i) {
    const double angle = 2 * std::numbers::pi * i / kVertices;
    // Five waves around the outline move it by up to 3 percent, and the widest point still stays
    // inside the image.
    const double ripple = 1 + 0.03 * std::sin(5 * angle);
    points.emplace_back(static_cast<int>(kWidth / 2.0 + kWidth * scale * ripple * std::cos(angle)),
                        static_cast<int>(kHeight / 2.0 + kHeight * scale * ripple * std::sin(angle)));
  }
  return points;
}

Result Compare() {
  const ImageDib& image = DeepImage();
  const std::vector<QPoint> outline = Outline();
  skylarq::Region region{.right = kWidth, .bottom = kHeight, .shape = skylarq::WindingPolygon{outline}};
  for (const QPoint& p : outline) {
    region.left = std::min(region.left, p.x());
    region.top = std::min(region.top, p.y());
  }
  std::optional<skylarq::RegionStats> ours;
  const double ourSeconds = Seconds([&] { ours = skylarq::ComputeRegionStats(image, region); });
  // An empty result must not pass for a fast one; the remark below also reads through this
  // optional.
  if (!ours) throw std::runtime_error("no statistics");

  // Wraps the image's own rows without a copy. The constructor wants a mutable pointer, hence the
  // cast, but the calls below just read the samples.
  const cv::Mat samples(kHeight, kWidth, CV_16UC1, const_cast<uint8_t*>(image.Row(0)), image.Stride());
  std::vector<cv::Point> polygon;
  polygon.reserve(outline.size());
  for (const QPoint& p : outline) polygon.emplace_back(p.x(), p.y());
  int peerCount = 0;
  cv::Scalar mean, deviation;
  const double peerSeconds = Seconds([&] {
    // Making and drawing the mask is part of the timed work, since OpenCV reaches a polygon's
    // pixels through a mask while our call takes the region itself.
    cv::Mat mask = cv::Mat::zeros(kHeight, kWidth, CV_8UC1);
    cv::fillPoly(mask, std::vector<std::vector<cv::Point>>{polygon}, cv::Scalar(255));
    cv::meanStdDev(samples, mean, deviation, mask);
    double minimum = 0, maximum = 0;
    cv::minMaxLoc(samples, &minimum, &maximum, nullptr, nullptr, mask);
    peerCount = cv::countNonZero(mask);
  });
  std::ostringstream remark;
  remark.precision(6);
  // Both counts and means are printed so that a reader can see whether the two sides measured the
  // same area.
  remark << "16-bit grey; ours " << ours->pixelCount << " px, mean " << ours->mean << "; OpenCV " << peerCount
         << " px, mean " << mean[0];
  // Multiplying by 1e-6 first keeps the product in floating point: 26.00832 megapixels.
  const double pixels = kWidth * 1e-6 * kHeight;
  return {pixels / ourSeconds, pixels / peerSeconds, "Mpx/s", "OpenCV fillPoly, meanStdDev and minMaxLoc", 1,
          remark.str()};
}

const Case kStats{"measure/stats", Compare};

}  // namespace
}  // namespace orvex::bench
