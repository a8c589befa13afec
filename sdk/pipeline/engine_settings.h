#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "common/preset_record.h"
#include "include/orvex/orvex.h"
#include "sdk/base/geometry.h"

namespace orvex {

/// Red, green and blue gains.
using WbGains = std::array<int32_t, 3>;
/// Red, green and blue black-balance offsets, at the depth of the pixel format.
using BlackOffsets = std::array<uint16_t, 3>;
/// Row by row.
using Matrix3 = std::array<double, 9>;
/// One level each for red, green, blue and grey.
using Levels = std::array<uint8_t, 4>;

inline constexpr int32_t kUnityGain = 256;
inline constexpr WbGains kUnityGains{kUnityGain, kUnityGain, kUnityGain};
/// In RGB-gain mode the engine holds the user's -127..127 plus this.
inline constexpr int32_t kRgbGainBias = 128;
inline constexpr Matrix3 kIdentityMatrix{1, 0, 0, 0, 1, 0, 0, 0, 1};
inline constexpr Levels kLowestLevels{0, 0, 0, 0};
inline constexpr Levels kHighestLevels{255, 255, 255, 255};

inline constexpr int32_t kNeutralSaturation = 128;
inline constexpr int32_t kNeutralGamma = 100;
inline constexpr uint8_t kProcessModeLinear = 0x4;
/// Marks a pseudo-colour end point as set; the colour is in the low 24 bits.
inline constexpr uint32_t kPseudoColorSet = 0x80000000;
inline constexpr uint32_t kPseudoColorMask = 0xFFFFFF;
inline constexpr int8_t kPseudoGradient = -1;

// The bits of `PlSettings::mirrorDirection`.
inline constexpr uint8_t kMirrorLeftRight = 0x1;
inline constexpr uint8_t kMirrorTopBottom = 0x2;

// The values of `PlSettings::autoExpoEnable`.
inline constexpr uint32_t kAeOff = 0;
inline constexpr uint32_t kAeContinuous = 1;
inline constexpr uint32_t kAeOnce = 2;

// The values of `PlSettings::aePolicy`.
inline constexpr uint8_t kAeTimeOnly = 0;
inline constexpr uint8_t kAeTimeFirst = 1;
inline constexpr uint8_t kAeGainOnly = 2;
inline constexpr uint8_t kAeGainFirst = 3;

// The values of `PlSettings::lightFrequency`.
inline constexpr uint8_t kLight60Hz = 0;
inline constexpr uint8_t kLight50Hz = 1;
inline constexpr uint8_t kLightDirect = 2;

/// The values are those of the curve option.
enum class CurveKind : int { None = 0, Builtin = 1, Computed = 2 };

inline CurveKind CurveOf(const PlSettings& settings) {
  if (settings.flags & PlFlagCurveBuiltin) return CurveKind::Builtin;
  return settings.flags & PlFlagCurveComputed ? CurveKind::Computed : CurveKind::None;
}

/// Degrees counter-clockwise.
inline int RotationOf(const PlSettings& settings) {
  if (settings.flags & PlFlagRotate90) return 90;
  if (settings.flags & PlFlagRotate180) return 180;
  return settings.flags & PlFlagRotate270 ? 270 : 0;
}

/// The three areas that the pipeline measures.
enum class AuxRect { Exposure, WhiteBalance, BlackBalance };

struct Sharpening {
  static constexpr uint16_t kMaxStrength = 500;
  static constexpr uint8_t kDefaultRadius = 2;
  static constexpr uint8_t kMaxRadius = 10;

  uint16_t strength = 0;  ///< Percent; 0 is off.
  uint8_t radius = kDefaultRadius;
  uint8_t threshold = 0;

  /// The form that the sharpening option takes.
  constexpr uint32_t Packed() const { return strength | uint32_t{radius} << 16 | uint32_t{threshold} << 24; }
  bool operator==(const Sharpening&) const = default;
};

/// One of the application's C callbacks with its context.
template <typename Function>
struct Callback {
  Function function = nullptr;
  void* context = nullptr;

  explicit operator bool() const { return function != nullptr; }

  template <typename... Args>
  void operator()(Args... args) const {
    if (function) function(args..., context);
  }
};

/// The application's ways into the road of a frame.
struct FrameCallbacks {
  Callback<OrvexProcessCallback> process;
  Callback<OrvexDemosaicCallback> demosaic;
  Callback<OrvexHistogramCallback> histogram;
  Callback<OrvexHistogramCallbackV2> histogramStream;
};

/// The callbacks that the application has installed now. A frame plans its road from the copy in its settings but
/// calls through here, and replacing a callback waits for a call of it that is running, so that once the setter has
/// returned the old callback and its context are never used again.
class CallbackGate {
 public:
  template <typename Function>
  void Install(Callback<Function> FrameCallbacks::*which, Callback<Function> callback) {
    const std::lock_guard lock(mutex_);
    current_.*which = callback;
  }

  /// Says whether there was a callback to call.
  template <typename Function, typename... Args>
  bool Call(Callback<Function> FrameCallbacks::*which, Args... args) {
    const std::lock_guard lock(mutex_);
    const Callback<Function> callback = current_.*which;
    callback(args...);
    return static_cast<bool>(callback);
  }

 private:
  // Recursive, so that a callback may remove or replace itself, or another, from within its own call.
  std::recursive_mutex mutex_;
  FrameCallbacks current_;
};

/// A look-up table that never changes once it is made, so that the pointer stands for its content.
using SharedTable = std::shared_ptr<const std::vector<uint16_t>>;

/// All that decides how a frame is processed. A frame works from one copy, so a setter never tears an image.
struct EngineSettings : PlSettings {
  std::array<Rect, 3> auxRectsPx{};  ///< By `AuxRect`, in pixels of the whole frame.
  WbGains wbGain = kUnityGains;      ///< From temperature and tint, or the user's gains plus `kRgbGainBias`.
  WbGains initWbGain = kUnityGains;  ///< The sensor's own correction.
  Matrix3 colorMatrix = kIdentityMatrix;
  Sharpening sharpening;
  bool colorBgr = true;
  bool showAeRect = false;
  SharedTable linearTable;   ///< A copy of the caller's.
  SharedTable curveTable;    ///< A copy of the caller's, at the depth at which the curve is applied.
  FrameCallbacks callbacks;  ///< As they were when the frame began; `Call` reaches them.
  std::shared_ptr<CallbackGate> callbackGate;

  /// Calls the application's callback when the frame began with one and it is still installed, and says whether
  /// it did.
  template <typename Function, typename... Args>
  bool Call(Callback<Function> FrameCallbacks::*which, Args... args) const {
    if (!(callbacks.*which)) return false;
    if (!callbackGate) {
      (callbacks.*which)(args...);
      return true;
    }
    return callbackGate->Call(which, args...);
  }

  const Rect& RectPx(AuxRect which) const { return auxRectsPx[static_cast<size_t>(which)]; }
  bool Has(uint32_t flag) const { return (flags & flag) != 0; }

  int Rotation() const { return RotationOf(*this); }
  CurveKind Curve() const { return CurveOf(*this); }
};

}  // namespace orvex
