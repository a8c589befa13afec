/*
 * Builds a strip of 360 hues from a base colour and finds the place on the red strip nearest to a
 * given colour. The base is split into hue, saturation and lightness, the hue advances one degree
 * per entry, and each entry is turned back into red, green and blue. The nearest place comes from
 * comparing the colour with every entry.
 */
#include "viewer/compose/dyes/hue_strip.h"

#include <algorithm>
#include <limits>

namespace skylarq {
namespace {

struct Hsl {
  float hue = 0;
  float saturation = 0;
  float lightness = 0;
};

Hsl ToHsl(DyeColour colour) {
  const float red = static_cast<float>(DyeRed(colour));
  const float green = static_cast<float>(DyeGreen(colour));
  const float blue = static_cast<float>(DyeBlue(colour));
  const float most = std::max({red, green, blue});
  const float least = std::min({red, green, blue});
  Hsl hsl{.lightness = (most + least) / 510};
  // Greys leave with hue and saturation 0: chroma is 0 here, and for white 510 - most - least is
  // too, so the divisions below would fail.
  if (most == least) return hsl;
  const float chroma = most - least;
  hsl.saturation = hsl.lightness <= 0.5f ? chroma / (most + least) : chroma / (510 - most - least);
  // Where components share the largest value, blue goes before green and green before red.
  if (blue == most) {
    hsl.hue = 60 * (4 + (red - green) / chroma);
  } else if (green == most) {
    hsl.hue = 60 * (2 + (blue - red) / chroma);
  } else {
    // The 6 keeps the hue positive: 255, 128, 0 gives about 390, wrapped to 30 below, while pure
    // red stays at 360.
    hsl.hue = 60 * (6 + (green - blue) / chroma);
  }
  if (hsl.hue > 360) hsl.hue -= 360;
  return hsl;
}

// One component by its place on the hue circle: it rises up to 60, stays high to 180, falls to 240
// and is low after. With low 0 and high 1, hue 30 gives 127.5, cut to 127.
int Channel(float low, float high, float hue) {
  if (hue < 0) hue += 360;
  if (hue > 360) hue -= 360;
  float value = low;
  if (hue < 60) {
    value = low + (high - low) * hue / 60;
  } else if (hue < 180) {
    value = high;
  } else if (hue < 240) {
    value = low + (high - low) * (240 - hue) / 60;
  }
  return static_cast<int>(value * 255);
}

DyeColour FromHsl(const Hsl& hsl) {
  if (hsl.saturation == 0) {
    const auto grey = static_cast<int>(hsl.lightness * 255);
    return MakeDyeColour(grey, grey, grey);
  }
  const float high = hsl.lightness <= 0.5f ? hsl.lightness * (1 + hsl.saturation)
                                           : hsl.lightness + hsl.saturation - hsl.lightness * hsl.saturation;
  const float low = 2 * hsl.lightness - high;
  return MakeDyeColour(Channel(low, high, hsl.hue + 120), Channel(low, high, hsl.hue),
                       Channel(low, high, hsl.hue - 120));
}

}  // namespace

std::array<DyeColour, kHueSteps> HueStripColours(DyeColour base) {
  Hsl hsl = ToHsl(base);
  const float start = std::clamp(hsl.hue, 0.0f, 360.0f);
  hsl.saturation = std::clamp(hsl.saturation, 0.0f, 1.0f);
  hsl.lightness = std::clamp(hsl.lightness, 0.0f, 1.0f);
  std::array<DyeColour, kHueSteps> colours{};
  for (int i = 0; i < kHueSteps; ++i) {
    float hue = static_cast<float>(i) + start;
    // The sum stays below 720, so one subtraction is enough; a red base starts at 360, which
    // becomes 0.
    if (hue >= 360) hue -= 360;
    colours[static_cast<size_t>(i)] = FromHsl({hue, hsl.saturation, hsl.lightness});
  }
  return colours;
}

int NearestHuePosition(DyeColour colour) {
  static const std::array<DyeColour, kHueSteps> strip = HueStripColours();
  int best = 0;
  int bestDistance = std::numeric_limits<int>::max();
  for (int i = 0; i < kHueSteps; ++i) {
    const DyeColour entry = strip[static_cast<size_t>(i)];
    const int red = DyeRed(entry) - DyeRed(colour);
    const int green = DyeGreen(entry) - DyeGreen(colour);
    const int blue = DyeBlue(entry) - DyeBlue(colour);
    const int distance = red * red + green * green + blue * blue;
    if (distance < bestDistance) best = i, bestDistance = distance;
  }
  return best;
}

}  // namespace skylarq
