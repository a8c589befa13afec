#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "viewer/camera/camera_group.h"

namespace skylarq::camera {

// The motorised lenses of the cameras, apart from the groups that show them: a focus with perhaps a zoom beside it,
// as network cameras and his devices have, and electronic lenses with their own focus and aperture.

/// The travel of one axis of a lens, and where it goes home to.
struct LensSpan {
  int lowest = 0;
  int highest = 0;
  int home = 0;
  bool operator==(const LensSpan&) const = default;
};

/// The focus modes of a focus lens. The last one resets a zoom lens, and calibrates a lens without zoom.
enum class FocusMode { Manual = 0, Automatic = 1, Once = 2, ResetOrCalibrate = 3 };

/// A focus lens, perhaps with a zoom, of a network camera or a his device.
class FocusDrive {
 public:
  virtual ~FocusDrive() = default;

  virtual std::optional<LensSpan> Focus() = 0;
  /// The lens distances at the two ends of the focus, in micrometres.
  virtual std::optional<std::pair<int, int>> Distances() = 0;
  virtual std::optional<LensSpan> Zoom() = 0;
  virtual std::optional<int> Position() = 0;
  virtual std::optional<int> Mode() = 0;
  virtual std::optional<int> ZoomValue() = 0;
  virtual void SetPosition(int position) = 0;
  virtual void SetMode(FocusMode mode) = 0;
  virtual void SetZoom(int tenths) = 0;
  /// Some cameras keep the position or the mode to themselves.
  virtual bool PositionLocked() { return false; }
  virtual bool ModeLocked() { return false; }
  /// His devices tell nothing of a focus that runs by itself: the group asks them.
  virtual bool Reports() const = 0;
  /// The event that reports a new position, and one that reports a new zoom.
  virtual std::optional<unsigned> PositionEvent() const { return std::nullopt; }
  virtual std::optional<unsigned> ZoomEvent() const { return std::nullopt; }
};

/// Nothing when the camera has no such lens.
std::unique_ptr<FocusDrive> MakeFocusDrive(const GroupContext& context);

/// What an electronic lens reports.
struct LensRecord {
  int lensId = 0;
  bool manualSwitch = false;  ///< the switch on the lens stands at MF
  int focalLength = 0;        ///< millimetres
  int lowestFocus = 0;
  int highestFocus = 0;
  int focus = 0;
  std::vector<QString> fNumbers;  ///< from the widest aperture on
  int aperture = 0;               ///< into `fNumbers`
  QString name;
  bool operator==(const LensRecord&) const = default;
};

/// The modes that are written and the states that are read: 0 calibrate, 1 manual, 2 once (running), 3 automatic.
enum class LensState { Calibrate = 0, Manual = 1, Once = 2, Automatic = 3 };

/// Where automatic focus looks, in centimetres.
struct WorkingDistance {
  bool on = false;
  int nearCm = 0;
  int farCm = 0;
};

/// An electronic lens, of an SDK camera, a network camera or a his device.
class LensDrive {
 public:
  virtual ~LensDrive() = default;

  virtual std::optional<LensState> State() = 0;
  /// Nothing when the lens cannot be read, or tells no apertures.
  virtual std::optional<LensRecord> Lens() = 0;
  virtual void SetMode(LensState mode, const WorkingDistance& distance) = 0;
  virtual void SetFocus(int position) = 0;
  virtual void SetAperture(int index) = 0;
  /// What a step of "+" or "-" moves the focus.
  virtual int FocusStep() const { return kFallbackFocusStep; }
  /// An SDK camera calibrates its lens whenever the group reads it afresh.
  virtual void Restart() {}

  static constexpr int kFallbackFocusStep = 5;
};

std::unique_ptr<LensDrive> MakeLensDrive(const GroupContext& context);

/// Which of the lens groups a camera has.
CameraTraits::Lens LensOf(kavrel::NetCamera& camera);
CameraTraits::Lens LensOf(kavrel::FamilyDevice& device);

}  // namespace skylarq::camera
