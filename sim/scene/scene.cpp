/*
 * Makes the simple scenes (a plain colour, four quadrants, a given picture) and looks up scenes
 * and reliefs by name. A scene is a function that answers for one spot at a time from the place
 * and sensor size that the spot carries, so nothing is tied to one resolution. A picture and its
 * sRGB table are set up once and only read afterwards, whichever thread asks.
 */
#include "sim/scene/scene.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

namespace orvex::sim {
namespace {

/// A picture of sRGB bytes, sampled in linear light.
class Picture {
 public:
  Picture(int width, int height, std::vector<uint8_t> srgb) : width_(width), height_(height), srgb_(std::move(srgb)) {
    for (size_t code = 0; code < linear_.size(); ++code) {
      const float level = static_cast<float>(code) / 255;
      linear_[code] = level <= 0.04045F ? level / 12.92F : std::pow((level + 0.055F) / 1.055F, 2.4F);
    }
  }

  Colour At(const Spot& spot) const {
    const auto width = static_cast<float>(width_);
    const auto height = static_cast<float>(height_);
    // The smaller ratio fills the sensor and crops the rest: a 400 by 300 picture on a 200 by 100
    // sensor gives min(2, 3) = 2, so 50 rows are lost above and 50 below.
    const float scale = std::min(width / spot.width, height / spot.height);
    // Half a pixel comes off because pixel centres lie at 0.5; the clamp repeats the border for
    // spots outside.
    const float x = std::clamp((spot.x - spot.width / 2) * scale + width / 2 - 0.5F, 0.0F, width - 1);
    const float y = std::clamp((spot.y - spot.height / 2) * scale + height / 2 - 0.5F, 0.0F, height - 1);
    const auto column = static_cast<int>(x);
    const auto row = static_cast<int>(y);
    const float across = x - static_cast<float>(column);
    return Mix(Mix(Pixel(column, row), Pixel(column + 1, row), across),
               Mix(Pixel(column, row + 1), Pixel(column + 1, row + 1), across), y - static_cast<float>(row));
  }

 private:
  Colour Pixel(int column, int row) const {
    // Beyond the last column or row, `At` gets the border pixel again.
    const size_t index = static_cast<size_t>(std::min(row, height_ - 1)) * width_ + std::min(column, width_ - 1);
    const uint8_t* pixel = &srgb_[index * 3];
    return {linear_[pixel[0]], linear_[pixel[1]], linear_[pixel[2]]};
  }

  int width_;
  int height_;
  std::vector<uint8_t> srgb_;
  std::array<float, 256> linear_{};
};

}  // namespace

Scene ChartScene() {
  return [](const Spot& spot) {
    const bool left = spot.x < spot.width / 2;
    if (spot.y < spot.height / 2) return left ? kChartRed : kChartGreen;
    return left ? kChartBlue : kChartGrey;
  };
}

Scene FlatScene(Colour colour) {
  return [colour](const Spot&) { return colour; };
}

Scene PictureScene(int width, int height, std::vector<uint8_t> srgb) {
  // The signs are tested first, since a negative size would turn into a huge unsigned factor.
  if (width <= 0 || height <= 0 || srgb.size() != uint64_t{3} * width * height) {
    throw std::invalid_argument("the picture's size does not match its pixels");
  }
  const auto picture = std::make_shared<const Picture>(width, height, std::move(srgb));
  return [picture](const Spot& spot) { return picture->At(spot); };
}

Relief ReliefByName(std::string_view name) {
  if (name == "slide") return SlideRelief();
  return {};
}

Scene SceneByName(std::string_view name) {
  if (name == "slide") return SlideScene();
  if (name == "stars") return StarScene();
  if (name == "chart") return ChartScene();
  if (name == "flat") return FlatScene(kChartGrey);
  if (name == "dark") return FlatScene({});
  // An empty function throws when it is called, so callers must test for it.
  return {};
}

}  // namespace orvex::sim
