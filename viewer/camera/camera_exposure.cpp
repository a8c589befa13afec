#include "viewer/camera/camera_exposure.h"

namespace skylarq::camera {
namespace {

std::optional<Control> Existing(Control control) {
  if (!control.Exists()) return std::nullopt;
  return control;
}

}  // namespace

std::optional<ExposureState> CameraExposure::Read() const {
  if (!Readable()) return std::nullopt;
  const std::optional<int64_t> automatic = automatic_->Get();
  if (!automatic) return std::nullopt;
  if (*automatic != 0) return ExposureState{.automatic = true};
  const std::optional<int64_t> time = time_->Get();
  const std::optional<int64_t> gain = gain_->Get();
  if (!time || !gain) return std::nullopt;
  return ExposureState{.timeUs = static_cast<uint32_t>(*time), .gain = static_cast<uint32_t>(*gain)};
}

void CameraExposure::ApplyExposure(uint32_t timeUs, uint32_t gain, bool automatic) {
  if (!Readable()) return;
  automatic_->Set(automatic ? 1 : 0);
  if (!automatic) {
    time_->Set(timeUs);
    gain_->Set(gain);
  }
  if (changed_) changed_();
}

void CameraExposure::Bind(orvex::ICam* camera, std::function<void()> changed) {
  automatic_ = camera ? Existing(SdkControl(*camera, SdkSetting::AutoExposure)) : std::nullopt;
  time_ = camera ? Existing(SdkControl(*camera, SdkSetting::ExposureTime)) : std::nullopt;
  gain_ = camera ? Existing(SdkControl(*camera, SdkSetting::Gain)) : std::nullopt;
  changed_ = camera ? std::move(changed) : nullptr;
}

}  // namespace skylarq::camera
