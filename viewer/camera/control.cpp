/*
 * Turns the settings of SDK, network, family and V4L2 cameras into uniform Control objects. The
 * factories probe the device while they build a control, fix its range from the answer, and leave
 * the range empty when the setting is missing. After that, Get and Set go straight to the device
 * through the stored functions, so no value is cached here. Those functions hold the device by
 * reference, which means that the device must outlive its controls. Set checks existence and range
 * before it calls the writer, and the narrowing casts in the writers rely on that.
 */
#include "viewer/camera/control.h"

#include <linux/videodev2.h>

#include <array>

#include "include/orvex/options.h"
#include "viewer/base/app_settings.h"

namespace skylarq::camera {
namespace {

using orvex::ICam;

// Ranges list minimum, maximum and the value that Reset restores: this target runs from 16 to 220
// and goes back to 120. The constants serve settings for which the code asks the camera only
// whether it answers, not for its limits.
constexpr Range kAutoTarget{16, 220, 120};
constexpr Range kTemperature{2000, 15000, 6503};
constexpr Range kTint{200, 2500, 1000};
constexpr Range kChannelGain{-127, 127, 0};
constexpr Range kHue{-180, 180, 0};
constexpr Range kSaturation{0, 255, 128};
constexpr Range kSigned255{-255, 255, 0};
constexpr int kGammaMinimum = 20;
constexpr int kGammaDefault = 100;
// The low and the high end share the bounds 0 to 255 and differ only in the default, so resetting
// both gives the full range again.
constexpr Range kLevel{0, 255, 0};
constexpr Range kLevelHigh{0, 255, 255};
// The SDK fills arrays of this size through bare pointers, so the number must not fall below the
// four entries that it writes: red, green, blue and grey.
constexpr int kChannels = 4;
/// The cooler target range comes as maximum << 16 | minimum, both signed.
constexpr int kHalfShift = 16;
constexpr uint32_t kHalfMask = 0xFFFF;
// In tenths of a degree: -50.0 to 40.0 with a default of -10.0, used when the camera gives no
// usable range of its own.
constexpr Range kFallbackCoolerTarget{-500, 400, -100};

/// Called after the read, never beside it: the order in which arguments are evaluated is not fixed.
std::optional<int64_t> Read(HRESULT result, int64_t value) {
  // Any result from zero up is a success, as usual for an HRESULT; only negative ones turn into no
  // value.
  return result >= 0 ? std::optional<int64_t>(value) : std::nullopt;
}

/// Whether the camera answers `get`, asked once when the control is made.
template <typename Value>
bool Answers(ICam& camera, HRESULT (ICam::*get)(Value*)) {
  Value probe{};
  return (camera.*get)(&probe) >= 0;
}

/// A setting that the camera reads through `get` and writes through `put`, in whatever types the two take.
template <typename Value, typename Argument>
Control AccessorControl(ICam& camera, std::optional<Range> range, HRESULT (ICam::*get)(Value*),
                        HRESULT (ICam::*put)(Argument)) {
  // The range is settled here for the life of the control, while the two functions ask the camera
  // at every call. They keep a reference to the camera and copies of the member pointers.
  return Control(
      range,
      [&camera, get] {
        Value value{};
        const HRESULT result = (camera.*get)(&value);
        return Read(result, value);
      },
      [&camera, put](int64_t value) { return (camera.*put)(static_cast<Argument>(value)); });
}

/// A setting read and written as one int.
Control IntControl(ICam& camera, Range range, HRESULT (ICam::*get)(int*), HRESULT (ICam::*put)(int)) {
  // A getter that fails at this moment leaves the control without a range for good; a new control
  // has to be made to ask again.
  return AccessorControl(camera, Answers(camera, get) ? std::optional(range) : std::nullopt, get, put);
}

Control ExposureTime(ICam& camera) {
  unsigned minimum = 0, maximum = 0, initial = 0;
  // Equal limits still count as an exposure time that exists, with one allowed value. The gain
  // below is stricter and needs at least two values.
  const bool exists = camera.get_ExpTimeRange(&minimum, &maximum, &initial) >= 0 && minimum <= maximum;
  return AccessorControl(camera, exists ? std::optional(Range{minimum, maximum, initial}) : std::nullopt,
                         &ICam::get_ExpoTime, &ICam::put_ExpoTime);
}

Control Gain(ICam& camera) {
  unsigned short minimum = 0, maximum = 0, initial = 0;
  // A camera that reports the same minimum and maximum has no gain to adjust, so the comparison is
  // strict.
  const bool exists = camera.get_ExpoAGainRange(&minimum, &maximum, &initial) >= 0 && minimum < maximum;
  return AccessorControl(camera, exists ? std::optional(Range{minimum, maximum, initial}) : std::nullopt,
                         &ICam::get_ExpoAGain, &ICam::put_ExpoAGain);
}

Control AutoTarget(ICam& camera) {
  return AccessorControl(camera, Answers(camera, &ICam::get_AutoExpoTarget) ? std::optional(kAutoTarget) : std::nullopt,
                         &ICam::get_AutoExpoTarget, &ICam::put_AutoExpoTarget);
}

/// Temperature and tint are set together; each control keeps the other's value.
Control TempTint(ICam& camera, bool temperature) {
  // Only the result of this call matters; the two values are read anew whenever the control is
  // used.
  int probeTemperature = 0, probeTint = 0;
  const bool exists = camera.get_TempTint(&probeTemperature, &probeTint) >= 0;
  return Control(
      exists ? std::optional(temperature ? kTemperature : kTint) : std::nullopt,
      [&camera, temperature] {
        int t = 0, tint = 0;
        const HRESULT result = camera.get_TempTint(&t, &tint);
        return Read(result, temperature ? t : tint);
      },
      [&camera, temperature](int64_t value) {
        int t = 0, tint = 0;
        // The camera takes both values in one call, so the other one must be read first. If that
        // read fails, nothing is written, as the zero in its place would otherwise overwrite the
        // real value.
        if (const HRESULT result = camera.get_TempTint(&t, &tint); result < 0) return result;
        (temperature ? t : tint) = static_cast<int>(value);
        return camera.put_TempTint(t, tint);
      });
}

Control ChannelGain(ICam& camera, int channel) {
  std::array<int, 3> probe{};
  const bool exists = camera.get_WhiteBalanceGain(probe.data()) >= 0;
  return Control(
      exists ? std::optional(kChannelGain) : std::nullopt,
      [&camera, channel] {
        std::array<int, 3> gains{};
        const HRESULT result = camera.get_WhiteBalanceGain(gains.data());
        return Read(result, gains[channel]);
      },
      [&camera, channel](int64_t value) {
        // All three gains are read, one is replaced and all are sent back. With gains of 10, 0 and
        // -5, setting channel 1 to 20 sends 10, 20 and -5. A failed read ends the write before
        // zeros could reach the camera.
        std::array<int, 3> gains{};
        if (const HRESULT result = camera.get_WhiteBalanceGain(gains.data()); result < 0) return result;
        gains[channel] = static_cast<int>(value);
        return camera.put_WhiteBalanceGain(gains.data());
      });
}

/// One end of the level range of one channel; the camera takes all eight values at once. Entry 0 is red, as the
/// pipeline applies it.
Control Level(ICam& camera, int channel, bool high) {
  std::array<unsigned short, kChannels> probeLow{}, probeHigh{};
  const bool exists = camera.get_LevelRange(probeLow.data(), probeHigh.data()) >= 0;
  return Control(
      exists ? std::optional(high ? kLevelHigh : kLevel) : std::nullopt,
      [&camera, channel, high] {
        std::array<unsigned short, kChannels> low{}, highs{};
        const HRESULT result = camera.get_LevelRange(low.data(), highs.data());
        return Read(result, (high ? highs : low)[channel]);
      },
      [&camera, channel, high](int64_t value) {
        // Both arrays must come from the camera before one entry changes, because the write
        // replaces all eight values. Setting the high end of channel 2 leaves the other seven as
        // they were just read.
        std::array<unsigned short, kChannels> low{}, highs{};
        if (const HRESULT result = camera.get_LevelRange(low.data(), highs.data()); result < 0) return result;
        (high ? highs : low)[channel] = static_cast<unsigned short>(value);
        return camera.put_LevelRange(low.data(), highs.data());
      });
}

/// A speed from 0 to the camera's highest, which is nothing for a camera without one.
template <typename Argument>
Control SpeedControl(ICam& camera, HRESULT maximum, HRESULT (ICam::*get)(unsigned short*),
                     HRESULT (ICam::*put)(Argument)) {
  // The highest speed arrives as the HRESULT itself, so a negative number is an error and zero
  // means no speeds; neither gives a control. Otherwise the maximum also serves as the default,
  // and Reset goes to full speed.
  const bool exists = maximum > 0 && Answers(camera, get);
  return AccessorControl(camera, exists ? std::optional(Range{0, maximum, maximum}) : std::nullopt, get, put);
}

Control Fan(ICam& camera) { return SpeedControl(camera, camera.get_FanMaxSpeed(), &ICam::get_Fan, &ICam::put_Fan); }

Control CoolerTarget(ICam& camera) {
  Range range = kFallbackCoolerTarget;
  // The halves are signed, so each passes through int16_t. For 0x0190FE0C the low half 0xFE0C
  // becomes -500 and the high half 0x0190 becomes 400. The shift is done unsigned to keep the sign
  // of the word out of it.
  if (int packed = 0; camera.get_Option(ORVEX_OPTION_TEC_TARGET_RANGE, &packed) >= 0) {
    const auto minimum = static_cast<int16_t>(packed & kHalfMask);
    const auto maximum = static_cast<int16_t>(static_cast<uint32_t>(packed) >> kHalfShift);
    // An empty or reversed range is ignored and the fallback stays. The default is pulled into the
    // camera's range, since Set would refuse a Reset to a value outside it: for -50 to 200, the
    // default of -100 becomes -50.
    if (minimum < maximum) range = {minimum, maximum, std::clamp<int64_t>(range.fallback, minimum, maximum)};
  }
  return IntControl(camera, range, &ICam::get_TECTarget, &ICam::put_TECTarget);
}

Control Speed(ICam& camera) { return SpeedControl(camera, camera.get_MaxSpeed(), &ICam::get_Speed, &ICam::put_Speed); }

/// The SDK is told the user's largest gamma, and takes gammas up to it.
Control Gamma(ICam& camera) {
  // The upper limit is read from the settings when the control is made, so a later change of the
  // setting reaches only controls made after it.
  return IntControl(camera, {kGammaMinimum, settings::kMaxGamma.Get(), kGammaDefault}, &ICam::get_Gamma,
                    &ICam::put_Gamma);
}

}  // namespace

bool HasSdkOption(ICam& camera, unsigned id) { return camera.get_Option(id, nullptr) != ORVEX_E_NOTIMPL; }

Control SdkOption(ICam& camera, unsigned id, Range range) {
  // Existence rests on the camera knowing the option, not on a successful read, so Get may return
  // nothing for a control that exists. A reversed range would accept no value and counts as
  // missing.
  const bool exists = HasSdkOption(camera, id) && range.minimum <= range.maximum;
  return Control(
      exists ? std::optional(range) : std::nullopt,
      [&camera, id] {
        int value = 0;
        const HRESULT result = camera.get_Option(id, &value);
        return Read(result, value);
      },
      [&camera, id](int64_t value) { return camera.put_Option(id, static_cast<int>(value)); });
}

Control SdkOptionField(ICam& camera, unsigned id, int shift, int bits, Range range) {
  // Shifting a 32-bit number by 32 is undefined in C++, so a field of the full width gets its mask
  // directly. For 8 bits the mask is 0xFF.
  const uint32_t mask = bits >= 32 ? ~0u : (1u << bits) - 1;
  const bool exists = HasSdkOption(camera, id) && range.minimum <= range.maximum;
  return Control(
      exists ? std::optional(range) : std::nullopt,
      [&camera, id, shift, mask] {
        int word = 0;
        const HRESULT result = camera.get_Option(id, &word);
        // The word is shifted as unsigned so that no sign bits move in from above. With a shift of
        // 8 and 8 bits, 0x12345678 gives 0x56.
        return Read(result, (static_cast<uint32_t>(word) >> shift) & mask);
      },
      [&camera, id, shift, mask](int64_t value) {
        int word = 0;
        if (const HRESULT result = camera.get_Option(id, &word); result < 0) return result;
        // Clears the field and then fills it: with a shift of 8 and 8 bits, writing 0x9A into
        // 0x12345678 first gives 0x12340078 and then 0x12349A78. Masking the value keeps excess
        // bits out of the neighbouring fields.
        uint32_t packed = static_cast<uint32_t>(word) & ~(mask << shift);
        packed |= (static_cast<uint32_t>(value) & mask) << shift;
        return camera.put_Option(id, static_cast<int>(packed));
      });
}

std::optional<Range> SdkPackedRange(ICam& camera, unsigned id, bool fallbackIsMinimum) {
  int packed = 0;
  if (camera.get_Option(id, &packed) < 0) return std::nullopt;
  // Both halves stay unsigned, unlike those of the cooler target: 0x00640001 gives 1 to 100, and
  // 0xFFFF means 65535 rather than -1.
  const int64_t minimum = static_cast<uint32_t>(packed) & kHalfMask;
  const int64_t maximum = static_cast<uint32_t>(packed) >> kHalfShift;
  if (minimum > maximum) return std::nullopt;
  return Range{minimum, maximum, fallbackIsMinimum ? minimum : maximum};
}

HRESULT Control::Set(int64_t value) const {
  // Existence comes first because the next line dereferences the range. Reset passes through here
  // too, so a default outside the range is refused like any other value.
  if (!Exists()) return ORVEX_E_NOTIMPL;
  if (!range_->Contains(value)) return ORVEX_E_INVALIDARG;
  return write_(value);
}

std::optional<unsigned> NetParameterOfEvent(const NetworkDeviceRecord& record, unsigned code) {
  // The bound must be tested before the record is indexed; the short circuit keeps a code that is
  // too large away from the array.
  if (code >= QUINTEL_PARA_COUNT || record.parameters[code].fixed) return std::nullopt;
  return code;
}

Control NetControl(kavrel::NetCamera& camera, unsigned id) {
  std::optional<Range> range;
  // The record is indexed only once the camera has confirmed the id. A parameter with reversed
  // limits is left without a range and so does not exist.
  if (camera.Has(id)) {
    const QuintelParameter& parameter = camera.Record().parameters[id];
    if (parameter.minimum <= parameter.maximum) range = Range{parameter.minimum, parameter.maximum, parameter.initial};
  }
  return Control(
      range, [&camera, id]() -> std::optional<int64_t> { return camera.GetPara(id); },
      [&camera, id](int64_t value) { return camera.PutPara(id, static_cast<int>(value)); });
}

namespace {

Control NetSwitch(kavrel::NetCamera& camera, std::optional<bool> (kavrel::NetCamera::*get)(),
                  HRESULT (kavrel::NetCamera::*set)(bool)) {
  std::optional<Range> range;
  // This tests whether the switch gave an answer, not whether it is on: a switch that reads as off
  // still makes the control exist.
  if ((camera.*get)()) range = kSwitchRange;
  return Control(
      range,
      [&camera, get]() -> std::optional<int64_t> {
        const std::optional<bool> on = (camera.*get)();
        return on ? std::optional<int64_t>(*on ? 1 : 0) : std::nullopt;
      },
      [&camera, set](int64_t on) { return (camera.*set)(on != 0); });
}

}  // namespace

Control NetNegative(kavrel::NetCamera& camera) {
  return NetSwitch(camera, &kavrel::NetCamera::Negative, &kavrel::NetCamera::SetNegative);
}

Control NetGrey(kavrel::NetCamera& camera) {
  if (camera.HasFlag(QUINTEL_FLAG_CHROME))
    return NetSwitch(camera, &kavrel::NetCamera::Grey, &kavrel::NetCamera::SetGrey);
  return NetControl(camera, QUINTEL_PARA_GREY);
}

// The scale must not be zero, since writes divide by it. The range is in the control's units,
// already scaled, whereas the value for a failed read is in the device's.
Control PropertyControl(kavrel::FamilyDevice& device, unsigned id, std::optional<Range> range, int64_t scale,
                        std::optional<int> unread) {
  return Control(
      range,
      [&device, id, scale, unread]() -> std::optional<int64_t> {
        std::optional<int> value = device.Get(id);
        // The substitute goes in before scaling, so a substitute of 3 with a scale of 10 reads as
        // 30.
        if (!value) value = unread;
        return value ? std::optional<int64_t>(*value * scale) : std::nullopt;
      },
      [&device, id, scale](int64_t value) {
        // Whole-number division drops what the device cannot express: with a scale of 100, writing
        // 550 puts 5, which reads back as 500.
        device.Put(id, static_cast<int>(value / scale));
        return ORVEX_S_OK;
      });
}

Control FamilyControl(kavrel::FamilyDevice& device, unsigned id, std::optional<Range> fallback, int64_t scale) {
  std::optional<Range> range;
  // The device's own range wins and is scaled here: 1 to 10 with a scale of 100 becomes 100 to
  // 1000. When it is absent or reversed, a property that can be read takes the given range, which
  // must already be in the control's units. Without either, the control does not exist.
  if (const std::optional<kavrel::PropertyRange> told = device.Range(id); told && told->minimum <= told->maximum) {
    range = Range{told->minimum * scale, told->maximum * scale, told->initial * scale};
  } else if (device.Get(id)) {
    range = fallback;
  }
  return PropertyControl(device, id, range, scale);
}

Control V4l2Control(kavrel::V4l2Device& device, uint32_t id) {
  v4l2_queryctrl query{};
  query.id = id;
  const bool exists = device.Ioctl(VIDIOC_QUERYCTRL, &query) == 0 && !(query.flags & V4L2_CTRL_FLAG_DISABLED) &&
                      query.minimum <= query.maximum;
  return Control(
      exists ? std::optional(Range{query.minimum, query.maximum, query.default_value}) : std::nullopt,
      [&device, id]() -> std::optional<int64_t> {
        v4l2_control control{.id = id, .value = 0};
        if (device.Ioctl(VIDIOC_G_CTRL, &control) != 0) return std::nullopt;
        return control.value;
      },
      [&device, id](int64_t value) {
        v4l2_control control{.id = id, .value = static_cast<int32_t>(value)};
        // The reason for a failed ioctl is not passed on; callers see one general failure code.
        return device.Ioctl(VIDIOC_S_CTRL, &control) == 0 ? ORVEX_S_OK : ORVEX_E_FAIL;
      });
}

namespace {

/// Whether the driver takes `value` for the control that `query` describes: within its range, and for a menu one of
/// the items that it lists, as menus may leave gaps.
bool V4l2Offers(kavrel::V4l2Device& device, const v4l2_queryctrl& query, int64_t value) {
  if (value < query.minimum || value > query.maximum) return false;
  if (query.type != V4L2_CTRL_TYPE_MENU && query.type != V4L2_CTRL_TYPE_INTEGER_MENU) return true;
  // The query fails for an index that the menu leaves out, and that failure is the answer wanted
  // here; the item's name is not used.
  v4l2_querymenu item{};
  item.id = query.id;
  item.index = static_cast<uint32_t>(value);
  return device.Ioctl(VIDIOC_QUERYMENU, &item) == 0;
}

}  // namespace

std::optional<int64_t> V4l2AutomaticExposureMode(kavrel::V4l2Device& device) {
  v4l2_queryctrl query{};
  query.id = V4L2_CID_EXPOSURE_AUTO;
  if (device.Ioctl(VIDIOC_QUERYCTRL, &query) != 0 || (query.flags & V4L2_CTRL_FLAG_DISABLED)) return std::nullopt;
  // The order is the preference. A menu that runs from 0 to 3 and lists only 1 and 3 yields 3,
  // aperture priority, at the first try. If it ends at 1, aperture priority is out of range and 0,
  // full automatic, is tried next.
  for (const int64_t mode : {V4L2_EXPOSURE_APERTURE_PRIORITY, V4L2_EXPOSURE_AUTO}) {
    if (V4l2Offers(device, query, mode)) return mode;
  }
  return std::nullopt;
}

// Several controls can share a switch: white balance temperature, red balance and blue balance all
// map to the same one, so turning it for one hands over all three. Callers take 0 as no switch,
// never as an id to query.
uint32_t V4l2AutomaticSwitch(uint32_t id) {
  switch (id) {
    case V4L2_CID_HUE: return V4L2_CID_HUE_AUTO;
    case V4L2_CID_BRIGHTNESS: return V4L2_CID_AUTOBRIGHTNESS;
    case V4L2_CID_GAIN: return V4L2_CID_AUTOGAIN;
    case V4L2_CID_WHITE_BALANCE_TEMPERATURE:
    case V4L2_CID_RED_BALANCE:
    case V4L2_CID_BLUE_BALANCE: return V4L2_CID_AUTO_WHITE_BALANCE;
    case V4L2_CID_EXPOSURE:
    case V4L2_CID_EXPOSURE_ABSOLUTE: return V4L2_CID_EXPOSURE_AUTO;
    case V4L2_CID_FOCUS_ABSOLUTE:
    case V4L2_CID_FOCUS_RELATIVE: return V4L2_CID_FOCUS_AUTO;
    default: return 0;
  }
}

// Evidence comes from the control's own flags and from its automatic switch, and each can only add
// to the result. An exposure time that is writable but inactive, under aperture priority, ends
// with both capability bits and automaticNow set.
V4l2Modes V4l2ControlModes(kavrel::V4l2Device& device, uint32_t id) {
  V4l2Modes modes;
  v4l2_queryctrl query{};
  query.id = id;
  if (device.Ioctl(VIDIOC_QUERYCTRL, &query) != 0 || (query.flags & V4L2_CTRL_FLAG_DISABLED)) return modes;
  if (!(query.flags & V4L2_CTRL_FLAG_READ_ONLY)) modes.capabilities |= kV4l2Manual;
  // Looked at before the switch, so that a control with no known switch can still count as
  // automatic.
  if (query.flags & V4L2_CTRL_FLAG_INACTIVE) {
    modes.capabilities |= kV4l2Automatic;
    modes.automaticNow = true;
  }
  const uint32_t automatic = V4l2AutomaticSwitch(id);
  if (!automatic) return modes;
  const Control toggle = V4l2Control(device, automatic);
  if (!toggle.Exists()) return modes;
  // A menu of exposure modes may offer none that leaves the time to the device.
  if (automatic == V4L2_CID_EXPOSURE_AUTO && !V4l2AutomaticExposureMode(device)) return modes;
  modes.capabilities |= kV4l2Automatic;
  // If the switch cannot be read, the verdict from the inactive flag stands. A switch that reads
  // as off does not clear that verdict either.
  if (const std::optional<int64_t> on = toggle.Get()) {
    // The exposure switch has four modes, two of which leave the time to the device.
    modes.automaticNow |= automatic == V4L2_CID_EXPOSURE_AUTO
                              ? *on == V4L2_EXPOSURE_AUTO || *on == V4L2_EXPOSURE_APERTURE_PRIORITY
                              : *on != 0;
  }
  return modes;
}

Control SdkControl(ICam& camera, SdkSetting setting) {
  using enum SdkSetting;
  switch (setting) {
    // The enumerators brought in above hide the functions of the same names, so those calls are
    // qualified. Before the double colon, camera means the namespace and not the parameter.
    case ExposureTime: return camera::ExposureTime(camera);
    case Gain: return camera::Gain(camera);
    case AutoExposure: return IntControl(camera, kSwitchRange, &ICam::get_AutoExpoEnable, &ICam::put_AutoExpoEnable);
    case AutoExposureTarget: return AutoTarget(camera);
    case Temperature: return TempTint(camera, true);
    case Tint: return TempTint(camera, false);
    case RedGain: return ChannelGain(camera, 0);
    case GreenGain: return ChannelGain(camera, 1);
    case BlueGain: return ChannelGain(camera, 2);
    case Hue: return IntControl(camera, kHue, &ICam::get_Hue, &ICam::put_Hue);
    case Saturation: return IntControl(camera, kSaturation, &ICam::get_Saturation, &ICam::put_Saturation);
    case Brightness: return IntControl(camera, kSigned255, &ICam::get_Brightness, &ICam::put_Brightness);
    case Contrast: return IntControl(camera, kSigned255, &ICam::get_Contrast, &ICam::put_Contrast);
    case camera::SdkSetting::Gamma: return camera::Gamma(camera);
    case LevelLowRed:
    case LevelLowGreen:
    case LevelLowBlue:
    // The channel is the distance from the first enumerator of the group, so the four must stay
    // adjacent and in the order red, green, blue, grey. For the high ends below, LevelHighBlue
    // gives 2.
    case LevelLowGrey: return Level(camera, static_cast<int>(setting) - static_cast<int>(LevelLowRed), false);
    case LevelHighRed:
    case LevelHighGreen:
    case LevelHighBlue:
    case LevelHighGrey: return Level(camera, static_cast<int>(setting) - static_cast<int>(LevelHighRed), true);
    case camera::SdkSetting::Fan: return camera::Fan(camera);
    case Cooler: return IntControl(camera, kSwitchRange, &ICam::get_TEC, &ICam::put_TEC);
    case camera::SdkSetting::CoolerTarget: return camera::CoolerTarget(camera);
    case Negative: return IntControl(camera, kSwitchRange, &ICam::get_Negative, &ICam::put_Negative);
    case camera::SdkSetting::Speed: return camera::Speed(camera);
    case PowerFrequency:
      // Contains compares plain numbers, so the first constant has to be the lowest of the
      // frequencies and the second the highest.
      return IntControl(camera, {ORVEX_HZ_60, ORVEX_HZ_DC, ORVEX_HZ_60}, &ICam::get_HZ, &ICam::put_HZ);
    case Grey: return IntControl(camera, kSwitchRange, &ICam::get_Chrome, &ICam::put_Chrome);
    case Skip: return IntControl(camera, kSwitchRange, &ICam::get_Mode, &ICam::put_Mode);
  }
  // Reached only by a number that matches no enumerator. The empty functions are never called,
  // because Get, Set and Reset check for a range first.
  return Control(std::nullopt, {}, {});
}

}  // namespace skylarq::camera
