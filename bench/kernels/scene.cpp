/*
 * Paints a synthetic picture once for each sample type, and hands out converted copies or the
 * Bayer mosaic drawn from it. SceneRate turns the time of one pass over that picture into
 * megapixels a second.
 */
#include "bench/kernels/scene.h"

#include <opencv2/imgproc.hpp>

#include "bench/bench.h"
#include "common/scope_exit.h"
#include "sdk/kernels/colour_sites.h"

namespace orvex::bench {
namespace {

/// Overlapping discs of every size ("dead leaves"), softened as by a lens, with a little sensor noise. As in nature,
/// neighbours differ more in brightness than in colour.
cv::Mat PaintScene() {
  constexpr int kDiscs = 600'000;
  constexpr double kSmallestRadius = 4;
  constexpr double kLargestRadius = 400;
  cv::RNG random(1);
  cv::Mat scene(kSceneHeight, kSceneWidth, CV_16UC3, cv::Scalar::all(0x8000));
  for (int disc = 0; disc < kDiscs; ++disc) {
    // Large discs are rare: the share above radius r is (4 / r) squared. A draw of 0.25 gives 8,
    // and draws below 0.0001 stop at 400. The lower bound keeps the root from being zero.
    const double radius = std::min(kSmallestRadius / std::sqrt(random.uniform(1e-9, 1.0)), kLargestRadius);
    const double brightness = random.uniform(0x1000, 0xD000);
    // The brightest possible sample is 53247 * 1.2, about 63896, so no colour overflows 16 bits.
    const cv::Scalar color{brightness * random.uniform(0.8, 1.2), brightness, brightness * random.uniform(0.8, 1.2)};
    const cv::Point centre{random.uniform(0, kSceneWidth), random.uniform(0, kSceneHeight)};
    cv::circle(scene, centre, static_cast<int>(radius), color, cv::FILLED);
  }
  cv::GaussianBlur(scene, scene, {5, 5}, 0.6);
  cv::Mat noise(scene.size(), CV_16SC3);
  random.fill(noise, cv::RNG::NORMAL, cv::Scalar::all(0), cv::Scalar::all(0x100));
  // The noise is signed so that it can darken too. The sum saturates, and the depth must be named
  // because the inputs differ in type.
  cv::add(scene, noise, scene, cv::noArray(), scene.depth());
  return scene;
}

}  // namespace

template <Sample T>
cv::Mat Scene() {
  static const cv::Mat deep = PaintScene();
  cv::Mat scene;
  // For 8 bits the factor is 1/257, which takes 65535 to 255. The caller gets its own matrix and
  // may overwrite it.
  deep.convertTo(scene, cv::DataType<T>::depth, std::numeric_limits<T>::max() / 65535.0);
  return scene;
}

template <Sample T>
cv::Mat SceneMosaic() {
  const ColourSites sites(BayerOrder::Rggb, ChannelOrder::Bgr);
  const cv::Mat scene = Scene<T>();
  cv::Mat mosaic(scene.size(), cv::DataType<T>::type);
  for (int y = 0; y < scene.rows; ++y) {
    for (int x = 0; x < scene.cols; ++x) mosaic.at<T>(y, x) = scene.ptr<T>(y, x)[sites.At(x, y)];
  }
  return mosaic;
}

double SceneRate(const std::function<void()>& work) {
  // The guard reads the thread count before the next line changes it, and restores it even if work
  // throws.
  const ScopeExit restoreThreads([threads = cv::getNumThreads()] { cv::setNumThreads(threads); });
  cv::setNumThreads(1);
  return kSceneWidth * kSceneHeight / 1e6 / Seconds(work);
}

template cv::Mat Scene<uint8_t>();
template cv::Mat Scene<uint16_t>();
template cv::Mat SceneMosaic<uint8_t>();
template cv::Mat SceneMosaic<uint16_t>();

}  // namespace orvex::bench
