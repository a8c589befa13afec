#include "sdk/pipeline/color_temperature.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvex {
namespace {

/// The bisection for a temperature ends at this width, in kelvin.
constexpr double kTemperatureResolution = 10;

struct Rgb {
  double red;
  double green;
  double blue;
};

/// The CIE daylight locus, continued below 4000 K by a fit of its own.
double ChromaticityX(double t) {
  if (t <= 4000) return 2.7475e8 / (t * t * t) - 985980 / (t * t) + 1174.44 / t + 0.145986;
  if (t <= 7000) return -4.607e9 / (t * t * t) + 2967800 / (t * t) + 99.11 / t + 0.244063;
  return -2.0064e9 / (t * t * t) + 1901800 / (t * t) + 247.48 / t + 0.23704;
}

/// The colour of the light in linear sRGB, scaled so that its strongest component is 1.
Rgb TempToRgb(double kelvin) {
  const double x = ChromaticityX(kelvin);
  const double y = 2.87 * x - 3 * x * x - 0.275;
  const double bigX = x / y;
  const double bigZ = (1 - x - y) / y;
  const Rgb rgb{3.24071 * bigX - 1.53726 - 0.498571 * bigZ, -0.969258 * bigX + 1.87599 + 0.0415557 * bigZ,
                0.0556352 * bigX - 0.203996 + 1.05707 * bigZ};
  const double strongest = std::max({rgb.red, rgb.green, rgb.blue, 0.0});
  return {rgb.red / strongest, rgb.green / strongest, rgb.blue / strongest};
}

/// Gains of zero, or wildly unequal ones, give values that no integer holds.
int Truncate(double value) {
  constexpr double kLimit = std::numeric_limits<int>::max();
  return std::isnan(value) ? 0 : static_cast<int>(std::clamp(value, -kLimit, kLimit));
}

}  // namespace

TempTint TempTint::Clamped() const {
  return {std::clamp(temperature, kMinTemperature, kMaxTemperature), std::clamp(tint, kMinTint, kMaxTint)};
}

WbGains TempTintToGain(TempTint light) {
  if (light == TempTint{}) return kUnityGains;
  light = light.Clamped();
  const Rgb rgb = TempToRgb(light.temperature);
  return {Truncate(kUnityGain / rgb.red), Truncate(kUnityGain / (rgb.green / (light.tint * 0.001))),
          Truncate(kUnityGain / rgb.blue)};
}

TempTint GainToTempTint(const WbGains& gains) {
  if (gains[0] == gains[1] && gains[1] == gains[2]) return {};
  constexpr double kUnity = kUnityGain;
  Rgb white{kUnity / gains[0], kUnity / gains[1], kUnity / gains[2]};
  const double weakest = std::min({white.red, white.green, white.blue});
  white = {white.red / weakest, white.green / weakest, white.blue / weakest};

  double low = kMinTemperature;
  double high = kMaxTemperature;
  Rgb light{};
  while (high - low > kTemperatureResolution) {
    const double middle = (low + high) / 2;
    light = TempToRgb(middle);
    const bool tooBlue = light.red * white.blue < light.blue * white.red;
    (tooBlue ? high : low) = middle;
  }
  const double tint = (light.green * white.red) / (light.red * white.green);
  return {Truncate((low + high) / 2), Truncate(tint * kNeutralTint)};
}

}  // namespace orvex
