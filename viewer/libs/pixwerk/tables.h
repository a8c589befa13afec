#pragma once

#include <array>
#include <vector>

#include "viewer/libs/pixwerk/views.h"

/// Adjustments that map each sample through a table of the image's depth.
namespace skylarq::pixwerk {

/// One table for each colour, red, green and blue, indexed by the sample; a grey image uses the first.
using Tables = std::array<std::vector<uint16_t>, 3>;

/// Maps every sample of the area through the table of its colour. Samples above the depth count as its largest.
ImageDib ApplyTables(const ImageDib& image, const Tables& tables, const Area& area = {});

/// The same table for every colour, from `map(level)` for each level, rounded and clamped to the depth.
template <typename Map>
Tables TablesFor(int sampleBits, Map&& map) {
  Tables tables;
  const int limit = (1 << sampleBits) - 1;
  for (auto& table : tables) table.resize(static_cast<size_t>(limit) + 1);
  for (int colour = 0; colour < 3; ++colour)
    for (int level = 0; level <= limit; ++level) {
      const double value = map(colour, level, limit);
      tables[colour][level] = static_cast<uint16_t>(value > 0 ? std::min<double>(std::lround(value), limit) : 0);
    }
  return tables;
}

struct BrightnessContrast {
  int brightness = 0;  ///< -100 to 100: a shift by that percentage of the range
  int contrast = 0;    ///< -100 to 100: 0 keeps the slope, 100 doubles it, -100 flattens it about the middle
  double gamma = 1.0;  ///< 0.1 to 10: above 1 brightens the middle
};
Tables BrightnessContrastTables(int sampleBits, const BrightnessContrast& values);

/// For one colour, in sample values of the image's depth.
struct Levels {
  int inputLow = 0;
  int inputHigh = -1;  ///< below 0 for the largest value
  double gamma = 1.0;
  int outputLow = 0;
  int outputHigh = -1;  ///< below 0 for the largest value
};
/// Red, green, blue.
Tables LevelsTables(int sampleBits, const std::array<Levels, 3>& levels);

enum class CurveKind { Linear, Smooth, Fit };

inline constexpr int kMaxCurvePoints = 16;
inline constexpr int kMaxFitDegree = 5;

/// A point of a curve: input and output, each from 0 to 1.
struct CurvePoint {
  double x = 0;
  double y = 0;
};

struct Curve {
  std::vector<CurvePoint> points{{0, 0}, {1, 1}};  ///< up to `kMaxCurvePoints`, in any order
  CurveKind kind = CurveKind::Linear;
  int degree = 3;  ///< of the fitted polynomial, 1 to `kMaxFitDegree`
};

/// The curve's output for inputs from 0 to 1 in `count` even steps. Linear joins the points, Smooth goes through
/// them without overshoot (a monotone cubic), Fit is the least-squares polynomial of the degree, lowered to what the
/// points can fix. Outputs are clamped to 0..1; with no point the curve is the identity.
std::vector<double> SampleCurve(const Curve& curve, int count);
/// Red, green, blue.
Tables CurveTables(int sampleBits, const std::array<Curve, 3>& curves);

struct AutoClip {
  double darkPercent = 0.1;    ///< 0 to 10: of the pixels that become black
  double brightPercent = 0.1;  ///< 0 to 10: of the pixels that become white
  bool linked = true;          ///< one stretch for all colours, which keeps their balance
};
/// Stretches the levels of the area so that the clipped parts of its histogram reach black and white.
Tables AutoClipTables(const ImageDib& image, const AutoClip& clip, const Area& area = {});

/// Gains that make the mean of `sample` (part of the image) neutral grey, applied to the area.
Tables BalanceTables(const ImageDib& image, const QRect& sample);

Tables InvertTables(int sampleBits);

/// BT.601 luminance, rounded: one grey sample of the same depth. With an area, the image keeps its colours and only
/// the area turns grey.
ImageDib ToGrey(const ImageDib& image, const Area& area = {});

}  // namespace skylarq::pixwerk
