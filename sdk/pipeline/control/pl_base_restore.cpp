// Where the control's settings come from and go to: the model's defaults and the configuration store.

#include <algorithm>
#include <cstdio>
#include <limits>

#include "sdk/kernels/binning.h"
#include "sdk/pipeline/control/control_support.h"
#include "sdk/pipeline/control/setting_table.h"
#include "sdk/pipeline/defects/defect_store.h"

namespace orvex {
namespace {

using C = ControlState;
using F = Field<ControlState>;

// The highest value that the lower gain limit of auto exposure starts with, as used in
// DefaultControlState.
constexpr uint16_t kUnityPercent = 100;
// A floor for the stored AeMaxTime alone. The default limit in DefaultControlState is not held to
// it.
constexpr uint32_t kShortestStoredAeMaxTime = 10'000;
constexpr int64_t kLargestBitRange = 16;
// Held in 64 bits to fit the bounds of a Setting. Narrowed to 32 unsigned bits it keeps its value,
// so a setting with this maximum is not limited from above.
constexpr int64_t kAnyUInt = std::numeric_limits<uint32_t>::max();

/// The settings that reach the store only when the camera is closed, or its configuration dumped.
std::vector<Setting<C>> FlushedSettings(const Model& model, Cam& device) {
  const TecTargets tec = TecTargetRange(model);
  const bool lowPower = device.Supports(Capability::LowPower);
  const bool bandwidth = model.Has(ModelFlag::PreciseFrameRate) && !model.IsGrabber();
  return {
      {"FrameRate", F::At<&C::speed>(), 0, model.maxSpeed},
      {"Skip", F::At<&C::skip>(), 0, 1, model.Has(ModelFlag::BinSkip)},
      {"Bandwidth", F::At<&C::bandwidth>(), 1, kPercentBounds.max, bandwidth},
      {"Fan", F::At<&C::fan>(), 0, model.maxFanSpeed, model.Has(ModelFlag::Fan)},
      {"TEC", F::At<&C::tec>(), 0, 1, model.Has(ModelFlag::Tec)},
      {"TECTarget", F::At<&C::tecTarget>(), tec.min, tec.max, model.Has(ModelFlag::Tec)},
      {"Heat", F::At<&C::heat>(), 0, model.heatMax, model.Has(ModelFlag::Heat)},
      {"LightSource", F::At<&C::lightSource>(), 0, model.lightSourceMax, model.Has(ModelFlag::LightSource)},
      {"BlackLevel", F::At<&C::blackLevel>(), 0, LargestBlackLevel(model), model.Has(ModelFlag::BlackLevel)},
      {"HighFullwell", F::At<&C::highFullwell>(), 0, 1, model.Has(ModelFlag::HighFullwell)},
      {"LowPower", F::At<&C::lowPower>(), 0, 1, lowPower},
      {"LowPowerTime", F::At<&C::lowPowerTime>(), 0, kAnyUInt, lowPower && model.lowpowertime != 0},
      {"ReadoutMode", F::At<&C::readoutMode>(), 0, 1, device.Supports(Capability::Readout)},
  };
}

/// The settings that their setters store at once.
std::vector<Setting<C>> WrittenSettings(const Model& model, Cam& device) {
  const Capabilities caps = device.bQueryCaps();
  const bool hdr = caps.Has(Capability::HdrKb);
  const uint8_t overclock = device.bGetOverclockMax();
  // Signed, so that an empty list gives a maximum of -1 instead of a huge number. That row is then
  // not offered, and its range is not used.
  const auto lanes = static_cast<int64_t>(device.bLaneList().size());
  return {
      {"Denoise", F::At<&C::denoise>(), 0, kPercentBounds.max, caps.Has(Capability::Denoise)},
      {"UsmStrength", F::At<&C::sharpening, &Sharpening::strength>(), 0, Sharpening::kMaxStrength},
      {"UsmRadius", F::At<&C::sharpening, &Sharpening::radius>(), 1, Sharpening::kMaxRadius},
      {"UsmThreshold", F::At<&C::sharpening, &Sharpening::threshold>(), 0, 0xFF},
      {"HdrK", F::At<&C::hdrK>(), 1, kLargestHdrK, hdr},
      {"HdrB", F::At<&C::hdrB>(), 0, 0xFFFF, hdr},
      {"HdrThreshold", F::At<&C::hdrThreshold>(), 0, kLargestHdrThreshold, hdr},
      {"GlobalResetMode", F::At<&C::globalReset>(), 0, 1, caps.Has(Capability::GlobalReset)},
      {"Overclock", F::At<&C::overclock>(), 0, overclock, overclock != 0},
      {"BitRange", F::At<&C::bitRange>(), 0, kLargestBitRange, caps.Has(Capability::BitRange)},
      {"CDS", F::At<&C::cds>(), 0, model.maxCDS, caps.Has(Capability::Cds)},
      {"Lane", F::At<&C::lane>(), 0, lanes - 1, lanes != 0},
      {"AntiBlooming", F::At<&C::antiBlooming>(), 0, model.maxAntiBlooming, model.maxAntiBlooming != 0},
      {"VoltageBias", F::At<&C::voltageBias>(), model.voltageBiasMin, model.voltageBiasMax, model.voltageBiasMax != 0},
      {"Taillight", F::At<&C::taillight>(), 0, 1, caps.Has(Capability::TailLight)},
      {"BlacklevelAuto", F::At<&C::blacklevelAuto>(), 0, 1, caps.Has(Capability::BlacklevelAuto)},
  };
}

// The hardware bin is kept as an index into the device's list of texts, with a second index for
// the method if there is a choice of methods. With fewer than two values there is nothing to
// choose, and only the software binning below is restored.
void RestoreBinning(const Implcfg& cfg, Cam& device) {
  const std::vector<const char*> values = device.bBinValues();
  if (values.size() > 1) {
    HardwareBin bin = device.GetHardwareBin();
    bin.valueIndex = cfg.getByte("BinValue", 0, 0, static_cast<uint8_t>(values.size() - 1));
    if (const size_t methods = device.bBinMethods().size(); methods > 1) {
      bin.methodIndex = cfg.getByte("BinMethod", 0, 0, static_cast<uint8_t>(methods - 1));
    }
    // A text such as "2x2" gives x = 2 and y = 2. At most two digits are read for each factor, so
    // the result is no more than 99 and fits the casts to uint8_t. A text that does not parse, or
    // that has a zero factor, leaves the device's hardware bin as it was.
    unsigned x = 0;
    unsigned y = 0;
    if (std::sscanf(values[bin.valueIndex], "%2ux%2u", &x, &y) == 2 && x != 0 && y != 0) {
      device.PutHardwareBin({bin.valueIndex, bin.methodIndex, static_cast<uint8_t>(x), static_cast<uint8_t>(y)});
    }
  }

  // Of averaging, only the method is remembered.
  constexpr auto kAverage = static_cast<uint8_t>(BinMethod::Average);
  // A code with the averaging bit comes back as averaging with factor 1, whatever factor was
  // stored with it. Without that bit the code is the factor itself, and one above kMaxBinFactor
  // falls back to 1, which is no binning.
  const uint8_t code = cfg.getByte("Binning", 1, 1, 0xFF);
  device.PutBinning((code & kAverage) != 0 ? kAverage | 1 : code <= kMaxBinFactor ? code : 1);
}

/// Where the settings keep the precise rate of a resolution and format.
uint16_t PreciseSlot(uint8_t res, PixelFormat format) { return static_cast<uint16_t>(res << 8U | CodeOf(format)); }

// One byte for each of the four channels, the lowest byte first: 0x04030201 gives {1, 2, 3, 4}.
// The shift binds tighter than the mask, so the byte is moved down before it is cut out.
std::array<uint16_t, 4> UnpackLevels(uint32_t packed) {
  const auto level = [&](int channel) { return static_cast<uint16_t>(packed >> 8 * channel & 0xFF); };
  return {level(0), level(1), level(2), level(3)};
}

}  // namespace

Matrix3 DefaultColorMatrix(const Model& model) { return Options().thisMatrix ? model.colorMatrix : kIdentityMatrix; }

// All three values are capped by the same option, which keeps min, def and max in order. With a
// cap of 1000, a range of 100 to 5000 with default 2000 becomes 100 to 1000 with default 1000. A
// minimum above the cap shrinks the range to that single value.
ExposureRange ExposureLimits(const Model& model, unsigned res) {
  ExposureRange range = model.ExposureAt(res);
  const uint32_t longest = Options().longestExposure;
  range.min = std::min(range.min, longest);
  range.max = std::min(range.max, longest);
  range.def = std::min(range.def, longest);
  return range;
}

// Uses only the model and the global options, with no call to the device or the store. Formats
// that only the device can list are added later by PlbFirstOpen1, and stored values by
// RestoreDeviceSettings.
ControlState DefaultControlState(const Model& model) {
  ControlState state;
  state.resIndex = model.defres;
  state.pixelFormats = PixelFormatSet::FromModelFlags(model.flags);
  state.pixelFormatCount = state.pixelFormats.Count();
  state.pixelFormat = state.pixelFormats.Choose(model.defpixelformat);
  state.bayerOrder = model.bayer;
  state.zeroPadding = Options().zeroPadding;
  state.threadPriority = Options().threadPriority;
  state.realTime = Options().realTime;

  // The three lines after this one take their times from expoRange, so it has to be set first.
  state.expoRange = ExposureLimits(model, model.defres);
  state.triggerExpoTime = std::min(kLongestModeTime, state.expoRange.max);
  state.videoExpoTime = state.expoRange.def;
  // The ceilings for time and gain are lowered to what the model can do, so auto exposure does not
  // start with a limit beyond the camera's own.
  state.aeLimits = {std::min(kDefaultAeMaxTime, state.expoRange.max), state.expoRange.min,
                    std::min(kDefaultAeMaxGain, model.gainMax), std::min(kUnityPercent, model.gainMin)};

  std::ranges::copy(model.wbGains, state.wbGain.begin());
  state.colorMatrix = DefaultColorMatrix(model);
  state.sharpening.strength = std::min(model.defusm, Sharpening::kMaxStrength);
  state.speed = model.defspeed;
  state.preciseMode = model.Has(ModelFlag::PreciseFrameRate);

  state.fan = model.deffanspeed;
  state.tec = model.Has(ModelFlag::Tec) && model.deftec;
  state.tecTarget = TecTargetRange(model).def;
  state.tecVoltageMax = model.tecVoltageDefault;
  state.heat = model.heatDefault;
  // A model that names no default gets half of its maximum, rounded down: a maximum of 9 gives 4.
  state.lightSource = model.lightSourceDefault.value_or(model.lightSourceMax / 2);

  state.blackLevel = model.Has(ModelFlag::BlackLevel) ? ScaleBlackLevel(model, model.blackLevel) : 0;
  state.blacklevelAuto = model.defBlacklevelAuto;
  state.skip = model.Has(ModelFlag::BinSkip) && model.defskip;
  state.highFullwell = model.defhighfullwell;
  state.lowPower = model.deflowpower;
  state.lowPowerTime = model.lowpowertime;
  state.readoutMode = model.defReadout;
  state.triggerCancelMode = model.deftriggercancelmode;
  state.denoise = model.defdenoise;
  state.cds = model.defCDS;
  state.lane = model.deflane;
  state.antiBlooming = model.defAntiBlooming;
  // The default is kept beside the current value, here and for the three HDR values below. Loading
  // from the store replaces only the current one, so the default can still be looked up
  // afterwards.
  state.voltageBias = state.voltageBiasDefault = model.voltageBiasDefault;
  state.hdrK = state.hdrKDefault = model.hdrK;
  state.hdrB = state.hdrBDefault = model.hdrB;
  state.hdrThreshold = state.hdrThresholdDefault = model.hdrThreshold;
  return state;
}

// Completes the state with what the open device reports. The pixel format left here is the one
// that PlbFirstOpen2 starts with when the store has no usable one.
void PlBase::PlbFirstOpen1() {
  LOG_DEBUG("PlbFirstOpen1");
  // Asked for ahead of the update, so that the callback works on the state without calling the
  // device.
  const std::vector<PixelFormat> listed = device_.bPixelFormatList();
  state_.Update([&](ControlState& state) {
    if (!model_.IsUsb()) state.deviceReady = true;
    for (const PixelFormat format : listed) {
      // A format whose code ToPixelFormat does not accept is skipped, and so gets into neither the
      // set nor the count.
      if (!ToPixelFormat(CodeOf(format))) continue;
      state.pixelFormats.Add(format);
      ++state.pixelFormatCount;
      // DefaultControlState chose from the formats in the model's flags alone. If the model's
      // default is one that only the device lists, it is taken up here.
      if (CodeOf(format) == model_.defpixelformat) state.pixelFormat = format;
    }
  });
  if (const uint16_t bias = State().voltageBiasDefault; bias != model_.voltageBiasDefault) {
    LOG_DEBUG("PlbFirstOpen1", "voltage bias, def = %hu", bias);
  }
  if (model_.Has(ModelFlag::Isp)) defects_->ReadIspOffsets();
  InitDefect();
}

// The order matters. The resolution comes first, because the key and the availability of a pixel
// format can depend on it. The engine's configuration is made from the restored state, and the
// engine's own settings are then loaded for that configuration. RestorePrecise looks up a rate by
// resolution and format, so it follows both.
void PlBase::PlbFirstOpen2() {
  if (cfg_.HasTree()) RestoreDeviceSettings();
  // If nothing usable is stored, the format already in the state stays.
  if (const auto format = StoredPixelFormat(GetResIndex())) state_.Set(&C::pixelFormat, *format);
  const EngineConfig config = MakeConfig(GetPixelFormat());
  PLNew(config, LoadSettings(cfg_, config));
  RestorePrecise();
  if (!model_.IsUsb()) SendSensorModes();
}

// Loads into a copy of the state and publishes it in one go, so that other readers do not see it
// half restored. The calls after that use the device and the live state.
void PlBase::RestoreDeviceSettings() {
  ControlState state = State();
  // With a single resolution the index stays at its default and the key is not read. Otherwise the
  // exposure range is worked out again, because it depends on the resolution.
  if (model_.previewCount > 1) {
    state.resIndex = static_cast<uint8_t>(cfg_.getUInt("PreviewSize", state.resIndex, 0, model_.previewCount - 1));
    state.expoRange = ExposureLimits(model_, state.resIndex);
  }
  for (const auto& setting : FlushedSettings(model_, device_)) setting.Load(cfg_, state);
  for (const auto& setting : WrittenSettings(model_, device_)) setting.Load(cfg_, state);
  // This replaces the whole live state. A new setting has to be loaded into the copy above this
  // line or set directly on the live state below it, as the two exposure times are.
  state_.Update([&](ControlState& live) { live = state; });
  RestoreBinning(cfg_, device_);
  const HardwareBin bin = device_.GetHardwareBin();
  LOG_DEBUG("PlbFirstOpen2", "res = %hhu, bin = %hhux%hhu", state.resIndex, bin.x, bin.y);

  if (model_.Has(ModelFlag::AnyTrigger)) {
    state_.Set(&C::videoExpoTime, ReadModeExpoTime(false, state.videoExpoTime));
    state_.Set(&C::triggerExpoTime, ReadModeExpoTime(true, state.triggerExpoTime));
  }
  // These two go to the device on every transport, unlike the modes in SendSensorModes.
  if (device_.Supports(Capability::Readout)) device_.bSetReadoutMode(state.readoutMode);
  if (device_.Supports(Capability::TailLight)) device_.bSetTaillight(state.taillight);
}

/// A USB driver programs these when it starts its sensor. The other transports must be told once, now.
void PlBase::SendSensorModes() {
  const Capabilities caps = device_.bQueryCaps();
  const ControlState state = State();
  if (device_.bGetOverclockMax() != 0) device_.bSetOverclock(state.overclock);
  // The stored choice of low noise is not part of ControlState but a flag in the engine's
  // settings, so the sensor is only told "off" here.
  if (model_.Has(ModelFlag::LowNoise)) device_.bSetLowNoise(false);
  if (caps.Has(Capability::LowPower)) device_.bSetLowPower(state.lowPower);
  if (caps.Has(Capability::Cds)) device_.bSetCDS(state.cds);
  if (caps.Has(Capability::BitRange)) device_.bSetBitRange(state.bitRange);
  if (caps.Has(Capability::TailLight)) device_.bSetTaillight(state.taillight);
  // One setter serves both capabilities, so either of them is enough.
  if (caps.Has(Capability::ResetSeqTimestamp) || caps.Has(Capability::ModeSeqTimestamp)) {
    device_.bSetModeSeqTimestamp(state.seqTimestampMode);
  }
  // The state holds an index, while the device is given the entry at that index: with a list of
  // {4, 8}, lane 1 sends 8. The comparison also covers an empty list, for which nothing is sent.
  if (const auto lanes = device_.bLaneList(); state.lane < lanes.size()) device_.bSetLane(lanes[state.lane]);
  if (model_.maxAntiBlooming != 0) device_.bSetAntiBlooming(state.antiBlooming);
  if (model_.voltageBiasMax != 0) device_.bSetVoltageBias(state.voltageBias);
  // A device starts with its defaults of these two, so they matter only when the store had others.
  if (state.highFullwell != (model_.defhighfullwell != 0)) device_.bSetHighFullwell(state.highFullwell);
  if (state.blacklevelAuto != (model_.defBlacklevelAuto != 0)) device_.bSetBlacklevelAuto(state.blacklevelAuto);
}

// Where IsEpf() holds, each resolution has its own key, such as "PixelFormat2" for index 2. The
// others share the plain "PixelFormat".
std::string PlBase::PixelFormatKey(uint8_t res) const {
  return "PixelFormat" + (device_.IsEpf() ? std::to_string(res) : "");
}

// With no stored value the code is kPixelFormatCount, which goes through the same checks as a
// stored one.
std::optional<PixelFormat> PlBase::StoredPixelFormat(uint8_t res) const {
  return UsablePixelFormat(cfg_.readUInt(PixelFormatKey(res), kPixelFormatCount), res);
}

// The code must name a format, the camera must support it, and the device must offer it at this
// resolution. The first check comes first because the other two dereference the result.
std::optional<PixelFormat> PlBase::UsablePixelFormat(uint32_t code, uint8_t res) const {
  const auto format = ToPixelFormat(code);
  return format && IsFormatSupported(*format) && device_.IsFormatAvailable(*format, res) ? format : std::nullopt;
}

// Decides whether the stored rate was chosen or is merely one that FlushCfg noted down.
// writtenPrecise_ remembers what this object wrote for each resolution and format. If FlushCfg
// wrote 300 as not chosen and 300 is found again, preciseChosen becomes 0. If 500 is found
// instead, it came from elsewhere and counts as chosen.
void PlBase::RestorePrecise() {
  if (!model_.Has(ModelFlag::PreciseFrameRate)) return;
  // A rate the settings keep counts as chosen, so that a change of window does not lose it.
  ControlState state = State();
  // Zero stands for "no rate stored", so it must be set before the call.
  uint32_t stored = 0;
  cfg_.GetPreciseCfg(stored, state.resIndex, CodeOf(state.pixelFormat));
  if (stored == 0) return;
  const auto written = writtenPrecise_.Get();
  const auto own = written.find(PreciseSlot(state.resIndex, state.pixelFormat));
  const bool earlier = own == written.end() || own->second.rate != stored;
  state.preciseChosen = earlier || own->second.chosen ? stored : 0;
  // Only the fields concerned are written, not the whole copy, so that other changes made to the
  // live state in the meantime are kept.
  state_.Update([&](ControlState& live) {
    live.preciseChosen = state.preciseChosen;
    live.preciseRestored = earlier;
    // Until the first start the rate in force is the one that start will ask for.
    if (live.precise == 0) live.precise = state.preciseChosen;
  });
}

// Writes the rate and marks it as chosen. The mark must go with the write, because RestorePrecise
// compares the two to recognise its own values.
void PlBase::StorePrecise(uint32_t precise, PixelFormat format) {
  const uint8_t res = GetResIndex();
  cfg_.putPrecise(precise, res, CodeOf(format));
  writtenPrecise_.Update([&](auto& written) { written[PreciseSlot(res, format)] = {precise, true}; });
}

void PlBase::RestoreLevelRange() {
  if (!model_.Has(ModelFlag::HardwareLevelRange) || !cfg_.HasTree()) return;
  auto mode = static_cast<int16_t>(cfg_.readUInt("LevelRange", kLevelRangeManual));
  // Any stored mode other than these three is treated as manual.
  if (mode != kLevelRangeContinuous && mode != kLevelRangeOff) mode = kLevelRangeManual;
  state_.Set(&C::levelRangeMode, mode);

  // The missing high value of -1 becomes 0xFFFFFFFF, which unpacks to 255 for each channel.
  // Together with a low value of 0 that is the full range.
  const auto packedLow = static_cast<uint32_t>(cfg_.readInt("LevelRangeLow", 0));
  const auto packedHigh = static_cast<uint32_t>(cfg_.readInt("LevelRangeHigh", -1));
  // The full range changes nothing, so it is not sent. Continuous mode is sent even then. The mode
  // itself is already in the state at this point.
  if (packedLow == 0 && packedHigh == kAnyUInt && mode != kLevelRangeContinuous) return;
  const auto low = UnpackLevels(packedLow);
  const auto high = UnpackLevels(packedHigh);
  LOG_DEBUG("InitPipeLineStep2", "levelrange = %hu, %s", static_cast<uint16_t>(mode),
            DescribeLevels(low.data(), high.data()).c_str());
  SetLevelRangeV2(mode, nullptr, low.data(), high.data());
}

void PlBase::RestoreAeLimits() {
  if (!cfg_.HasTree()) return;
  // Starting from the limits in force means that a value the store does not supply stays as it is.
  // Both then go through the setter together.
  AeLimits limits = state_.Get(&C::aeLimits);
  cfg_.tryGetUInt("AeMaxTime", limits.maxTime, kShortestStoredAeMaxTime, kLongestModeTime);
  if (model_.HasGain()) cfg_.getAeMaxGain(limits.maxGain);
  SetMaxAutoExpoTimeGain(limits.maxTime, limits.maxGain);
}

// Saves what the setters do not store themselves: binning, the flushed settings, the precise rate
// and the engine's settings. The settings of WrittenSettings are left out because they are in the
// store already.
void PlBase::FlushCfg() {
  LOG_DEBUG("FlushCfg");
  const ControlState state = State();
  cfg_.putByte("Binning", device_.GetBinning());
  for (const auto& setting : FlushedSettings(model_, device_)) setting.Save(cfg_, state);
  if (model_.Has(ModelFlag::PreciseFrameRate)) {
    // A chosen rate is stored as such only while precise mode is on. Failing that, a fitted rate
    // in force is stored, but marked as not chosen.
    if (state.preciseMode && state.preciseChosen != 0) {
      StorePrecise(state.preciseChosen, state.pixelFormat);
    } else if (state.preciseFitted && state.precise != 0) {
      // Left from another mode, the rate in force says nothing of this one, whose stored rate then stays as it is.
      cfg_.putPrecise(state.precise, state.resIndex, CodeOf(state.pixelFormat));
      // Without this mark RestorePrecise would take the fitted rate for one from elsewhere and
      // treat it as chosen.
      writtenPrecise_.Update([&](auto& written) {
        written[PreciseSlot(state.resIndex, state.pixelFormat)] = {state.precise, false};
      });
    }
  }

  const auto engine = Live();
  // With no live engine there are no engine settings to read, and the stored ones stay untouched.
  if (!engine) return;
  const EngineSettings settings = engine->Settings().Get();
  SaveSettings(cfg_, engine->Config(), settings);
  // Black balance has no row in the settings table, so SaveSettings does not cover it. It is
  // stored per pixel format.
  SaveBlackBalance(cfg_, model_, engine->Config().pixelFormat, settings.blackLevel);
}

}  // namespace orvex
