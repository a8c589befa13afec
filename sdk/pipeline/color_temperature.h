#pragma once

#include "sdk/pipeline/engine_settings.h"

namespace orvex {

// Temperatures are in kelvin, tints in thousandths.
inline constexpr int kMinTemperature = 2000;
inline constexpr int kMaxTemperature = 15000;
inline constexpr int kNeutralTemperature = 6503;
inline constexpr int kMinTint = 200;
inline constexpr int kMaxTint = 2500;
inline constexpr int kNeutralTint = 1000;

struct TempTint {
  int temperature = kNeutralTemperature;
  int tint = kNeutralTint;

  bool InRange() const { return *this == Clamped(); }
  TempTint Clamped() const;
  bool operator==(const TempTint&) const = default;
};

/// The gains that make light of this colour white. Values out of range are clamped.
WbGains TempTintToGain(TempTint light);

/// The light that these gains make white; it may lie out of range.
TempTint GainToTempTint(const WbGains& gains);

}  // namespace orvex
