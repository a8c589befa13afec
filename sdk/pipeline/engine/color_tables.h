#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "sdk/kernels/color.h"
#include "sdk/kernels/image_view.h"
#include "sdk/pipeline/engine_settings.h"

namespace orvex {

/// A table with an entry for each sample value: what `function` gives for it, clamped to the depth and truncated.
template <Sample T, typename Function>
std::vector<T> Tabulate(int bitDepth, const Function& function) {
  const int max = MaxSample(bitDepth);
  std::vector<T> table(static_cast<size_t>(max) + 1);
  for (int value = 0; value <= max; ++value) {
    const double entry = std::clamp<double>(function(value), 0, max);
    table[static_cast<size_t>(value)] = static_cast<T>(entry);
  }
  return table;
}

/// The white balance in force: the user's gains times the sensor's.
class EffectiveGains {
 public:
  EffectiveGains() = default;
  explicit EffectiveGains(const EngineSettings& settings);

  /// False when the gains are equal, or when one of them is not positive.
  bool IsActive() const;
  /// What a sample of a colour becomes. The colour with the smallest gain stays as it is.
  double Apply(size_t color, int value) const;
  /// For a device's image processor: the smallest gain is unity.
  WbGains ForDevice() const;

  bool operator==(const EffectiveGains&) const = default;

 private:
  int64_t Smallest() const { return std::min({gains_[0], gains_[1], gains_[2]}); }

  std::array<int64_t, 3> gains_{1, 1, 1};
};

/// Rotates the hue by `hue` degrees and scales the chroma by `saturation` / 128, keeping the luma.
Matrix3 HueSatMatrix(int hue, int saturation);

/// The colour matrix followed by hue and saturation.
ColorCoef CombinedColorCoef(const EngineSettings& settings);

bool IsIdentityMatrix(const Matrix3& matrix);

/// Scales each row that does not sum to about one so that it does, which keeps grey grey.
Matrix3 NormalizeColorMatrix(Matrix3 matrix);

/// What a sample becomes when `low`..`high`, which count in 8 bits at every depth, is stretched over the whole range.
double StretchLevel(int value, uint8_t low, uint8_t high, int bitDepth);

}  // namespace orvex
