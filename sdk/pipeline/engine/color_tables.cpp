/*
 * Turns colour settings into the numbers that correct a pixel: white balance ratios, one
 * fixed-point colour matrix and stretched levels. The arithmetic runs in double or 64-bit
 * integers, and only ForDevice and CombinedColorCoef narrow their results to 32 bits, each after a
 * range check. Apply and StretchLevel may return more than a sample can hold; Tabulate in the
 * header clamps and truncates such values when it builds a table from them.
 */
#include "sdk/pipeline/engine/color_tables.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace orvex {
namespace {

// Element by element, the hue and saturation matrix is luma + S cos(hue) kCosine + S sin(hue) kSine.
constexpr Matrix3 kCosine{0.701, -0.587, -0.114, -0.299, 0.413, -0.114, -0.299, -0.587, 0.886};
// Each row of both matrices sums to zero within rounding, so no hue or saturation can tint a grey
// pixel.
constexpr Matrix3 kSine{0.16774, 0.329309, -0.497049, -0.328113, 0.035467, 0.292646, 1.249547, -1.046339, -0.203207};

constexpr double kRowSumTolerance = 0.01;
constexpr int64_t kLargestDeviceGain = 0xFFFF;

}  // namespace

EffectiveGains::EffectiveGains(const EngineSettings& settings) {
  for (size_t color = 0; color < gains_.size(); ++color) {
    // Widening the first factor makes the product 64-bit, so two large 32-bit gains cannot
    // overflow it.
    gains_[color] = int64_t{settings.initWbGain[color]} * settings.wbGain[color];
  }
}

bool EffectiveGains::IsActive() const { return Smallest() > 0 && (gains_[0] != gains_[1] || gains_[1] != gains_[2]); }

double EffectiveGains::Apply(size_t color, int value) const {
  return IsActive() ? value * static_cast<double>(gains_[color]) / static_cast<double>(Smallest()) : value;
}

WbGains EffectiveGains::ForDevice() const {
  if (!IsActive()) return kUnityGains;
  WbGains result;
  for (size_t color = 0; color < result.size(); ++color) {
    const int64_t gain = gains_[color] * kUnityGain / Smallest();
    // One ratio beyond the limit drops all three gains to unity; clipping that one alone would
    // change the balance between the colours.
    if (gain > kLargestDeviceGain) return kUnityGains;
    result[color] = static_cast<int32_t>(gain);
  }
  return result;
}

Matrix3 HueSatMatrix(int hue, int saturation) {
  const double angle = hue * std::numbers::pi / 180;
  const double scale = static_cast<double>(saturation) / kNeutralSaturation;
  const double cosine = std::cos(angle);
  const double sine = std::sin(angle);
  Matrix3 matrix;
  for (size_t i = 0; i < matrix.size(); ++i) {
    // The luma weight depends on the column alone, so each row starts as plain luma and the scaled
    // terms add the chroma. With saturation 0 only luma is left, which gives a grey picture.
    matrix[i] = (kLumaWeights[i % 3] + scale * kCosine[i] * cosine) + scale * kSine[i] * sine;
  }
  return matrix;
}

ColorCoef CombinedColorCoef(const EngineSettings& settings) {
  constexpr double kLimit = std::numeric_limits<int32_t>::max();
  const Matrix3 m = HueSatMatrix(settings.hue, settings.saturation);
  const Matrix3& c = settings.colorMatrix;
  ColorCoef coef;
  for (size_t row = 0; row < coef.size(); row += 3) {
    for (size_t column = 0; column < 3; ++column) {
      // This is m times c, so a pixel passes through the colour matrix first and through hue and
      // saturation second. Swapping the factors would give another result.
      const double element = (m[row + 1] * c[3 + column] + m[row] * c[column]) + m[row + 2] * c[6 + column];
      // NaN would pass through std::clamp, and converting it to an integer is undefined, so it
      // becomes 0 here. Infinities are caught by the clamp.
      const double scaled = std::isnan(element) ? 0 : element * (1 << kColorCoefBits);
      coef[row + column] = static_cast<int32_t>(std::clamp(scaled, -kLimit, kLimit));
    }
  }
  return coef;
}

bool IsIdentityMatrix(const Matrix3& matrix) {
  const auto close = [](double a, double b) { return std::abs(a - b) <= std::numeric_limits<float>::epsilon(); };
  return std::ranges::equal(matrix, kIdentityMatrix, close);
}

Matrix3 NormalizeColorMatrix(Matrix3 matrix) {
  for (size_t row = 0; row < matrix.size(); row += 3) {
    const double sum = matrix[row] + matrix[row + 1] + matrix[row + 2];
    // A row that sums to zero cannot be scaled and stays as it is. A sum of 1.005 is within the
    // tolerance and also stays, while 1.02 is divided out.
    if (sum == 0 || std::abs(sum - 1) <= kRowSumTolerance) continue;
    for (size_t column = 0; column < 3; ++column) matrix[row + column] /= sum;
  }
  return matrix;
}

double StretchLevel(int value, uint8_t low, uint8_t high, int bitDepth) {
  const int above = value - (low << (bitDepth - 8));
  if (above <= 0 || high < low) return 0;
  // Only `low` is shifted to the depth, because the slope is the same at every depth. At 12 bits
  // with levels 16..235, 2000 becomes (2000 - 256) * 255 / 219, about 2030. Equal levels make a
  // step: whatever lies above them becomes the maximum.
  return high == low ? MaxSample(bitDepth) : above * 255.0 / (high - low);
}

}  // namespace orvex
