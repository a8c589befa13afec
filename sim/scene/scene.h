#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace orvex::sim {

/// Linear light with sRGB primaries; 1 is the brightest white.
struct Colour {
  float r = 0;
  float g = 0;
  float b = 0;
};

constexpr Colour Grey(float level) { return {level, level, level}; }
constexpr Colour operator+(Colour a, Colour b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
constexpr Colour operator*(Colour a, Colour b) { return {a.r * b.r, a.g * b.g, a.b * b.b}; }
constexpr Colour operator*(Colour a, float factor) { return a * Grey(factor); }
constexpr Colour Mix(Colour from, Colour to, float amount) { return from * (1 - amount) + to * amount; }

/// A place in the upright picture, in unbinned pixels from its top left corner, and the size of the sensor. The centre
/// of the first pixel is (0.5, 0.5). A drifting picture is also asked for places just outside.
struct Spot {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
};

/// What stands in front of a sensor. It is asked once for each pixel, from any thread.
using Scene = std::function<Colour(const Spot&)>;

/// A stained slide: cells of several sizes, a stage micrometer at the top left, a grey patch at the bottom right.
Scene SlideScene();

/// How far each place of a scene lies above the plane that is in focus at 0, in steps of the focus drive. It is asked
/// from any thread.
using Relief = std::function<float(const Spot&)>;

/// The slide's: it is tilted, one step from the middle to either side, and each cell stands above it, the larger the
/// higher.
Relief SlideRelief();

/// The relief of a scene of `SceneByName`: the slide's, or none, where every place lies at 0.
Relief ReliefByName(std::string_view name);

/// A star field with a faint nebula.
Scene StarScene();

/// Four even quadrants, cheap to draw and easy to check: red and green above, blue and grey below.
Scene ChartScene();
inline constexpr Colour kChartRed{0.6F, 0.1F, 0.1F};
inline constexpr Colour kChartGreen{0.1F, 0.6F, 0.1F};
inline constexpr Colour kChartBlue{0.1F, 0.1F, 0.6F};
inline constexpr Colour kChartGrey = Grey(0.5F);

Scene FlatScene(Colour colour);

/// A picture that covers the sensor, centred and undistorted. `srgb` holds three bytes a pixel, top row first, without
/// padding. Throws `std::invalid_argument` when its size does not fit.
Scene PictureScene(int width, int height, std::vector<uint8_t> srgb);

/// "slide", "stars", "chart", "flat" or "dark"; empty for any other name.
Scene SceneByName(std::string_view name);

}  // namespace orvex::sim
