#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "include/orvex/icam.h"
#include "viewer/libs/kavrel/family_device.h"
#include "viewer/libs/kavrel/net_camera.h"
#include "viewer/libs/kavrel/v4l2_device.h"

namespace skylarq::camera {

struct Range {
  int64_t minimum = 0;
  int64_t maximum = 0;
  int64_t fallback = 0;  ///< what "Default" restores

  bool Contains(int64_t value) const { return value >= minimum && value <= maximum; }
};

/// A setting that is on or off, off by default.
inline constexpr Range kSwitchRange{0, 1, 0};

/// One setting of a camera, whatever reaches it. A camera that lacks the setting has no range. Values are in the
/// units of the camera; a `Set` outside the range is refused with ORVEX_E_INVALIDARG before the camera sees it.
class Control {
 public:
  using Reader = std::function<std::optional<int64_t>()>;
  using Writer = std::function<HRESULT(int64_t)>;

  Control(std::optional<Range> range, Reader read, Writer write)
      : range_(range), read_(std::move(read)), write_(std::move(write)) {}

  bool Exists() const { return range_.has_value(); }
  /// Only for a control that exists.
  const Range& GetRange() const { return *range_; }
  std::optional<int64_t> Get() const { return Exists() ? read_() : std::nullopt; }
  HRESULT Set(int64_t value) const;
  HRESULT Reset() const { return Exists() ? Set(range_->fallback) : ORVEX_E_NOTIMPL; }

 private:
  std::optional<Range> range_;
  Reader read_;
  Writer write_;
};

/// The settings that the pane offers for SDK cameras.
enum class SdkSetting {
  ExposureTime,  ///< microseconds
  Gain,          ///< percent
  AutoExposure,  ///< 0 or 1
  AutoExposureTarget,
  Temperature,  ///< of the white balance, in Kelvin
  Tint,
  RedGain,  ///< white balance by gains, -127..127 around neutral
  GreenGain,
  BlueGain,
  Hue,
  Saturation,
  Brightness,
  Contrast,
  Gamma,
  LevelLowRed,  ///< the level range, by the channel of the picture that it changes
  LevelLowGreen,
  LevelLowBlue,
  LevelLowGrey,
  LevelHighRed,
  LevelHighGreen,
  LevelHighBlue,
  LevelHighGrey,
  Fan,
  Cooler,        ///< 0 or 1
  CoolerTarget,  ///< tenths of a degree Celsius
  Negative,
  Speed,
  PowerFrequency,  ///< ORVEX_HZ_*
  Grey,            ///< 1 for grey output of a colour camera
  Skip,            ///< 1 skips the pixels of reduced sizes, 0 bins them
};

/// Asks the camera once whether it has the setting and within which range.
Control SdkControl(orvex::ICam& camera, SdkSetting setting);

/// Whether the camera knows the option at all: asked without a place for the value, it answers anything but
/// ORVEX_E_NOTIMPL.
bool HasSdkOption(orvex::ICam& camera, unsigned id);
/// An option read and written whole, within `range`; it exists when the camera knows it, also while it cannot be read.
Control SdkOption(orvex::ICam& camera, unsigned id, Range range);
/// One field of an option that packs several into its word: `bits` wide, `shift` up from the lowest bit. A write
/// reads the word first and keeps the other fields as the camera has them at that moment.
Control SdkOptionField(orvex::ICam& camera, unsigned id, int shift, int bits, Range range);
/// The range of an option that the camera gives in the one word of another, maximum in the high half and minimum in
/// the low, both unsigned; nothing when that cannot be read or is empty.
std::optional<Range> SdkPackedRange(orvex::ICam& camera, unsigned id, bool fallbackIsMinimum = true);

/// A numbered parameter of a network camera, with the range that its record gives. A parameter that the record
/// marks fixed does not exist.
Control NetControl(kavrel::NetCamera& camera, unsigned id);
/// The negative picture of a network camera, through the library's switch; it exists when the switch can be read.
Control NetNegative(kavrel::NetCamera& camera);
/// Grey video of a network camera: through the library's switch where the camera has it, else its parameter.
Control NetGrey(kavrel::NetCamera& camera);
/// The parameter that an event of a network camera reports, or nothing for a code that names none the camera has:
/// the record holds 64 parameters, and a code beyond them must not reach into it.
std::optional<unsigned> NetParameterOfEvent(const NetworkDeviceRecord& record, unsigned code);

/// A numbered property of a device of the fbs, his or sam family over the range given. `scale` multiplies the
/// device's units into the control's. A value that cannot be read is `unread`, if given.
Control PropertyControl(kavrel::FamilyDevice& device, unsigned id, std::optional<Range> range, int64_t scale = 1,
                        std::optional<int> unread = std::nullopt);
/// A numbered property, with the device's range or, for devices that tell none, the one given.
Control FamilyControl(kavrel::FamilyDevice& device, unsigned id, std::optional<Range> fallback = std::nullopt,
                      int64_t scale = 1);

/// A control of a Video4Linux device by its V4L2_CID_*. Controls that the driver marks disabled do not exist.
Control V4l2Control(kavrel::V4l2Device& device, uint32_t id);

/// Who may drive a setting of a device, as the groups of UVC devices decide by it.
enum V4l2Capability : uint32_t {
  kV4l2Automatic = 0x1,  ///< the device can set it by itself
  kV4l2Manual = 0x2,     ///< the user can set it
};

struct V4l2Modes {
  uint32_t capabilities = 0;  ///< `V4l2Capability` bits; none for a control that the driver lacks or disables
  bool automaticNow = false;  ///< the device sets it at the moment
};

/// The mode of V4L2_CID_EXPOSURE_AUTO that hands the exposure time to the device: aperture priority, which most
/// devices offer, else full automatic; nothing where the driver's menu lists neither.
std::optional<int64_t> V4l2AutomaticExposureMode(kavrel::V4l2Device& device);

/// The switch with which a driver hands a control to the device (V4L2_CID_HUE_AUTO for the hue, and so on), or 0
/// for a control that has none.
uint32_t V4l2AutomaticSwitch(uint32_t id);

/// A control can be set by hand when the driver offers it and does not make it read-only. The device can set it by
/// itself when the driver offers its automatic switch, or when it marks the control inactive, which drivers do while
/// something else decides its value; that is also when it is automatic now.
V4l2Modes V4l2ControlModes(kavrel::V4l2Device& device, uint32_t id);

}  // namespace skylarq::camera
