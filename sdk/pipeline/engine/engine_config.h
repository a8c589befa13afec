#pragma once

#include <algorithm>
#include <cstdint>

#include "sdk/base/geometry.h"
#include "sdk/base/model.h"
#include "sdk/base/pixel_format.h"
#include "sdk/device/capability.h"

namespace orvex {

/// The form of a stream. An engine serves one form; when it changes, the engine is replaced.
struct StreamForm {
  PixelFormat pixelFormat = PixelFormat::Raw8;
  BayerOrder bayerOrder = BayerOrder::Rggb;
  RgbMode outputMode = RgbMode::Rgb24;
  bool multiThread = true;
  bool upsideDown = true;
  uint8_t resIndex = 0;
  Size size;  ///< The whole frame, after hardware binning.

  bool operator==(const StreamForm&) const = default;
};

/// What an engine is made for, and what follows from it about the sharing of work between host and device.
struct EngineConfig : StreamForm {
  const Model* model = nullptr;
  Capabilities capabilities;
  ExposureRange expoRange;
  bool tempTint = true;  ///< White balance is given as temperature and tint, not as gains.
  bool autoExpoDefault = true;
  uint32_t histogramStreamRate = 0;  ///< Per second; 0 is with every frame.

  int SampleDepth() const { return model->maxBitDepth > 8 ? BitDepth(pixelFormat) : 8; }
  bool IsMono() const { return model->IsMono(); }
  /// Whether the device delivers finished colour pixels and not a mosaic.
  bool HasColorPixels() const { return !IsMono() && (IsYuv(pixelFormat) || pixelFormat == PixelFormat::Rgb888); }

  bool HasIsp() const { return model->Has(ModelFlag::Isp); }
  bool DeviceSubtractsBlack() const { return HasIsp() && capabilities.Has(Capability::BlackBalance); }
  bool HostAppliesTone() const { return !HasIsp() || capabilities.Has(Capability::HostLut); }
  bool DeviceStretchesLevels() const { return model->Has(ModelFlag::HardwareLevelRange); }
  bool DeviceExposes() const { return capabilities.Has(Capability::AutoExposure); }

  /// The depth of the tone table and the curve, wherever they are applied.
  int ToneDepth() const { return HostAppliesTone() ? SampleDepth() : IspDepth(); }
  int IspDepth() const { return std::clamp<int>(model->ispBitDepth ? model->ispBitDepth : model->maxBitDepth, 8, 16); }
};

/// `gain` within the model's range, which for a model without gain control is its one value.
inline uint16_t ClampGain(const Model& model, uint32_t gain) {
  return static_cast<uint16_t>(std::clamp<uint32_t>(gain, model.gainMin, std::max(model.gainMin, model.gainMax)));
}

inline uint32_t ClampTime(const ExposureRange& range, uint32_t time) {
  return std::clamp(time, range.min, std::max(range.min, range.max));
}

}  // namespace orvex
