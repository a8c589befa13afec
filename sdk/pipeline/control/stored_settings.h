#pragma once

// The engine's settings in their three forms: defaults, the configuration store, and blocks from presets or from an
// earlier engine. One table of keys, defaults and ranges serves them all.

#include "sdk/base/implcfg.h"
#include "sdk/pipeline/engine/engine_config.h"
#include "sdk/pipeline/engine_settings.h"

namespace orvex {

/// An inclusive range of a setting.
struct Bounds {
  int32_t min;
  int32_t max;

  constexpr bool Contains(int64_t value) const { return value >= min && value <= max; }
};

inline constexpr Bounds kHueBounds{-180, 180};
inline constexpr Bounds kSaturationBounds{0, 255};
inline constexpr Bounds kBrightnessBounds{-255, 255};
inline constexpr Bounds kContrastBounds{-255, 255};
inline constexpr Bounds kAeTargetBounds{16, 220};
inline constexpr Bounds kRgbGainBounds{-127, 127};
inline constexpr Bounds kPercentBounds{0, 100};
inline constexpr Bounds kDemosaicBounds{0, 4};
inline constexpr Bounds kPseudoBounds{kPseudoGradient, 26};
Bounds GammaBounds();

PlSettings DefaultSettings(const EngineConfig& config);
/// The defaults, with whatever the store has in their place.
PlSettings LoadSettings(const Implcfg& cfg, const EngineConfig& config);
void SaveSettings(Implcfg& cfg, const EngineConfig& config, const PlSettings& settings);
/// Brings every value into its range, and gives those that the camera lacks their defaults.
void ClampSettings(const EngineConfig& config, PlSettings& settings);
void ClampVignetting(PlSettings& settings);

/// Clamps `block`, makes it that of `settings`, and derives the pixel rectangles and the white-balance gains from it.
void ApplySettings(const EngineConfig& config, const PlSettings& block, EngineSettings& settings);

/// Sets a measuring rectangle in both its forms.
void StoreRect(EngineSettings& settings, AuxRect which, const Rect& rect, Size frame);
/// RGB-gain mode: sets the gains, which include `kRgbGainBias`, in both their forms.
void StoreRgbGains(EngineSettings& settings, const WbGains& gains);
void SaveWhiteBalance(Implcfg& cfg, const EngineConfig& config, const PlSettings& settings);

void StoreRotation(PlSettings& settings, int64_t degrees);
void StoreCurve(PlSettings& settings, CurveKind kind);
void StoreConversionGain(PlSettings& settings, int64_t gain);
uint8_t ConversionGainOf(const PlSettings& settings);
inline void StoreFlag(PlSettings& settings, uint32_t flag, bool on) {
  settings.flags = on ? settings.flags | flag : settings.flags & ~flag;
}

// The black balance is stored for each pixel format.
BlackOffsets LoadBlackBalance(const Implcfg& cfg, const Model& model, PixelFormat format);
void SaveBlackBalance(Implcfg& cfg, const Model& model, PixelFormat format, const BlackOffsets& offsets);

}  // namespace orvex
