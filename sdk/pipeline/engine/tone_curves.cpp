/*
 * Computes the tone tables, which hold an output for each sample value of a bit depth. `CalcLut`
 * chains contrast, brightness and gamma, each step handing a whole number within the sample range
 * to the next. `SelectCurve` chooses between a caller's curve, the built-in one, which is
 * interpolated above 8 bits, and the filmic one, which is computed from a formula. Nothing is
 * cached here, so each call does the full work.
 */
#include "sdk/pipeline/engine/tone_curves.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "sdk/base/log.h"
#include "sdk/pipeline/engine/color_tables.h"

namespace orvex {
namespace {

/// Contrast and brightness run from minus this to this.
constexpr int kFullScale = 255;

// clang-format off
constexpr std::array<uint8_t, 256> kBuiltinCurve8{
      0,   0,   1,   1,   3,   4,   6,   8,  10,  12,  14,  16,  19,  21,  23,  25,
     27,  29,  31,  33,  35,  38,  40,  42,  44,  46,  48,  50,  52,  54,  56,  58,
     60,  62,  63,  65,  67,  69,  71,  73,  75,  76,  78,  80,  82,  84,  85,  87,
     89,  91,  92,  94,  96,  97,  99, 101, 102, 104, 106, 107, 109, 110, 112, 114,
    115, 117, 118, 120, 121, 123, 124, 126, 127, 129, 130, 131, 133, 134, 136, 137,
    138, 140, 141, 143, 144, 145, 147, 148, 149, 150, 152, 153, 154, 156, 157, 158,
    159, 161, 162, 163, 164, 165, 166, 168, 169, 170, 171, 172, 173, 174, 176, 177,
    178, 179, 180, 181, 182, 183, 184, 185, 186, 187, 188, 189, 190, 191, 192, 193,
    194, 195, 196, 197, 198, 199, 200, 200, 201, 202, 203, 204, 205, 206, 206, 207,
    208, 209, 210, 211, 211, 212, 213, 214, 214, 215, 216, 217, 217, 218, 219, 220,
    220, 221, 222, 222, 223, 224, 224, 225, 226, 226, 227, 227, 228, 229, 229, 230,
    230, 231, 232, 232, 233, 233, 234, 234, 235, 235, 236, 236, 237, 237, 238, 238,
    239, 239, 240, 240, 241, 241, 241, 242, 242, 243, 243, 243, 244, 244, 245, 245,
    245, 246, 246, 246, 247, 247, 247, 248, 248, 248, 249, 249, 249, 249, 250, 250,
    250, 250, 251, 251, 251, 251, 252, 252, 252, 252, 252, 253, 253, 253, 253, 253,
    253, 254, 254, 254, 254, 254, 254, 254, 254, 255, 255, 255, 255, 255, 255, 255,
};
// clang-format on

/// One 8-bit step in 16 bits.
constexpr int kWideStep = 257;

/// The slope at a point of the built-in curve that keeps a cubic through the points monotone (Fritsch and Carlson).
double BuiltinSlope(size_t point) {
  const auto secant = [](size_t from) -> double { return kBuiltinCurve8[from + 1] - kBuiltinCurve8[from]; };
  if (point == 0) return secant(0);
  if (point == kBuiltinCurve8.size() - 1) return secant(point - 1);
  const double before = secant(point - 1);
  const double after = secant(point);
  // This is the harmonic mean of the two neighbouring slopes. At point 4 they are 2 and 1, which
  // gives 4/3. A flat side or a change of direction gives 0, which also avoids dividing by zero
  // when both are flat.
  return before * after <= 0 ? 0 : 2 * before * after / (before + after);
}

/// The built-in curve in 16 bits: a Hermite cubic between each pair of its points.
int BuiltinCurve16(int value) {
  // The last interval begins at point 254, so that `point + 1` exists. Value 65535 would give 255;
  // capped to 254 it has t = 1, and the result is 255 * 257 = 65535.
  const auto point = std::min(static_cast<size_t>(value / kWideStep), kBuiltinCurve8.size() - 2);
  const double t = (value - static_cast<int>(point) * kWideStep) / double{kWideStep};
  const double u = 1 - t;
  const double fromPoints =
      (1 + 2 * t) * u * u * kBuiltinCurve8[point] + t * t * (3 - 2 * t) * kBuiltinCurve8[point + 1];
  // The slopes are per interval, and t runs from 0 to 1 over one interval, so they need no
  // scaling. Both terms vanish at the ends, where the curve meets its points exactly.
  const double fromSlopes = t * u * u * BuiltinSlope(point) - t * t * u * BuiltinSlope(point + 1);
  return static_cast<int>(std::lround((fromPoints + fromSlopes) * kWideStep));
}

/// The logarithm of the usual rational fit to the ACES tone-mapping curve.
double LogFilmic(double x) {
  // The argument must be above 0, since the logarithm of 0 is minus infinity. `ComputeCurve` never
  // goes below its black point.
  return std::log10(std::clamp(x * (2.51 * x + 0.03) / (x * (2.43 * x + 0.59) + 0.14), 0.0, 1.0));
}

double EncodeSrgb(double linear) {
  // Takes in values a rounding error below 1, so that white encodes as exactly 1 and not as
  // whatever `pow` leaves.
  if (linear + std::numeric_limits<double>::epsilon() >= 1) return 1;
  return linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 0.4166666666666667) - 0.055;
}

// The cast drops the fraction, so 127.9 becomes 127. Each tone step that ends here loses its
// fraction before the next one starts.
int ClampToSample(double value, int max) { return static_cast<int>(std::clamp<double>(value, 0, max)); }

int ApplyContrast(int value, int contrast, int max) {
  // Scales the distance from mid-scale, which is 128 at 8 bits. Contrast 255 doubles it: 100
  // becomes 72, and 200 would become 272 and is held at 255. Contrast -255 brings every value to
  // 128.
  return ClampToSample(value + (value - (max + 1) / 2.0) * contrast / kFullScale, max);
}

int ApplyBrightness(int value, int brightness, int max) {
  // Darkening is linear in whole numbers: 200 at brightness -128 loses 100, and at -255 nothing is
  // left.
  if (brightness <= 0) return value + value * brightness / kFullScale;
  // The gain below would divide by zero here. Its limit is used instead: black stays black and
  // everything else turns white.
  if (brightness >= kFullScale) return value == 0 ? 0 : max;
  // The gain is 255 / (255 - brightness). At 128 it is about 2.008, so 100 becomes 200.
  return ClampToSample(value * (double{kFullScale} / (kFullScale - brightness) - 1) + value, max);
}

int ApplyGamma(int value, int gamma, int max) {
  // Returned untouched, because a trip through `pow` could fall just short of the value and be cut
  // to the one below.
  if (gamma == kNeutralGamma) return value;
  // A gamma above neutral darkens the mid-tones. At twice neutral the exponent is 2, and 128 of
  // 255 becomes 64; 0 and `max` stay where they are.
  return ClampToSample(std::pow(static_cast<double>(value) / max, gamma / double{kNeutralGamma}) * max, max);
}

void LogTable(const ToneTable& table) {
  constexpr size_t kPerLine = 16;
  if (!HasPrivateFlag(PrivateFlag::kLogLut) || !HasPrivateFlag(PrivateFlag::kLevelVerbose)) return;
  for (size_t first = 0; first < table.size(); first += kPerLine) {
    std::string line = std::to_string(table[first]);
    // Relies on a table length that is a multiple of 16, as every power of two from 16 up is.
    for (size_t i = 1; i < kPerLine; ++i) line += ", " + std::to_string(table[first + i]);
    LOG_VERBOSE("CalcLut", "%s", line.c_str());
  }
}

}  // namespace

ToneTable CalcLut(int bitDepth, const ToneSettings& tone, std::span<const uint16_t> curve) {
  const int max = MaxSample(bitDepth);
  ToneTable table = Tabulate<uint16_t>(bitDepth, [&](int value) -> int {
    value = ApplyContrast(value, tone.contrast, max);
    value = ApplyBrightness(value, tone.brightness, max);
    value = ApplyGamma(value, tone.gamma, max);
    // `curve` is indexed without a check and must have an entry for every value up to `max`.
    return curve.empty() ? value : curve[static_cast<size_t>(value)];
  });
  LOG_DEBUG_TRACE("CalcLut", "bitdepth = %hhu, con = %d, bri = %d, gmm = %d, curve = %d, max = %u",
                  static_cast<uint8_t>(bitDepth), tone.contrast, tone.brightness, tone.gamma, !curve.empty(),
                  static_cast<unsigned>(max));
  LogTable(table);
  return table;
}

ToneTable BuiltinCurve(int bitDepth) {
  if (bitDepth == 8) return {kBuiltinCurve8.begin(), kBuiltinCurve8.end()};
  const int shift = 16 - bitDepth;
  // Other depths are widened to 16 bits, interpolated and cut back. At 12 bits, 4095 is looked up
  // as 65520; the curve is already flat there, so the result is 65535 >> 4 = 4095.
  return Tabulate<uint16_t>(bitDepth, [&](int value) { return BuiltinCurve16(value << shift) >> shift; });
}

ToneTable ComputeCurve(int bitDepth) {
  constexpr double kWhite = 0.5;
  constexpr double kBlack = kWhite / 255;
  // The curve begins at the sRGB code 1/255, whose linear value this is.
  const double logDarkest = std::log10(0.0003035269835488375);
  const double logWhite = LogFilmic(kWhite);
  const double logBlack = LogFilmic(kBlack);
  const int max = MaxSample(bitDepth);
  ToneTable curve = Tabulate<uint16_t>(bitDepth, [&](int value) {
    const double x = kBlack + static_cast<double>(value) / max * (kWhite - kBlack);
    // The fraction is 1 at black and 0 at white, so the exponent runs from `logDarkest` up to 0,
    // and the linear value from the darkest one up to 1. Black is therefore not 0 in the output:
    // entry 0 is 1 at 8 bits and 16 at 12 bits.
    const double exponent = (logWhite - LogFilmic(x)) / (logWhite - logBlack) * logDarkest;
    return EncodeSrgb(std::pow(10, exponent)) * max;
  });
  // Both ends lie exactly on a rounding edge, where mathematical libraries disagree.
  curve.front() = static_cast<uint16_t>(max / 255);
  curve.back() = static_cast<uint16_t>(max);
  return curve;
}

ToneTable SelectCurve(CurveKind kind, const SharedTable& custom, int bitDepth) {
  // A custom curve wins even when `kind` is `None`. It is returned whatever the bit depth, so it
  // must already have been made for that depth.
  if (custom) return *custom;
  if (kind == CurveKind::Builtin) return BuiltinCurve(bitDepth);
  return kind == CurveKind::Computed ? ComputeCurve(bitDepth) : ToneTable{};
}

ToneTable SubsampleCurve16(std::span<const uint16_t, 65536> curve, int bitDepth) {
  const int shift = 16 - bitDepth;
  // Takes every 2^shift-th entry and scales it down. At 12 bits, entry 4095 comes from 65520, and
  // the 15 entries after that are not read.
  return Tabulate<uint16_t>(bitDepth, [&](int value) { return curve[static_cast<size_t>(value) << shift] >> shift; });
}

}  // namespace orvex
