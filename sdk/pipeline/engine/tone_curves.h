#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "sdk/pipeline/engine_settings.h"

namespace orvex {

/// An entry for each sample value of some bit depth.
using ToneTable = std::vector<uint16_t>;

struct ToneSettings {
  int32_t contrast = 0;
  int32_t brightness = 0;
  int32_t gamma = kNeutralGamma;

  static ToneSettings Of(const PlSettings& settings) {
    return {settings.contrast, settings.brightness, settings.gamma};
  }
  bool IsNeutral() const { return *this == ToneSettings{}; }
  bool operator==(const ToneSettings&) const = default;
};

/// Contrast, then brightness, then gamma, then `curve` unless that is empty.
ToneTable CalcLut(int bitDepth, const ToneSettings& tone, std::span<const uint16_t> curve = {});

/// A gentle curve that lifts the mid-tones.
ToneTable BuiltinCurve(int bitDepth);

/// A filmic curve that ends in sRGB.
ToneTable ComputeCurve(int bitDepth);

/// The curve of `kind`, unless the caller has installed a `custom` one. Empty when there is none.
ToneTable SelectCurve(CurveKind kind, const SharedTable& custom, int bitDepth);

/// Reduces a curve of 65536 entries.
ToneTable SubsampleCurve16(std::span<const uint16_t, 65536> curve, int bitDepth);

}  // namespace orvex
