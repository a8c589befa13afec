/*
 * Decides which groups the pane offers for an SDK camera. Probe puts its questions to the camera
 * and its model descriptor and stores the answers in CameraTraits. The conditions above the table
 * read only those traits, so choosing groups asks the camera nothing more. Each row of the table
 * joins a group's id and texts with its condition and the function that makes it.
 */
#include "include/orvex/options.h"
#include "viewer/base/oem_config.h"
#include "viewer/camera/camera_group.h"
#include "viewer/camera/control.h"
#include "viewer/camera/sdk_groups.h"
#include "viewer/camera/wheel.h"

namespace skylarq::camera {
namespace {
// Has the signature of the other conditions so that it fits the same column: for groups that no
// trait rules out.
constexpr bool Always(const CameraTraits&) { return true; }
constexpr bool Colour(const CameraTraits& traits) { return traits.colour; }
// A fan without a cooler is enough.
constexpr bool Cooled(const CameraTraits& traits) { return traits.cooler || traits.fan; }
constexpr bool Heated(const CameraTraits& traits) { return traits.heater; }
constexpr bool HasConversionGain(const CameraTraits& traits) {
  return traits.conversionGain != CameraTraits::ConversionGain::None;
}
/// The format group stands high in astronomy, where it matters most, and lower otherwise.
template <bool inAstronomy, CameraTraits::Format kind>
constexpr bool FormatGroupHere(const CameraTraits& traits) {
  // The same group stands in the table twice, once for each value of inAstronomy, and a camera can
  // match only one of the two. The kind works likewise, as the traits hold a single format.
  return traits.astronomy == inAstronomy && traits.format == kind;
}
using enum CameraTraits::Format;
constexpr bool NotAstronomy(const CameraTraits& traits) { return !traits.astronomy; }
/// Only the layouts of the trigger cameras have room for the sensor's own defect correction.
constexpr bool HardwareDefectHere(const CameraTraits& traits) {
  return traits.hardwareDefect && IsTriggerLayout(traits.layout);
}
constexpr bool Astronomy(const CameraTraits& traits) { return traits.astronomy; }
/// A trigger camera's exposure and gain are in its capture group, with those of triggered frames.
constexpr bool OwnExposureGroup(const CameraTraits& traits) { return !IsTriggerLayout(traits.layout); }

/// A condition on one of the traits that say whether the camera has an option.
template <bool CameraTraits::*flag>
constexpr bool Has(const CameraTraits& traits) {
  // The flag is a template argument, so each use is a plain function with nothing captured, as the
  // table needs.
  return traits.*flag;
}

// The order of the tests decides. Without a descriptor or a trigger flag the layout is the
// ordinary one; then missing gain support outweighs the still count. With a trigger flag and gain
// support, a stillCount of 2 gives Trigger2 and 0 gives Trigger1.
Layout SdkLayout(orvex::ICam& camera, const OrvexModelDescriptor* model) {
  if (!model || !(model->flags & ORVEX_FLAGS_TRIGGER)) return Layout::Sdk;
  // Zero and a negative answer both count as no gain support.
  if (camera.query_Capability("issupportgain") <= 0) return Layout::Gh;
  return model->stillCount ? Layout::Trigger2 : Layout::Trigger1;
}

// Rows may share an id, as the format groups do, as long as their conditions exclude each other;
// otherwise one camera would get the same group twice. A new kind of format needs a row for
// astronomy and another for the rest.
constexpr GroupSpec kSdkGroups[] = {
    {GroupId::Capture, "", "ids_capres", Always, MakeCaptureGroup},
    {GroupId::Exposure, "", "ids_expandgain", OwnExposureGroup, MakeExposureGroup},
    {GroupId::Focus, "focus", "ids_focus", HasLens<CameraTraits::Lens::FocusMotor>, MakeLensGroup},
    {GroupId::Focus, "focus", "ids_af", HasLens<CameraTraits::Lens::Electronic>, MakeLensGroup},
    {GroupId::BitDepth, "bitdepth", "ids_bitdepth", FormatGroupHere<true, BitDepth>, MakeFormatGroup},
    {GroupId::PixelFormat, "pixelformat", "ids_pxf", FormatGroupHere<true, PixelFormat>, MakeFormatGroup},
    {GroupId::PixelFormat, "pixelformat", "ids_pxf", FormatGroupHere<true, ThreeChoices>, MakeFormatGroup},
    {GroupId::WhiteBalance, "whitebalance", "ids_whitebalance", Colour, MakeWhiteBalanceGroup},
    {GroupId::BlackBalance, "blackbalance", "ids_blackbalance", Always, MakeBlackBalanceGroup},
    {GroupId::ColourAdjust, "coloradjust", "ids_coloradjust", Always, MakeColourGroup},
    {GroupId::BitDepth, "bitdepth", "ids_bitdepth", FormatGroupHere<false, BitDepth>, MakeFormatGroup},
    {GroupId::PixelFormat, "pixelformat", "ids_pxf", FormatGroupHere<false, PixelFormat>, MakeFormatGroup},
    {GroupId::PixelFormat, "pixelformat", "ids_pxf", FormatGroupHere<false, ThreeChoices>, MakeFormatGroup},
    {GroupId::Power, "power", "ids_power", Always, MakePowerGroup},
    {GroupId::FrameRate, "framerate", "ids_framerategroup", Always, MakeFrameRateGroup},
    {GroupId::Overclock, "overclock", "ids_oclock", Has<&CameraTraits::overclock>, MakeOverclockGroup},
    {GroupId::ColourMode, "color", "ids_colorgray", Colour, MakeColourModeGroup},
    {GroupId::Flip, "flip", "ids_flip", Always, MakeFlipGroup},
    {GroupId::Rotate, "rotate", "ids_rotate", Always, MakeRotateGroup},
    {GroupId::Sampling, "sample", "ids_sampling", Has<&CameraTraits::sampling>, MakeSamplingGroup},
    {GroupId::Readout, "readout", "ids_exporm", Has<&CameraTraits::readout>, MakeReadoutGroup},
    {GroupId::Roi, "roi", "ids_roi", Always, MakeRoiGroup},
    {GroupId::HardwareBin, "hardwarebin", "ids_hwbin", Has<&CameraTraits::hardwareBin>, MakeHardwareBinGroup},
    {GroupId::DigitalBin, "digitalbin", "ids_digbin", Always, MakeDigitalBinGroup},
    {GroupId::Histogram, "histogram", "ids_histogram", Always, MakeLevelsGroup},
    {GroupId::BlackLevel, "bl", "ids_bl", Has<&CameraTraits::blackLevel>, MakeBlackLevelGroup},
    {GroupId::LiveStack, "livestack", "ids_livestack", Astronomy, MakeLiveStackGroup},
    {GroupId::ConversionGain, "cg", "ids_cvtgain", HasConversionGain, MakeConversionGainGroup},
    {GroupId::Hdr, "", "ids_hdr", Has<&CameraTraits::hdr>, MakeHdrGroup},
    {GroupId::DarkField, "dfc", "ids_dfc", Always, MakeDarkFieldGroup},
    {GroupId::FlatField, "ffc", "ids_ffc", Always, MakeFlatFieldGroup},
    {GroupId::FixedPattern, "", "ids_fpnc", Always, MakeFixedPatternGroup},
    {GroupId::HardwareDefect, "", "ids_hwdefect", HardwareDefectHere, MakeHardwareDefectGroup},
    {GroupId::DynamicDefect, "dynamicdefect", "ids_dynamicdefect", Always, MakeDynamicDefectGroup},
    {GroupId::Cool, "cool", "ids_cool", Cooled, MakeCoolGroup},
    {GroupId::Heat, "heat", "ids_heat", Heated, MakeHeatGroup},
    {GroupId::Sharpen, "usm", "ids_sharpen", Always, MakeSharpenGroup},
    {GroupId::Denoise, "nr", "ids_den", Has<&CameraTraits::denoise>, MakeDenoiseGroup},
    {GroupId::Cds, "cds", "ids_cds", Has<&CameraTraits::cds>, MakeCdsGroup},
    {GroupId::Shutter, "shutter", "ids_shtt", Has<&CameraTraits::shutter>, MakeShutterGroup},
    {GroupId::Lane, "lane", "ids_lane", Has<&CameraTraits::lanes>, MakeLaneGroup},
    {GroupId::AntiBlooming, "", "ids_antiblooming", Has<&CameraTraits::antiBlooming>, MakeAntiBloomingGroup},
    {GroupId::VoltageBias, "voltagebias", "ids_vbias", Has<&CameraTraits::voltageBias>, MakeVoltageBiasGroup},
    {GroupId::LightSource, "lightsource", "ids_lightsource", Has<&CameraTraits::lightSource>, MakeLightSourceGroup},
    {GroupId::PseudoColour, "", "ids_pdpseudocolor", NotAstronomy, MakePseudoColourGroup},
    {GroupId::Misc, "misc", "ids_misc", Always, MakeMiscGroup},
    {GroupId::FilterWheel, "", "ids_fw", Has<&CameraTraits::filterWheel>, MakeWheelGroup},
    {GroupId::Preset, "preset", "ids_preset", Always, MakePresetGroup},
};

}  // namespace

// The order matters within: modelFlags is filled early, because `flag` and FormatKindOf work from
// it. Without a descriptor the flags are 0, so every trait taken from a flag alone is false and
// the layout is the ordinary one.
CameraTraits CameraTraits::Probe(orvex::ICam& camera, const kavrel::DeviceInfo& device) {
  CameraTraits traits;
  traits.layout = SdkLayout(camera, device.model);
  traits.modelFlags = device.model ? device.model->flags : 0;
  // The flag marks mono cameras, so one without a descriptor counts as colour.
  traits.colour = !(traits.modelFlags & ORVEX_FLAG_MONO);
  int temperature = 0, tint = 0;
  // Only "not implemented" means that the camera balances by RGB gains; another failure leaves
  // this false. A mono camera is not asked at all.
  traits.rgbGain = traits.colour && camera.get_TempTint(&temperature, &tint) == ORVEX_E_NOTIMPL;
  // True when any of the given bits is set, not all of them; the test for a motorised lens passes
  // two and relies on this.
  const auto flag = [&traits](uint64_t bits) { return (traits.modelFlags & bits) != 0; };
  traits.cooler = flag(ORVEX_FLAG_TEC);
  traits.coolerSwitchable = traits.cooler && flag(ORVEX_FLAG_TEC_SWITCHABLE);
  traits.fan = flag(ORVEX_FLAG_FAN);
  traits.heater = flag(ORVEX_FLAG_HEAT);
  traits.trigger = (traits.modelFlags & ORVEX_FLAGS_TRIGGER) != 0;
  traits.ioLines = device.model ? device.model->ioLineCount : 0;
  // An answer below 8, a negative error code included, becomes 8, while 12 stays 12.
  traits.maxBitDepth = std::max<int>(camera.get_MaxBitDepth(), 8);
  // Asks for the option's present value and keeps only whether the read succeeded; a value of 0
  // still counts as having it.
  const auto reads = [&camera](unsigned id) {
    int value = 0;
    return camera.get_Option(id, &value) >= 0;
  };
  const auto knows = [&camera](unsigned id) { return HasSdkOption(camera, id); };
  traits.blackLevel = flag(ORVEX_FLAG_BLACK_LEVEL);
  traits.cds = reads(ORVEX_OPTION_CDS);
  traits.antiBlooming = knows(ORVEX_OPTION_ANTI_BLOOMING_MAX);
  traits.voltageBias = knows(ORVEX_OPTION_VOLTAGE_BIAS);
  traits.hdr = reads(ORVEX_OPTION_HDR_KB);
  traits.hardwareDefect = knows(ORVEX_OPTION_DEFECT_HARDWARE);
  traits.lanes = knows(ORVEX_OPTION_LANE);
  // One of the three options is enough for the group to appear.
  traits.shutter =
      knows(ORVEX_OPTION_MECHANICAL_SHUTTER) || knows(ORVEX_OPTION_ANTI_SHUTTER) || knows(ORVEX_OPTION_GLOBAL_RESET);
  traits.denoise = reads(ORVEX_OPTION_DENOISE);
  // The call is not given the camera, so this trait does not depend on which one is probed. The
  // same goes for astronomy below.
  traits.filterWheel = SdkListsFilterWheel();
  traits.sampling = flag(ORVEX_FLAG_BIN_SKIP);
  traits.readout = knows(ORVEX_OPTION_READOUT_MODE);
  // A single value leaves nothing to choose, and a failed call returns a negative number, so both
  // leave the group out.
  traits.hardwareBin = camera.get_BinningNumber() > 1;
  // Its group greys where the camera cannot tell the level's range.
  traits.lightSource = flag(ORVEX_FLAG_LIGHT_SOURCE);
  traits.astronomy = AstronomyMode();
  traits.format = FormatKindOf(camera, traits.modelFlags);
  traits.overclock = reads(ORVEX_OPTION_OVERCLOCK_MAX);
  // Either flag names a motorised lens; a camera that answers for automatic focus has an electronic one, the others a
  // focus motor alone.
  if (flag(ORVEX_FLAG_AUTOFOCUS | ORVEX_FLAG_FOCUS_MOTOR)) {
    // With neither flag this is skipped, and the lens keeps the default of CameraTraits.
    traits.lens = knows(ORVEX_OPTION_AF_MODE) ? Lens::Electronic : Lens::FocusMotor;
  }
  traits.preciseFrameRate = flag(ORVEX_FLAG_PRECISE_FRAMERATE);
  // The option is asked for only where the frame rate is precise, so bandwidth never stands
  // without it.
  traits.bandwidth = traits.preciseFrameRate && knows(ORVEX_OPTION_BANDWIDTH);
  using enum ConversionGain;
  // The first match wins. The HDR flag decides alone, whether or not the plain gain flag is set;
  // without either there is no group, even if the third flag is set. The plain flag with the third
  // gives ThreeSteps, and by itself TwoSteps.
  traits.conversionGain = flag(ORVEX_FLAG_CG_HDR)  ? WithHdr
                          : !flag(ORVEX_FLAG_CG)   ? None
                          : flag(ORVEX_FLAG_QELVO) ? ThreeSteps
                                                   : TwoSteps;
  return traits;
}

// A view of the static table, not a copy: it stays valid for as long as the program runs.
std::span<const GroupSpec> SdkGroups() { return kSdkGroups; }

// Kept out of the table, so a walk over SdkGroups() does not meet it. The static object lets the
// returned reference outlive the call.
const GroupSpec& NosepieceGroup() {
  static constexpr GroupSpec kNosepiece{GroupId::Nosepiece, "", "ids_nosep", Always, MakeNosepieceGroup};
  return kNosepiece;
}

}  // namespace skylarq::camera
