/*
 * Gives the groups of family devices their property tables and the gain of his devices.
 * `FamilyGroup` keeps a reference to the table that `TableOf` picks, which holds because the
 * tables are static. The control from `HisGainControl` asks the device again at each read and
 * write, so the device must outlive it.
 */
#include "viewer/camera/family_group.h"

#include <linux/videodev2.h>

#include <optional>

namespace skylarq::camera::family_detail {

bool HasStandardGain(FamilyDevice& device) {
  const std::optional<kavrel::PropertyRange> told = device.StandardRange(kavrel::Standard::Gain);
  // A range whose ends meet, such as 0 to 0, counts as no gain.
  return told && told->minimum < told->maximum;
}

namespace {

/// Whether a his device exposes by itself, as its generation tells it.
bool HisExposesByItself(FamilyDevice& device) {
  // Must split the generations as `FamilyExposureGroup::UsesStandardSwitch` does; one that cannot
  // be read counts as 0.
  if (device.Get(kavrel::his::kGeneration).value_or(0) >= kavrel::his::kSwitchingGeneration) {
    return device.Get(kavrel::his::kAutoExposure).value_or(0) != 0;
  }
  const std::optional<kavrel::StandardValue> exposure = device.GetStandard(kavrel::Standard::Exposure);
  return exposure && (exposure->flags & kavrel::kFlagAuto) != 0;
}

}  // namespace

Control HisGainControl(FamilyDevice& device, kavrel::V4l2Device* v4l2, HisGainFlags flags) {
  using kavrel::Standard;
  // With neither source the control has no range, and `AddRow` then makes no row.
  if (!HasStandardGain(device)) return v4l2 ? V4l2Control(*v4l2, V4L2_CID_GAIN) : Control(std::nullopt, {}, {});
  const kavrel::PropertyRange told = *device.StandardRange(Standard::Gain);
  return Control(
      Range{told.minimum, told.maximum, told.initial},
      [&device]() -> std::optional<int64_t> {
        const std::optional<kavrel::StandardValue> gain = device.GetStandard(Standard::Gain);
        return gain ? std::optional<int64_t>(gain->value) : std::nullopt;
      },
      [&device, flags](int64_t gain) {
        // Asked at each write, since a preset may have switched automatic exposure just before.
        // `Manual` skips the question to the device.
        const bool automatic = flags == HisGainFlags::AsExposure && HisExposesByItself(device);
        device.PutStandard(Standard::Gain, static_cast<int>(gain), automatic ? kavrel::kFlagAuto : kavrel::kFlagManual);
        return ORVEX_S_OK;
      });
}

bool IsOlderHis(FamilyDevice& device) {
  return device.Family() == UvcFamily::His &&
         device.Get(kavrel::his::kGeneration).value_or(0) < kavrel::his::kNewerGeneration;
}

const FamilyTable& TableOf(UvcFamily family) {
  using namespace kavrel;
  // Filled by position, so the order must follow the fields of `FamilyTable`. Times are in
  // microseconds: the default of 16000 is 16 in the device's milliseconds.
  static const FamilyTable kFbs{
      fbs::kAutoExposure,   fbs::kExposureMs,   fbs::kGain,  fbs::kTarget,
      fbs::kBalanceMode,    fbs::kRed,          0,           fbs::kBlue,
      fbs::kFlipHorizontal, fbs::kFlipVertical, kUsPerMs,    {kUsPerMs, 999 * kUsPerMs, 16 * kUsPerMs},
      {0, 63, 0},           {0, 19, 9},         {0, 63, 18}, {0, 63, 20}};
  // The gain of 0 sends `FamilyExposureGroup::GainControl` to `HisGainControl`.
  static const FamilyTable kHis{his::kAutoExposure,
                                his::kExposureMs,
                                0,
                                his::kTarget,
                                his::kBalanceMode,
                                his::kRed,
                                his::kGreen,
                                his::kBlue,
                                his::kFlipHorizontal,
                                his::kFlipVertical,
                                kUsPerMs,
                                kNoRange,
                                kNoRange,
                                kNoRange,
                                kNoRange,
                                kNoRange};
  // A scale of 1 also makes the exposure group show and ask for times in microseconds. The
  // target's default of 48 gives way to the device's own if that lies within 16 to 208: 60
  // replaces it, 10 does not.
  static const FamilyTable kSam{sam::kAutoExposure,
                                sam::kExposureUs,
                                sam::kGain,
                                sam::kTarget,
                                sam::kBalanceMode,
                                sam::kRed,
                                sam::kGreen,
                                sam::kBlue,
                                sam::kFlipHorizontal,
                                sam::kFlipVertical,
                                1,
                                kNoRange,
                                kNoRange,
                                {16, 208, 48},
                                kNoRange,
                                kNoRange};
  return family == UvcFamily::Fbs ? kFbs : family == UvcFamily::His ? kHis : kSam;
}

}  // namespace skylarq::camera::family_detail
