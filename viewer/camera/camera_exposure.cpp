/*
 * Reads and sets a camera's exposure through three controls: the automatic switch, the time and
 * the gain. Bind comes first and takes them from an SDK camera; for other cameras Use then
 * supplies them, since Bind clears whatever was there. Read and ApplyExposure do nothing unless
 * all three exist and the owner of supplied controls is alive.
 */
#include "viewer/camera/camera_exposure.h"

#include <algorithm>

#include "include/orvex/options.h"

namespace skylarq::camera {
namespace {

// Turns a control the camera lacks into an empty optional, which Readable tests.
std::optional<Control> Existing(Control control) {
  if (!control.Exists()) return std::nullopt;
  return control;
}

}  // namespace

std::optional<ExposureState> CameraExposure::Read() const {
  if (!Readable()) return std::nullopt;
  const std::optional<int64_t> automatic = automatic_->Get();
  if (!automatic) return std::nullopt;
  const std::optional<int64_t> time = time_->Get();
  const std::optional<int64_t> gain = gain_->Get();
  // What automatic exposure chose may not be readable; the switch is all that it needs.
  if (*automatic == manual_ && (!time || !gain)) return std::nullopt;
  ExposureState state{.automatic = *automatic != manual_,
                      .timeUs = static_cast<uint32_t>(time.value_or(0) * microsecondsPerUnit_),
                      .gain = static_cast<uint32_t>(gain.value_or(0))};
  unsigned exposed = 0;
  // Without an SDK camera, or when it cannot tell, the set time stands in.
  state.exposedUs = camera_ && camera_->get_RealExpoTime(&exposed) >= 0 ? exposed : state.timeUs;
  return state;
}

void CameraExposure::ApplyExposure(uint32_t timeUs, uint32_t gain, bool automatic) {
  // Automatic exposure, the time and the gain are those of video: a triggered camera keeps them as they are.
  if (!Readable() || Triggered()) return;
  automatic_->Set(automatic ? automaticValue_ : manual_);
  if (!automatic) {
    // To the nearest time the camera can count, within its range.
    const Range& range = time_->GetRange();
    // Adding half a unit rounds to the nearest: with units of 100, 1249 gives 1299 / 100 = 12.
    const int64_t units = (int64_t{timeUs} + microsecondsPerUnit_ / 2) / microsecondsPerUnit_;
    time_->Set(std::clamp(units, range.minimum, range.maximum));
    gain_->Set(gain);
  }
  if (changed_) changed_();
}

bool CameraExposure::Triggered() const {
  int mode = ORVEX_TRIGGERMODE_VIDEO;
  return camera_ && camera_->get_Option(ORVEX_OPTION_TRIGGER, &mode) >= 0 && mode != ORVEX_TRIGGERMODE_VIDEO;
}

void CameraExposure::Bind(orvex::ICam* camera, std::function<void()> changed) {
  camera_ = camera;
  automatic_ = camera ? Existing(SdkControl(*camera, SdkSetting::AutoExposure)) : std::nullopt;
  manual_ = 0;
  automaticValue_ = 1;
  time_ = camera ? Existing(SdkControl(*camera, SdkSetting::ExposureTime)) : std::nullopt;
  microsecondsPerUnit_ = 1;
  gain_ = camera ? Existing(SdkControl(*camera, SdkSetting::Gain)) : std::nullopt;
  changed_ = std::move(changed);
  owned_ = false;
  owner_ = nullptr;
}

void CameraExposure::Use(QObject& owner, const ExposureControls& controls) {
  // Without it Triggered is false, so these cameras can always be set.
  camera_ = nullptr;
  owned_ = true;
  owner_ = &owner;
  automatic_ = Existing(controls.automatic);
  manual_ = controls.manualValue;
  automaticValue_ = controls.automaticValue;
  time_ = Existing(controls.time);
  // At least 1, because ApplyExposure divides by it.
  microsecondsPerUnit_ = std::max<int64_t>(controls.microsecondsPerUnit, 1);
  gain_ = Existing(controls.gain);
}

}  // namespace skylarq::camera
