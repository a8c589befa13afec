// Options of the image pipeline: colour, tone, corrections and automatic exposure.
#include "sdk/camera/options/cells.h"

namespace orvex {
namespace option {
namespace {

// Reduces the mode to one bit, so the caller sees 0 or 1 whatever else the mode holds.
HRESULT GetLinear(CameraCore& camera, int32_t& value) {
  return camera.ReadEngine(&value,
                           [](const PlSettings& engine) { return (engine.processMode & kProcessModeLinear) != 0; });
}

// Changes one bit and keeps the rest of the mode. If the linear bit were 0x2, a mode of 0x5 would
// become 0x7 when switched on and stay 0x5 when switched off.
HRESULT PutLinear(CameraCore& camera, int32_t on) {
  int mode = 0;
  // A failed read has to end the put: going on with the initial 0 would clear the other bits of
  // the mode.
  RETURN_IF_FAILED(camera.ReadEngine(&mode, &PlSettings::processMode));
  return Call<&PlBase::SetProcessMode>(camera, on ? mode | kProcessModeLinear : mode & ~kProcessModeLinear);
}

// The use is a template argument so that each instance fits the table's plain getter signature.
template <DemosaicUse kUse>
HRESULT GetDemosaic(CameraCore& camera, int32_t& value) {
  return camera.pipeline.GetDemosaic(kUse, value);
}

/// The method that video and stills have in common.
HRESULT GetCommonDemosaic(CameraCore& camera, int32_t& value) {
  // When the two methods differ there is no common one, and the result is E_INVALIDARG: 2 and 2
  // answer 2, 2 and 3 fail. On a model without still sizes the video method alone decides. By then
  // the argument already holds the video method, but GetOption does not pass it on after a
  // failure.
  int32_t still = 0;
  RETURN_IF_FAILED(GetDemosaic<DemosaicUse::Video>(camera, value));
  RETURN_IF_FAILED(GetDemosaic<DemosaicUse::Still>(camera, still));
  return camera.model.stillCount == 0 || still == value ? S_OK : E_INVALIDARG;
}

// Both uses are set in one call when kUse is Both, which is why this needs no counterpart to
// GetCommonDemosaic.
template <DemosaicUse kUse>
HRESULT PutDemosaic(CameraCore& camera, int32_t method) {
  return camera.pipeline.SetDemosaic(method, kUse);
}

// The status is fetched into an unsigned local first, and the caller's value is written only once
// that has succeeded.
template <CalibrationKind kKind>
HRESULT GetCalibration(CameraCore& camera, int32_t& value) {
  uint32_t status = 0;
  RETURN_IF_FAILED(camera.pipeline.GetCalibrationStatus(kKind, status));
  return WriteRequired(&value, status);
}

// The value is passed on as raw bits, and the rows have no range, so judging it is left to
// SetCalibrationStatus. They carry kOwnLog, so the dispatcher writes no accepted line.
template <CalibrationKind kKind>
HRESULT PutCalibration(CameraCore& camera, int32_t value) {
  return camera.pipeline.SetCalibrationStatus(kKind, static_cast<uint32_t>(value));
}

// Several settings travel packed in one int. Read and put use the same form, so a value that was
// read can be put back as it is.
HRESULT GetSharpening(CameraCore& camera, int32_t& value) {
  return WriteRequired(&value, camera.pipeline.State().sharpening.Packed());
}

HRESULT PutSharpening(CameraCore& camera, int32_t value) {
  // Logged in hexadecimal because the value is packed; the row's kOwnLog suppresses the
  // dispatcher's decimal line.
  LOG_DEBUG(kPutOption, "sharpening = 0x%08x", static_cast<unsigned>(value));
  return camera.pipeline.SetUSM(static_cast<uint32_t>(value), false);
}

HRESULT GetDefectCorrection(CameraCore& camera, int32_t& value) {
  const std::optional<EngineSettings> engine = camera.pipeline.Settings();
  // Without engine settings to look at, the correction is reported as on. The test also guards the
  // dereference after it.
  return WriteRequired(&value, !engine || engine->Has(PlFlagDefect));
}

// Joins the two thresholds in the order in which PutDynamicDefect takes them apart, the first one
// in the high half.
HRESULT GetDynamicDefect(CameraCore& camera, int32_t& value) {
  return camera.ReadEngine(&value,
                           [](const PlSettings& engine) { return JoinHalves(engine.defectT1, engine.defectT2); });
}

// The high 16 bits are the first threshold and the low 16 bits the second: 0x00640032 sets 100 and
// 50. The row carries kOwnLog so that the two are logged apart and not as one number.
HRESULT PutDynamicDefect(CameraCore& camera, int32_t value) {
  LOG_DEBUG(kPutOption, "dynamic defect = %hu, %hu", HighHalf(value), LowHalf(value));
  return camera.pipeline.SetDynamicDefect(HighHalf(value), LowHalf(value));
}

HRESULT IspEnable(CameraCore& camera, int32_t value) {
  // Tested here because the row lets every put through; its flag gate applies to reads only. That
  // way the refusal is logged under this function's own name.
  if (!camera.model.Has(ModelFlag::Isp)) {
    LOG_DEBUG("IspEnable", "notimpl");
    return E_NOTIMPL;
  }
  // The exchange returns the old value, so putting 1 over 1 gives S_FALSE and 1 over 0 gives S_OK.
  // The new value only goes into the configuration; nothing is sent to the device here.
  const HRESULT result =
      camera.stream.WhileStopped([&] { return std::exchange(camera.cfg.ispEnable, value) == value ? S_FALSE : S_OK; });
  if (result == S_FALSE) LOG_DEBUG("IspEnable", "sfalse, %d", value);
  // The callable itself never fails, so a failure can only come from WhileStopped, and S_FALSE
  // does not count as one.
  if (FAILED(result)) LOG_DEBUG("IspEnable", "unexpected");
  return result;
}

// Serves both ends of the colour range, with kEnd choosing the field.
template <uint32_t PlSettings::*kEnd>
HRESULT GetPseudoColor(CameraCore& camera, int32_t& value) {
  uint32_t color = 0;
  RETURN_IF_FAILED(camera.ReadEngine(&color, kEnd));
  // The set bit tells a chosen colour from none: a colour of 0 reads as 0, while an end that was
  // never set gives E_NOTIMPL. The mask keeps that bit out of the answer.
  return color & kPseudoColorSet ? WriteRequired(&value, color & kPseudoColorMask) : E_NOTIMPL;
}

// Narrowed to a signed byte, so -1 stays -1.
HRESULT PutPseudoMap(CameraCore& camera, int32_t map) {
  return camera.pipeline.SetPseudoEnable(static_cast<int8_t>(map));
}

// Either source is enough: an offset given by the model, or a device that reports the capability.
bool HasZeroOffset(CameraCore& camera) {
  return camera.model.zeroOffset != 0 || camera.device.Supports(Capability::ZeroOffset);
}

/// Without gain control there is nothing to choose.
Option::Bounds AePolicies(CameraCore& camera) {
  // With equal bounds a camera without gain control accepts kAeTimeOnly and nothing else; any
  // other policy is E_INVALIDARG.
  return {kAeTimeOnly, camera.model.HasGain() ? kAeGainFirst : kAeTimeOnly};
}

// The range has been checked by now, so without gain control the policy can only be kAeTimeOnly.
// That changes nothing, hence S_FALSE and no call to the pipeline.
HRESULT PutAePolicy(CameraCore& camera, int32_t policy) {
  return camera.model.HasGain() ? Call<&PlBase::SetAePolicy>(camera, policy) : S_FALSE;
}

// The upper bound of both dampings and of the overexposure policy, so 1000 is accepted and 1001
// refused.
constexpr int32_t kPerMille = 1000;

constexpr OptionTexts kAePercentTexts{.accepted = "autoexposure percent = %hhu",
                                      .outOfRange = "autoexposure percent, out of range, %hhu, [%d, %d]"};
// Exists for the unsigned placeholder. The usual line prints with a sign, so a value with the top
// bit set would appear there as negative.
constexpr OptionTexts kPseudoStartTexts{.accepted = "pseudo color start = %u"};
// Replaces the accepted line only; a refused value is still worded by the row's kLogInvalid.
constexpr OptionTexts kOverPolicyTexts{.accepted = "overexp policy = %u"};

// clang-format off
constexpr Option kOptions[] = {
    {ORVEX_OPTION_HISTOGRAM, "histogram", Always, {},
     Read<&CameraSettings::histogram>, Store<&CameraSettings::histogram>},
    {ORVEX_OPTION_LINEAR, "linear", Always, {}, GetLinear, PutLinear},
    {ORVEX_OPTION_CURVE, "curve", Offers<&Model::curve>, Between<0, 2>,
     Read<&PlBase::GetCurve>, Call<&PlBase::SetCurve>, kIfChanged | kLogValueOnly},
    {ORVEX_OPTION_COLOR_MATRIX, "colormatix", Always, {},
     Read<&ControlState::colorMatrixEnable>, Call<&PlBase::EnableColorMatrix>, kColorOnly | kSwitch | kIfChanged},
    {ORVEX_OPTION_WB_GAIN, "wbgain", Always, {},
     Read<&ControlState::wbGainEnable>, Call<&PlBase::EnableWbGain>, kColorOnly | kSwitch | kIfChanged},
    {ORVEX_OPTION_AWB_CONTINUOUS, "awb continuous", IsColor, {},
     Read<&PlSettings::awbContinuous>, Call<&PlBase::SetAwbContinuous>},
    {ORVEX_OPTION_DEMOSAIC, "demosaic", Always, {},
     GetCommonDemosaic, PutDemosaic<DemosaicUse::Both>, kColorOnly},
    {ORVEX_OPTION_DEMOSAIC_VIDEO, "demosaic video", Always, {},
     GetDemosaic<DemosaicUse::Video>, PutDemosaic<DemosaicUse::Video>, kColorOnly | kIfChanged},
    {ORVEX_OPTION_DEMOSAIC_STILL, "demosaic still", Always, {},
     GetDemosaic<DemosaicUse::Still>, PutDemosaic<DemosaicUse::Still>, kColorOnly | kIfChanged},
    {ORVEX_OPTION_SHARPENING, "sharpening", Always, {}, GetSharpening, PutSharpening, kOwnLog},
    {ORVEX_OPTION_DENOISE, "denoise", Can<Capability::Denoise>, Between<0, 100>,
     Read<&ControlState::denoise>, Call<&PlBase::SetDenoise>, kRangeFirst | kIfChanged | kLogValueOnly},
    {ORVEX_OPTION_ISP, "IspEnable", Always, {}, Read<&Implcfg::ispEnable>, IspEnable, kOwnLog, Flag<ModelFlag::Isp>},
    {ORVEX_OPTION_PSEUDO_COLOR_START, "pseudo color start", Always, {},
     GetPseudoColor<&PlSettings::pseudoStart>, Call<&PlBase::SetPseudoStart>, {}, {}, E_INVALIDARG, &kPseudoStartTexts},
    {ORVEX_OPTION_PSEUDO_COLOR_END, "pseudo color end", Always, {},
     GetPseudoColor<&PlSettings::pseudoEnd>, Call<&PlBase::SetPseudoEnd>},
    {ORVEX_OPTION_PSEUDO_COLOR_ENABLE, "pseudo color enable", Always, {}, Read<&PlSettings::pseudoEnable>, PutPseudoMap},

    {ORVEX_OPTION_FFC, "ffc", Always, {},
     GetCalibration<CalibrationKind::FlatField>, PutCalibration<CalibrationKind::FlatField>, kOwnLog},
    {ORVEX_OPTION_DFC, "dfc", Always, {},
     GetCalibration<CalibrationKind::DarkField>, PutCalibration<CalibrationKind::DarkField>, kOwnLog},
    {ORVEX_OPTION_FPNC, "fpnc", Always, {},
     GetCalibration<CalibrationKind::FixedPattern>, PutCalibration<CalibrationKind::FixedPattern>, kOwnLog},
    {ORVEX_OPTION_FPNC_HARDWARE, "fpnc hw", Can<Capability::HwFpnc>, {}, {}, Call<&Cam::bSetFpncHw>},
    {ORVEX_OPTION_DEFECT_PIXEL, "defect pixel", Always, {}, GetDefectCorrection, Call<&PlBase::SetDefectEanble>},
    {ORVEX_OPTION_DEFECT_HARDWARE, "defect hw", Can<Capability::HwDefect>, {},
     Read<&ControlState::defectHw>, Call<&PlBase::SetDefectHW>},
    {ORVEX_OPTION_DEFECT_SOFTWARE, "defect sw", Always, {}, {}, Call<&PlBase::SetDefectSW>},
    {ORVEX_OPTION_DYNAMIC_DEFECT, "dynamic defect", Always, {}, GetDynamicDefect, PutDynamicDefect, kOwnLog},
    {ORVEX_OPTION_ZERO_OFFSET, "zero offset", HasZeroOffset, {},
     Read<&ControlState::zeroOffset>, Call<&PlBase::SetZeroOffset>},

    {ORVEX_OPTION_AUTOEXP_POLICY, "autoexp policy", Always, AePolicies,
     Read<&PlSettings::aePolicy>, PutAePolicy, kIfChanged | kLogInvalid},
    {ORVEX_OPTION_AUTOEXP_THRESHOLD, "autoexp threshold", Always, Between<2, 15>,
     Read<&PlSettings::aeThreshold>, Call<&PlBase::SetAeThreshold>},
    {ORVEX_OPTION_AUTOEXP_THRESHOLD_TRIGGER, "autoexp thld trigger", Always, Between<2, 64>,
     Read<&PlSettings::aeThldTrigger>, Call<&PlBase::SetAeThldTrigger>},
    {ORVEX_OPTION_AUTOEXP_PERCENT, "autoexposure percent", Always, Between<0, 100>,
     Read<&PlSettings::aePercent>, Call<&PlBase::SetAePercent>, {}, {}, E_INVALIDARG, &kAePercentTexts},
    {ORVEX_OPTION_AUTOEXP_TRIGGER, "autoexpo trigger", Always, {},
     Read<&ControlState::aeInTrigger>, Call<&PlBase::PutAeInTrigger>, kSwitch | kIfChanged},
    {ORVEX_OPTION_AUTOEXP_TIME_DAMP, "autoexp expotime damp", Always, Between<0, kPerMille>,
     Read<&PlSettings::expoTimeDamp>, Call<&PlBase::SetExpoTimeDamp>},
    {ORVEX_OPTION_AUTOEXP_GAIN_DAMP, "autoexp gain damp", Always, Between<0, kPerMille>,
     Read<&PlSettings::expoGainDamp>, Call<&PlBase::SetExpoGainDamp>},
    {ORVEX_OPTION_OVEREXP_POLICY, "overexp policy", Always, Between<0, kPerMille>,
     Read<&PlSettings::overexposure>, Call<&PlBase::SetOverPolicy>, kIfChanged | kLogInvalid, {}, E_INVALIDARG,
     &kOverPolicyTexts},
    ReadOnly(ORVEX_OPTION_AUTOEXP_STATUS, Always, Read<&PlBase::GetAeConverged>),
};
// clang-format on

}  // namespace
}  // namespace option

// Searched second by FindOption, after the stream options and before those of the sensor and the
// device.
std::span<const Option> ImageOptions() { return option::kOptions; }

}  // namespace orvex
