// The colour composite of three 12-megapixel channels as a live composite recomposes it on every frame: the frame
// itself, one channel with levels and one moved by an offset. The peer does the same with the same tables: a look-up
// per channel into a scratch image, then a saturating add into the canvas.

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "bench/bench.h"
#include "viewer/compose/composite/composite.h"

namespace orvex::bench {
namespace {

using skylarq::CompositeLayer;
using skylarq::ImageDib;

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
constexpr double kFrameRate = 25;

ImageDib Noise(uint64_t seed) {
  ImageDib image = ImageDib::Create(kWidth, kHeight, skylarq::ImageFormat{24});
  cv::Mat view(kHeight, kWidth, CV_8UC3, image.Bytes().data(), image.Stride());
  cv::RNG random(seed);
  random.fill(view, cv::RNG::UNIFORM, 0, 256);
  return image;
}

struct Scene {
  std::vector<CompositeLayer> layers;
  ImageDib canvas = skylarq::CreateCompositeCanvas(kWidth, kHeight, 8);
};

const Scene& TheScene() {
  static const Scene scene{.layers = {
                               {.image = skylarq::Share(Noise(1)), .colour = 0x0000FF},
                               {.image = skylarq::Share(Noise(2)), .colour = 0x00FF00, .levels = {60, 70, 40}},
                               {.image = skylarq::Share(Noise(3)), .colour = 0xFF0000, .offset = {17, -9}},
                           }};
  return scene;
}

cv::Mat View(const ImageDib& image) {
  return {image.Height(), image.Width(), CV_8UC3, const_cast<uint8_t*>(image.Bytes().data()), image.Stride()};
}

/// The same table as the composite folds: levels, then tint, per blue, green and red.
cv::Mat FoldedTable(const CompositeLayer& layer) {
  const std::vector<uint16_t> levels = skylarq::LevelTable(layer.levels, 8);
  const int components[] = {skylarq::DyeBlue(layer.colour), skylarq::DyeGreen(layer.colour),
                            skylarq::DyeRed(layer.colour)};
  cv::Mat table(1, 256, CV_8UC3);
  for (int v = 0; v < 256; ++v) {
    for (int c = 0; c < 3; ++c) table.at<cv::Vec3b>(v)[c] = static_cast<uint8_t>(components[c] * levels[v] / 255);
  }
  return table;
}

double OurSeconds() {
  static const double seconds = [] {
    Scene& scene = const_cast<Scene&>(TheScene());
    return Seconds([&] { skylarq::Compose(scene.canvas, scene.layers, {}); });
  }();
  return seconds;
}

double PeerSeconds() {
  const Scene& scene = TheScene();
  std::vector<cv::Mat> tables;
  tables.reserve(scene.layers.size());
  for (const CompositeLayer& layer : scene.layers) tables.push_back(FoldedTable(layer));
  cv::Mat canvas(kHeight, kWidth, CV_8UC3);
  cv::Mat scratch(kHeight, kWidth, CV_8UC3);
  return Seconds([&] {
    canvas.setTo(cv::Scalar::all(0));
    for (size_t i = 0; i < scene.layers.size(); ++i) {
      const CompositeLayer& layer = scene.layers[i];
      const int dx = layer.offset.x();
      const int dy = layer.offset.y();
      const cv::Rect target(std::max(0, dx), std::max(0, -dy), kWidth - std::abs(dx), kHeight - std::abs(dy));
      const cv::Rect source = target + cv::Point(-dx, dy);
      cv::Mat region = scratch(target);
      cv::LUT(View(*layer.image)(source), tables[i], region);
      cv::Mat into = canvas(target);
      cv::add(into, region, into);
    }
  });
}

const Case kComposite("compose/composite", [] {
  return Result{.ours = 1 / OurSeconds(),
                .peer = 1 / PeerSeconds(),
                .unit = "composites/s",
                .peerName = "OpenCV LUT and add with the same tables and regions",
                .goal = 1};
});

const Case kFrameTime("compose/composite/live", [] {
  return Result{.ours = 1 / OurSeconds(),
                .peer = kFrameRate,
                .unit = "composites/s",
                .peerName = "one frame time at 25 fps",
                .goal = 1};
});

}  // namespace
}  // namespace orvex::bench
