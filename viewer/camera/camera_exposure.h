#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "viewer/camera/control.h"

namespace skylarq::camera {

struct ExposureState {
  bool automatic = false;
  uint32_t timeUs = 0;
  uint32_t gain = 0;
};

/// The exposure of the camera that the camera pane controls, for features that store it and give it back, such as
/// the channels of a live composite. Reached as `Service<CameraExposure>()`.
class CameraExposure {
 public:
  /// Whether the camera has automatic exposure, an exposure time and a gain.
  bool Readable() const { return automatic_ && time_ && gain_; }
  /// Nothing when the camera is not readable or a read failed.
  std::optional<ExposureState> Read() const;
  /// Sets the camera; the time and gain only when the exposure is manual. The pane's groups then show it.
  void ApplyExposure(uint32_t timeUs, uint32_t gain, bool automatic);

  /// The pane's camera, or none; `changed` makes the pane read the camera again.
  void Bind(orvex::ICam* camera, std::function<void()> changed);

 private:
  std::optional<Control> automatic_;
  std::optional<Control> time_;
  std::optional<Control> gain_;
  std::function<void()> changed_;
};

}  // namespace skylarq::camera
