// The viewer's filters on a large deep image, from the document's image to a new one, against OpenCV into a fresh
// matrix. Both run on the same threads.

#include <opencv2/imgproc.hpp>
#include <random>
#include <stdexcept>

#include "bench/bench.h"
#include "viewer/libs/pixwerk/filters.h"

namespace orvex::bench {
namespace {

using skylarq::ImageDib;

constexpr int kWidth = 6224;
constexpr int kHeight = 4168;
constexpr int kSignificantBits = 12;

/// A deep grey image whose samples use 12 of their 16 bits: a smooth scene with noise, as a microscope gives.
const ImageDib& DeepImage() {
  static const ImageDib image = [] {
    ImageDib made = ImageDib::Create(kWidth, kHeight, {kSignificantBits});
    if (made.IsNull()) throw std::runtime_error("no memory for the image");
    std::mt19937 random(11);
    std::normal_distribution<double> noise(0, 60);
    for (int y = 0; y < kHeight; ++y) {
      auto* row = made.Row<uint16_t>(y);
      for (int x = 0; x < kWidth; ++x) {
        const double scene = 2000 + 1500 * std::sin(x / 300.0) * std::cos(y / 200.0);
        row[x] = static_cast<uint16_t>(std::clamp(scene + noise(random), 0.0, 4095.0));
      }
    }
    return made;
  }();
  return image;
}

double Rate(const std::function<void()>& work) { return kWidth * 1e-6 * kHeight / Seconds(work); }

Result Compare(const std::function<ImageDib(const ImageDib&)>& ours,
               const std::function<void(const cv::Mat&, cv::Mat&)>& peer, const char* peerName) {
  const ImageDib& image = DeepImage();
  const cv::Mat samples = skylarq::pixwerk::MatView(image);
  const double ourRate = Rate([&] {
    if (ours(image).IsNull()) throw std::runtime_error("the filter refused the image");
  });
  const double peerRate = Rate([&] {
    cv::Mat result;
    peer(samples, result);
  });
  return {ourRate, peerRate, "Mpx/s", peerName, 1, "16-bit grey, 12 significant bits"};
}

const Case kCases[] = {
    {"process/median5/16",
     [] {
       return Compare([](const ImageDib& image) { return skylarq::pixwerk::Median(image, 5); },
                      [](const cv::Mat& image, cv::Mat& result) { cv::medianBlur(image, result, 5); },
                      "OpenCV medianBlur into a fresh matrix");
     }},
    {"process/gauss5/16",
     [] {
       return Compare([](const ImageDib& image) { return skylarq::pixwerk::Smooth(image, 5, 1); },
                      [](const cv::Mat& image, cv::Mat& result) {
                        cv::GaussianBlur(image, result, {5, 5}, 1, 1);
                      },
                      "OpenCV GaussianBlur into a fresh matrix");
     }},
};

}  // namespace
}  // namespace orvex::bench
