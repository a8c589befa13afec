#pragma once

#include <QPointer>
#include <cstdint>
#include <functional>
#include <optional>

#include "viewer/camera/control.h"

namespace skylarq::camera {

struct ExposureState {
  bool automatic = false;
  /// Those of an automatic exposure are what it chose last, or 0 where the camera does not say.
  uint32_t timeUs = 0;
  uint32_t gain = 0;
  /// The time that the camera exposes for, which it may have fitted to the mains or to its rows: what its frames tell.
  uint32_t exposedUs = 0;

  bool operator==(const ExposureState&) const = default;
};

/// What the pane's exposure group of a camera other than an SDK camera drives its exposure through.
struct ExposureControls {
  Control automatic{std::nullopt, {}, {}};
  int64_t manualValue = 0;  ///< the value of `automatic` that leaves the exposure to the user; any other is automatic
  int64_t automaticValue = 1;  ///< the value that hands it to the camera
  Control time{std::nullopt, {}, {}};
  int64_t microsecondsPerUnit = 1;  ///< of `time`
  Control gain{std::nullopt, {}, {}};
};

/// The exposure of the camera that the camera pane controls, for features that store it and give it back, such as
/// the channels of a live composite. Reached as `Service<CameraExposure>()`.
class CameraExposure {
 public:
  /// Whether the camera has automatic exposure, an exposure time and a gain.
  bool Readable() const { return automatic_ && time_ && gain_ && (!owned_ || owner_); }
  /// Nothing when the camera is not readable or a read failed.
  std::optional<ExposureState> Read() const;
  /// Sets the camera; the time and gain only when the exposure is manual. As all three are those of video, nothing
  /// is set while the camera is triggered. The pane's groups then show it.
  void ApplyExposure(uint32_t timeUs, uint32_t gain, bool automatic);

  /// The pane's camera, or none; `changed` makes the pane read the camera again. The controls of an SDK camera are
  /// taken at once; other cameras' come from the pane's exposure group through `Use`.
  void Bind(orvex::ICam* camera, std::function<void()> changed);
  /// The controls of `owner`, the group that shows them; they go with it, as they may reach into it.
  void Use(QObject& owner, const ExposureControls& controls);

 private:
  bool Triggered() const;

  std::optional<Control> automatic_;
  int64_t manual_ = 0;
  int64_t automaticValue_ = 1;
  std::optional<Control> time_;
  int64_t microsecondsPerUnit_ = 1;
  std::optional<Control> gain_;
  std::function<void()> changed_;
  orvex::ICam* camera_ = nullptr;
  bool owned_ = false;
  QPointer<QObject> owner_;
};

}  // namespace skylarq::camera
