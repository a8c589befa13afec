#pragma once

// What the source files of `PlBase` share.

#include <memory>
#include <type_traits>
#include <utility>

#include "sdk/base/implcfg.h"
#include "sdk/base/log.h"
#include "sdk/base/options.h"
#include "sdk/device/cam.h"
#include "sdk/pipeline/control/stored_settings.h"
#include "sdk/pipeline/engine/engine.h"
#include "sdk/pipeline/pl_base.h"

namespace orvex {

// Microseconds and percent.
inline constexpr uint32_t kLongestModeTime = 5'000'000;  ///< Also the most that automatic exposure may be allowed.
inline constexpr uint32_t kDefaultAeMaxTime = 350'000;
inline constexpr uint16_t kDefaultAeMaxGain = 500;

inline constexpr uint16_t kLargestHdrK = 25500;
inline constexpr uint16_t kLargestHdrThreshold = 4094;

// The parts of a software binning code.
inline constexpr uint8_t kBinFactorMask = 0x0F;
inline constexpr uint8_t kBinMethodMask = 0xF0;

/// Runs `change` on the engine's settings. The result is that of `change`, if it has one.
template <typename Change>
HRESULT Edit(const std::shared_ptr<Engine>& engine, const Change& change) {
  if (!engine) return E_UNEXPECTED;
  if constexpr (std::is_void_v<std::invoke_result_t<Change, EngineSettings&>>) {
    engine->Settings().Update(change);
    return S_OK;
  } else {
    return engine->Settings().Update(change);
  }
}

/// Stores one of the engine's settings; S_FALSE when it had that value already.
template <typename Value, typename Owner>
HRESULT Store(const std::shared_ptr<Engine>& engine, Value Owner::*field, std::type_identity_t<Value> value) {
  if (!engine) return E_UNEXPECTED;
  return engine->Settings().Change(field, value) ? S_OK : S_FALSE;
}

/// For the results of steps whose own success code is nobody's business.
inline HRESULT OkUnlessFailed(HRESULT result) { return FAILED(result) ? result : S_OK; }

/// Whether the device's image processor is to do its work, or to pass frames through.
inline bool IsIspAllowed(const Implcfg& cfg) {
  return cfg.ispEnable == 1 || (cfg.ispEnable != -1 && (!cfg.raw || cfg.rawNegative));
}

/// A black level counted in 8 bits, at the model's greatest depth.
inline uint16_t ScaleBlackLevel(const Model& model, unsigned level) {
  return static_cast<uint16_t>(level << (MaxBitDepthOfFlags(model.flags) - 8));
}

inline uint16_t LargestBlackLevel(const Model& model) { return ScaleBlackLevel(model, 31); }

inline std::array<uint16_t, 4> AllChannels(uint8_t level) { return {level, level, level, level}; }

/// Four low and four high levels, for the log.
std::string DescribeLevels(const uint16_t* low, const uint16_t* high);

/// What a camera of this model starts with.
ControlState DefaultControlState(const Model& model);

/// The model's exposure range at resolution `res`, no longer than the options allow.
ExposureRange ExposureLimits(const Model& model, unsigned res);

/// The model's colour matrix, unless the options forbid it.
Matrix3 DefaultColorMatrix(const Model& model);

}  // namespace orvex
