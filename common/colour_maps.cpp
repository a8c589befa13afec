/*
 * Turns a map number or a pair of colours into a lookup table with a red, green and blue entry for
 * each sample value. A map is a run of control points, computed at compile time here or taken from
 * colour_map_points.h, and its number is its place in one table. Building a palette spreads the
 * points evenly over the sample range and blends between neighbours. The two-colour gradient needs
 * no points and blends in a single stretch.
 */
#include "common/colour_maps.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/colour_map_points.h"

namespace orvex {
namespace {

using color_maps::Point;
using color_maps::Points;

/// The largest sample of `bitDepth` bits that a `T` can hold.
template <typename T>
constexpr int SampleLimit(int bitDepth) {
  // Clamping keeps the shift in range and the limit within `T`: 12 bits give 4095 in a uint16_t
  // but 255 in a uint8_t, and 0 bits or fewer give 0.
  return (1 << std::clamp(bitDepth, 0, std::numeric_limits<T>::digits)) - 1;
}

/// Truncates to a sample; what is not a number gives 0.
template <typename T>
constexpr T TruncateSample(double value, int limit) {
  // Both bounds are tested before a cast, since converting a double that does not fit `T` is
  // undefined.
  if (value > limit) return static_cast<T>(limit);
  return value > 0 ? static_cast<T>(value) : T{0};
}

/// Samples `rule(t)`, a colour, at evenly spaced t from 0 to 1.
template <size_t kCount, typename Rule>
constexpr std::array<Point, kCount> FromRule(Rule rule) {
  std::array<Point, kCount> points{};
  for (size_t k = 0; k < kCount; ++k) {
    // The divisor puts t at exactly 0 and 1 at the ends, so `kCount` must be at least 2; 11 points
    // lie 0.1 apart.
    const std::array<double, 3> color = rule(static_cast<double>(k) / (kCount - 1));
    std::ranges::transform(color, points[k].begin(), [](double value) { return static_cast<float>(value); });
  }
  return points;
}

constexpr auto kSpring = FromRule<64>([](double t) { return std::array{1.0, t, 1 - t}; });
constexpr auto kSummer = FromRule<64>([](double t) { return std::array{t, 0.5 + t / 2, 0.4}; });
constexpr auto kAutumn = FromRule<64>([](double t) { return std::array{1.0, t, 0.0}; });
constexpr auto kWinter = FromRule<11>([](double t) { return std::array{0.0, t, 1 - t / 2}; });
constexpr auto kCool = FromRule<64>([](double t) { return std::array{t, 1 - t, 1.0}; });
// Blue stays at 0 up to t = 1/3 and red up to 2/3. Those are points 21 and 42 of 0 to 63, so both
// bends fall on control points.
constexpr auto kDeepGreen = FromRule<64>([](double t) {
  return std::array{std::max(3 * t - 2, 0.0), t, std::max((3 * t - 1) / 2, 0.0)};
});
constexpr auto kRed = FromRule<2>([](double t) { return std::array{t, 0.0, 0.0}; });
constexpr auto kGreen = FromRule<2>([](double t) { return std::array{0.0, t, 0.0}; });
constexpr auto kBlue = FromRule<2>([](double t) { return std::array{0.0, 0.0, t}; });

/// Between its two ends, "Spot" shows each of these colours for two values.
constexpr uint8_t kSpotBands[][3] = {
    {64, 64, 64},  {40, 0, 60},   {50, 0, 70},   {60, 0, 80},   {70, 0, 85},   {80, 0, 90},   {95, 0, 100},
    {105, 0, 110}, {115, 0, 115}, {125, 0, 115}, {140, 0, 115}, {155, 0, 115}, {170, 0, 115}, {185, 0, 115},
    {200, 0, 125}, {210, 0, 135}, {220, 0, 150}, {220, 0, 180}, {205, 0, 200}, {205, 0, 230}, {190, 0, 255},
    {170, 0, 255}, {150, 0, 255}, {130, 0, 255}, {110, 0, 255}, {80, 0, 255},  {0, 0, 225},   {0, 0, 245},
    {0, 0, 235},   {0, 0, 225},   {0, 0, 215},   {0, 0, 205},   {0, 35, 205},  {0, 50, 205},  {0, 65, 205},
    {0, 80, 205},  {0, 95, 205},  {0, 105, 210}, {0, 115, 220}, {0, 125, 225}, {0, 125, 235}, {0, 135, 240},
    {0, 145, 250}, {0, 155, 255}, {0, 170, 255}, {0, 185, 255}, {0, 195, 255}, {0, 210, 255}, {0, 230, 255},
    {0, 245, 255}, {0, 255, 255}, {0, 255, 220}, {0, 255, 180}, {0, 255, 140}, {0, 255, 80},  {0, 255, 0},
    {0, 240, 0},   {0, 235, 0},   {0, 230, 0},   {0, 225, 0},   {0, 220, 0},   {0, 215, 0},   {0, 210, 0},
    {0, 205, 0},   {0, 200, 0},   {0, 195, 0},   {0, 190, 0},   {30, 195, 0},  {30, 200, 0},  {40, 205, 0},
    {50, 210, 0},  {70, 215, 0},  {90, 220, 0},  {118, 225, 0}, {137, 230, 0}, {156, 234, 0}, {174, 238, 0},
    {191, 241, 0}, {207, 245, 0}, {211, 248, 0}, {233, 250, 0}, {242, 250, 0}, {249, 254, 0}, {254, 255, 0},
    {255, 255, 0}, {255, 254, 0}, {255, 252, 0}, {255, 249, 0}, {255, 244, 0}, {255, 238, 0}, {255, 231, 0},
    {255, 223, 0}, {255, 215, 0}, {255, 206, 0}, {255, 196, 0}, {255, 187, 0}, {255, 177, 0}, {255, 168, 0},
    {255, 160, 0}, {255, 152, 0}, {255, 145, 0}, {255, 139, 0}, {255, 134, 0}, {255, 131, 0}, {255, 129, 0},
    {255, 128, 0}, {255, 127, 0}, {255, 125, 0}, {255, 122, 0}, {255, 117, 0}, {255, 111, 0}, {255, 104, 0},
    {255, 96, 0},  {255, 87, 0},  {255, 78, 0},  {255, 69, 0},  {255, 59, 0},  {255, 50, 0},  {255, 41, 0},
    {255, 32, 0},  {255, 24, 0},  {255, 17, 0},  {255, 11, 0},  {255, 6, 0},   {255, 3, 0},   {255, 1, 0},
    {255, 0, 0},
};

// The 127 bands, each doubled, and the two ends make 256 points. At 8 bits these lie one value
// apart, so values 1 and 2 both take band 0; at greater depths the values between two bands are
// blended.
constexpr auto kSpot = [] {
  const auto point = [](int red, int green, int blue) { return Point{red / 255.0F, green / 255.0F, blue / 255.0F}; };
  std::array<Point, 2 * std::size(kSpotBands) + 2> points{point(63, 67, 77)};
  for (size_t band = 0; band < std::size(kSpotBands); ++band) {
    const auto& [red, green, blue] = kSpotBands[band];
    points[2 * band + 1] = points[2 * band + 2] = point(red, green, blue);
  }
  points.back() = point(255, 255, 255);
  return points;
}();

struct ColorMap {
  std::string_view name;
  Points points;
};

std::optional<ColorMap> FindColorMap(int number) {
  using namespace color_maps;
  // Moving an entry changes the number that callers know it by: Spot is 1 and Blue is 26.
  const std::array<ColorMap, kColorMapCount> maps{{
      {"Spot", kSpot},
      {"Spring", kSpring},
      {"Summer", kSummer},
      {"Autumn", kAutumn},
      {"Winter", kWinter},
      {"Bone", kBone},
      {"Jet", kJet},
      {"Rainbow", kRainbow},
      {"Deepgreen", kDeepGreen},
      {"Ocean", kOcean},
      {"Cool", kCool},
      {"Hsv", kHsv},
      {"Pink", kPink},
      {"Hot", kHot},
      {"Parula", kParula},
      {"Magma", kMagma},
      {"Inferno", kInferno},
      {"Plasma", kPlasma},
      {"Viridis", kViridis},
      {"Cividis", kCividis},
      {"Twilight", kTwilight},
      {"Twshifted", kTwilightShifted},
      {"Turbo", kTurbo},
      {"Red", kRed},
      {"Green", kGreen},
      {"Blue", kBlue},
  }};
  if (number < 1 || number > kColorMapCount) return std::nullopt;
  return maps[static_cast<size_t>(number - 1)];
}

}  // namespace

std::string_view ColorMapName(int number) { return FindColorMap(number).value_or(ColorMap{}).name; }

std::vector<std::string> GetColormapNames() {
  std::vector<std::string> names;
  for (int number = 1; number <= kColorMapCount; ++number) names.emplace_back(ColorMapName(number));
  return names;
}

template <typename T>
std::optional<Palette<T>> BuildColorMapLut(int number, int bitDepth) {
  const auto map = FindColorMap(number);
  if (!map) return std::nullopt;
  const Points points = map->points;
  const int limit = SampleLimit<T>(bitDepth);
  const auto scale = static_cast<float>(limit);
  // The distance between neighbouring points in sample values, which need not be whole: 11 points
  // at 8 bits lie 25.5 apart.
  const float step = scale / static_cast<float>(points.size() - 1);
  const auto start = [=](size_t segment) { return static_cast<float>(segment) * step; };

  Palette<T> palette;
  // Values only rise, so the segment carries on from the previous value. It stops at the last
  // point but one, which keeps `segment + 1` valid even for the top value.
  size_t segment = 0;
  for (int value = 0; value <= limit; ++value) {
    const auto position = static_cast<float>(value);
    while (segment + 2 < points.size() && start(segment + 1) <= position) ++segment;
    // Value 61 of Winter at 8 bits lies in segment 2, which starts at 51: blue goes from 0.9
    // towards 0.85 by 10 / 25.5, giving about 0.88 and a sample of 224.
    for (size_t color = 0; color < palette.size(); ++color) {
      const float from = points[segment][color];
      const float level = (points[segment + 1][color] - from) * (position - start(segment)) / step + from;
      // With a limit of 0, `step` is 0 too and the blend is 0 / 0; the truncation turns that into
      // a single entry of 0.
      palette[color].push_back(TruncateSample<T>(level * scale, limit));
    }
  }
  return palette;
}

template <typename T>
Palette<T> MakePseudoGradient(uint32_t startColor, uint32_t endColor, int bitDepth) {
  const int limit = SampleLimit<T>(bitDepth);
  Palette<T> palette;
  for (size_t color = 0; color < palette.size(); ++color) {
    const double start = (startColor >> (8 * color) & 0xFF) / 255.0;
    const double end = (endColor >> (8 * color) & 0xFF) / 255.0;
    for (int value = 0; value <= limit; ++value) {
      const double t = static_cast<double>(value) / limit;
      // Rounds to the nearest, where the built-in maps truncate: a red that ends at 128 of 255
      // comes to 2055.53 in 12 bits and is stored as 2056.
      palette[color].push_back(static_cast<T>(std::lround((t * end + (1 - t) * start) * limit)));
    }
  }
  return palette;
}

// The header only declares these templates, so a further sample type needs its own line here to
// link.
template std::optional<Palette<uint8_t>> BuildColorMapLut(int, int);
template std::optional<Palette<uint16_t>> BuildColorMapLut(int, int);
template Palette<uint8_t> MakePseudoGradient(uint32_t, uint32_t, int);
template Palette<uint16_t> MakePseudoGradient(uint32_t, uint32_t, int);

}  // namespace orvex
