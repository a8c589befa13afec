// Options that select how the sensor is read out.
#include "sdk/camera/options/cells.h"

namespace orvex {
namespace option {
namespace {

/// The value that selects the model's own CDS level.
constexpr int32_t kDefaultCds = -1;

// The raw level can be put on every camera, since its row's gate is Always and the black level
// flag guards only reading. The row has no kIfChanged, so the comparison is made here, and only
// for models with the flag; on other models even an equal level is passed on.
HRESULT PutRawBlackLevel(CameraCore& camera, int32_t level) {
  if (camera.model.Has(ModelFlag::BlackLevel) && level == camera.pipeline.State().blackLevel) {
    return Logged(S_FALSE, "blacklevel", "sfalse", level);
  }
  // The row carries kOwnLog, so this accepted line has to come from here, after the unchanged case
  // has returned.
  LogAccepted("blacklevel", level);
  return Call<&PlBase::SetBlackLevel>(camera, level);
}

// The highest gain depends on the model: a put of 2 is in range only where this flag test
// succeeds, and elsewhere the range ends at 1.
Option::Bounds ConversionGains(CameraCore& camera) {
  return {0, camera.model.Has(ModelFlag::ConversionGainHdr | ModelFlag::Qelvo) ? 2 : 1};
}

/// Low noise and overclock move the fastest rate of a streaming device, and the precise rate follows.
HRESULT Refitted(CameraCore& camera, HRESULT result) {
  // The change has already been made when this runs, because the setter is called while the
  // argument is evaluated. A failed change leaves the precise rate alone, S_FALSE counts as
  // success, and a stopped camera is not refitted. The caller gets the setter's result, whatever
  // the refit does.
  if (SUCCEEDED(result) && camera.stream.IsStarted()) camera.pipeline.RefitPrecise();
  return result;
}

// Does not call through Call like its neighbours, because SetLowNoise takes a second argument.
HRESULT PutLowNoise(CameraCore& camera, int32_t on) {
  return Refitted(camera, camera.pipeline.SetLowNoise(on != 0, true));
}

// The level has to lie within OverclockLevels, which the row gives as its range; nothing here
// checks it again.
HRESULT PutOverclock(CameraCore& camera, int32_t level) {
  return Refitted(camera, Call<&PlBase::SetOverclock>(camera, level));
}

// The device capability is required in both cases, while the model flag and the pipeline's answer
// are alternatives. The gate guards the kb and threshold rows, but not the gain row, whose gate is
// Always.
bool HasHdr(CameraCore& camera) {
  return (camera.model.Has(ModelFlag::ConversionGainHdr) || camera.pipeline.IsSupportHdr()) &&
         camera.device.Supports(Capability::HdrKb);
}

// Both numbers come from one local copy of the state, so the joined value is not put together from
// two separate reads.
HRESULT GetHdrKb(CameraCore& camera, int32_t& value) {
  const ControlState control = camera.pipeline.State();
  return WriteRequired(&value, JoinHalves(control.hdrK, control.hdrB));
}

// Two 16-bit numbers travel in one value: 0x00020003 is logged as 2, 3. The value goes on to the
// pipeline unsplit, unlike the gain below.
HRESULT PutHdrKb(CameraCore& camera, int32_t value) {
  LOG_DEBUG(kPutOption, "hdr kb = %hu, %hu", HighHalf(value), LowHalf(value));
  return camera.pipeline.SetHdrKb(value);
}

// The halves go straight to the device, high half first, and nothing is stored here. The row names
// no getter to read them back.
HRESULT PutHdrGain(CameraCore& camera, int32_t value) {
  LOG_DEBUG(kPutOption, "hdr gain = %hu, %hu", HighHalf(value), LowHalf(value));
  return camera.device.bSetHdrGain(HighHalf(value), LowHalf(value));
}

// The upper end is asked of the device on every call, not taken from the model, so it should not
// be cached.
Option::Bounds OverclockLevels(CameraCore& camera) { return {0, camera.device.bGetOverclockMax()}; }

// The range and the unchanged test are done here, not by the row, because -1 is a valid request
// that lies outside the range. With a maxCDS of 3, the levels 0 to 3 and -1 go on, while -2 and 4
// answer E_INVALIDARG.
HRESULT PutCds(CameraCore& camera, int32_t level) {
  if (level == kDefaultCds) {
    // The request is replaced by a real level before anything else looks at it, and this branch
    // skips the range test.
    level = camera.model.defCDS;
    LOG_DEBUG(kPutOption, "cds, def = %d", level);
  } else if (level < 0 || level > camera.model.maxCDS) {
    LOG_DEBUG(kPutOption, "cds, out of range, %d, [%d, %d]", level, 0, int{camera.model.maxCDS});
    return E_INVALIDARG;
  }
  // Compares the resolved level. With a default of 2 already in force, a put of -1 answers S_FALSE
  // just as a put of 2 does; comparing the -1 itself would miss that.
  if (level == camera.pipeline.State().cds) return Logged(S_FALSE, "cds", "sfalse", level);
  LOG_DEBUG(kPutOption, "cds, %d", level);
  return Call<&PlBase::SetCDS>(camera, level);
}

// Serves the lane row as its read gate only; a put is let through by Always.
bool HasLanes(CameraCore& camera) { return !camera.device.bLaneList().empty(); }

// What the caller left in the value is handed to the pipeline as the question, so it must not be
// cleared on the way.
HRESULT GetLane(CameraCore& camera, int32_t& query) { return camera.pipeline.GetLane(query); }

// Gates both directions of the computed black level, but only the reading of the raw one.
constexpr Option::Gate kHasBlackLevel = Flag<ModelFlag::BlackLevel>;
// Shared by the level and its maximum, so both rows are present on the same cameras.
constexpr Option::Gate kHasOverclock = Answers<&Cam::bGetOverclockMax, 0>;
constexpr Option::Gate kHasVoltageBias = Offers<&Model::voltageBiasMax>;
constexpr Option::Gate kHasAntiBlooming = Offers<&Model::maxAntiBlooming>;
// Used both as the limits of a put and as the source of the read-only range row, so the limits
// reported are the ones enforced.
constexpr Option::Range kVoltageBiases = ModelRange<&Model::voltageBiasMin, &Model::voltageBiasMax>;

constexpr OptionTexts kHighFullwellTexts{.notimpl = "high fullwel, notimpl"};
constexpr OptionTexts kVoltageBiasTexts{.sfalse = ""};
// The value comes first, then both ends: a put of 9 reads "bitrange, out of range, 9, [0,  8]".
constexpr OptionTexts kBitRangeTexts{.outOfRange = "bitrange, out of range, %d, [%d,  %d]"};
constexpr OptionTexts kOverclockTexts{.accepted = "overclock = %u"};
// The row has no range and the format is unsigned, so a put of -1 appears in the log as
// 4294967295. The same goes for the line length and scan direction texts.
constexpr OptionTexts kHdrThresholdTexts{.accepted = "hdr threshold = %u"};
constexpr OptionTexts kLineLengthTexts{.accepted = "line length = %u"};
constexpr OptionTexts kScanDirectionTexts{.accepted = "scan direction = %u"};

// clang-format off
constexpr Option kOptions[] = {
    {ORVEX_OPTION_BLACK_LEVEL, "blacklevel", kHasBlackLevel, {},
     Read<&PlBase::CalcBlackLevel>, Call<&PlBase::PutBlackLevel>, kIfChanged},
    {ORVEX_OPTION_BLACK_LEVEL_RAW, "blacklevel", Always, {},
     Read<&ControlState::blackLevel>, PutRawBlackLevel, kOwnLog, kHasBlackLevel},
    {ORVEX_OPTION_BLACK_LEVEL_AUTO, "black level auto adjust", Can<Capability::BlacklevelAuto>, {},
     Read<&ControlState::blacklevelAuto>, Call<&PlBase::SetBlacklevelAuto>, kSwitch | kIfChanged},
    {ORVEX_OPTION_CG, "cg", Flag<ModelFlag::ConversionGain>, ConversionGains,
     Read<&PlBase::GetCG>, Call<&PlBase::SetCG>, kIfChanged},
    {ORVEX_OPTION_DIGITAL_GAIN, "digital gain", Always, {}, Ask<&Cam::bGetDigitalGain>, Call<&Cam::bSetDigitalGain>},
    {ORVEX_OPTION_HDR_KB, "hdr kb", HasHdr, {}, GetHdrKb, PutHdrKb, kOwnLog},
    {ORVEX_OPTION_HDR_THRESHOLD, "hdr threshold", HasHdr, {},
     Read<&ControlState::hdrThreshold>, Call<&PlBase::SetHdrThreshold>, {}, {}, E_INVALIDARG, &kHdrThresholdTexts},
    {ORVEX_OPTION_HDR_GAIN, "hdr gain", Always, {}, {}, PutHdrGain, kOwnLog},
    {ORVEX_OPTION_BIT_RANGE, "bitrange", Can<Capability::BitRange>, Between<0, 8>,
     Read<&ControlState::bitRange>, Call<&PlBase::SetBitRange>, kIfChanged, {}, E_INVALIDARG, &kBitRangeTexts},

    {ORVEX_OPTION_TEST_PATTERN, "testpattern", Always, {},
     Read<&ControlState::testPattern>, Call<&PlBase::SetTestPattern>},
    {ORVEX_OPTION_LOW_NOISE, "low noise", Flag<ModelFlag::LowNoise>, {},
     Read<&PlBase::GetLowNoise>, PutLowNoise, kSwitch | kIfChanged},
    {ORVEX_OPTION_HIGH_FULLWELL, "high fullwell", Flag<ModelFlag::HighFullwell>, {},
     Read<&ControlState::highFullwell>, Call<&PlBase::SetHighFullwell>, kSwitch | kIfChanged, {}, E_INVALIDARG,
     &kHighFullwellTexts},
    {ORVEX_OPTION_LOW_POWER, "low powerconsumption", Can<Capability::LowPower>, {},
     Read<&ControlState::lowPower>, Call<&PlBase::SetLowPower>, kSwitch | kIfChanged},
    {ORVEX_OPTION_LOW_POWER_EXPO_TIME, "low power expotime", Offers<&Model::lowpowertime>, {},
     Read<&ControlState::lowPowerTime>, Call<&PlBase::PutLowPowerExpoTime>, kIfChanged},
    {ORVEX_OPTION_READOUT_MODE, "readout", Can<Capability::Readout>, {},
     Read<&ControlState::readoutMode>, Call<&PlBase::SetReadoutMode>, kLowByte | kIfChanged},
    {ORVEX_OPTION_GLOBAL_RESET, "global reset", Always, {},
     Read<&ControlState::globalReset>, Call<&PlBase::SetGlobalReset>, {}, Can<Capability::GlobalReset>},
    {ORVEX_OPTION_ANTI_SHUTTER, "anti shutter", Can<Capability::AntiShutter>, {},
     Read<&PlSettings::antiShutter>, Call<&PlBase::SetAntiShutter>},
    {ORVEX_OPTION_MECHANICAL_SHUTTER, "mechanical shutter", Can<Capability::MechanicalShutter>, {},
     Read<&ControlState::mechanicalShutter>, Call<&PlBase::SetMechanicalShutter>, kLowByte | kIfChanged},
    {ORVEX_OPTION_CDS, "cds", Can<Capability::Cds>, {}, Read<&ControlState::cds>, PutCds, kOwnLog},
    ReadOnly(ORVEX_OPTION_CDS_MAX, Can<Capability::Cds>, Read<&Model::maxCDS>, E_INVALIDARG),
    {ORVEX_OPTION_VOLTAGE_BIAS, "voltage bias", kHasVoltageBias, kVoltageBiases,
     Read<&ControlState::voltageBias>, Call<&PlBase::SetVoltageBias>, kIfChanged | kLogComma, {}, E_INVALIDARG,
     &kVoltageBiasTexts},
    ReadOnly(ORVEX_OPTION_VOLTAGE_BIAS_RANGE, kHasVoltageBias, ReadRange<kVoltageBiases>),
    {ORVEX_OPTION_ANTI_BLOOMING, "anti blooming", kHasAntiBlooming, UpTo<&Model::maxAntiBlooming>,
     Read<&ControlState::antiBlooming>, Call<&PlBase::SetAntiBlooming>, kIfChanged | kLogComma},
    ReadOnly(ORVEX_OPTION_ANTI_BLOOMING_MAX, kHasAntiBlooming, Read<&Model::maxAntiBlooming>, E_INVALIDARG),

    {ORVEX_OPTION_OVERCLOCK, "overclock", kHasOverclock, OverclockLevels,
     Read<&ControlState::overclock>, PutOverclock, kIfChanged, {}, E_INVALIDARG, &kOverclockTexts},
    ReadOnly(ORVEX_OPTION_OVERCLOCK_MAX, kHasOverclock, Read<&Cam::bGetOverclockMax>),
    {ORVEX_OPTION_LANE, "lane", Always, {}, GetLane, Call<&PlBase::SetLane>, kIfChanged, HasLanes},
    ReadOnly(ORVEX_OPTION_LINE_TIME, Answers<&Cam::bGetLineTime, 0>, Read<&Cam::bGetLineTime>),
    {ORVEX_OPTION_LINE_LENGTH, "line length", Always, {},
     Read<&Cam::bGetLineLength>, Call<&Cam::bSetLineLength>, kIfChanged | kWhileStarted, Answers<&Cam::bGetLineLength, 0>,
     E_INVALIDARG, &kLineLengthTexts},
    {ORVEX_OPTION_SCAN_DIRECTION, "scan direction", Always, {},
     Ask<&Cam::bGetScanDirection>, Call<&Cam::bSetScanDirection>, {}, {}, E_INVALIDARG, &kScanDirectionTexts},
    {ORVEX_OPTION_RESET_SENSOR, "reset sensor", Always, {}, {}, Command<&Cam::bResetSensor>, kLogWord},
};
// clang-format on

}  // namespace
}  // namespace option

// The span refers to the constant table, which lives as long as the program, so callers may keep
// it. The table has internal linkage, so another source file can use the same name for its own.
std::span<const Option> SensorOptions() { return option::kOptions; }

}  // namespace orvex
