// Presets: all the settings of a camera as one record.

#include <string_view>

#include "sdk/kernels/binning.h"
#include "sdk/pipeline/control/control_support.h"

namespace orvex {
namespace {

/// The record for a state of the control, with a blank for each feature that the camera lacks.
PresetRecord MakeRecord(const Model& model, Capabilities caps, const ControlState& state, const PlSettings& settings) {
  const auto byte = [](auto value) { return static_cast<uint8_t>(value); };
  const TecTargets tec = TecTargetRange(model);
  PresetRecord record;
  record.settings = settings;
  record.settings.pixelFormat = CodeOf(state.pixelFormat);
  // Tells PixelFormatCodeOf that the code is in pixelFormat. Without the marker it would look for
  // it in the flags.
  record.settings.formatMarker = PresetRecord::kFormatMarker;
  record.lightFrequency = settings.lightFrequency;
  record.speed = byte(state.speed);
  record.skip = state.skip;
  // Limited at 32 bits before it is narrowed. With a top speed of 4, a state of 300 gives 4, while
  // narrowing first would have made it 44 before any comparison.
  record.fan = byte(std::min<uint32_t>(state.fan, model.maxFanSpeed));
  record.tec = state.tec;
  record.tecTarget = std::max(tec.min, std::min(state.tecTarget, tec.max));
  record.blackLevel = state.blackLevel;
  record.triggerExpoTime = state.triggerExpoTime;
  record.videoExpoTime = state.videoExpoTime;
  record.aeMaxTime = state.aeLimits.maxTime;
  record.aeMaxGain = state.aeLimits.maxGain;
  // A rate the caller chose is kept as chosen, not as the limit of the mode it was cut to.
  const bool chosen = state.preciseMode && state.preciseChosen != 0;
  record.precise = chosen ? state.preciseChosen : state.precise;
  record.bandwidth = state.bandwidth;
  record.denoise = state.denoise;
  record.usmStrength = state.sharpening.strength;
  record.usmRadius = state.sharpening.radius;
  record.usmThreshold = state.sharpening.threshold;
  record.highFullwell = state.highFullwell;
  record.hdrK = state.hdrK;
  record.hdrB = state.hdrB;
  record.hdrThreshold = state.hdrThreshold;
  record.overclock = state.overclock;
  record.lowPower = state.lowPower;
  record.lowPowerTime = state.lowPowerTime;
  record.readoutMode = state.readoutMode;
  record.triggerCancelMode = state.triggerCancelMode;
  record.bitRange = state.bitRange;
  record.lane = state.lane;
  record.antiBlooming = state.antiBlooming;
  if (model.voltageBiasMax != 0) record.voltageBias = state.voltageBias;
  if (model.Has(ModelFlag::Heat)) record.heat = byte(state.heat);
  if (model.Has(ModelFlag::LightSource)) record.lightSource = byte(state.lightSource);
  if (model.Has(ModelFlag::HardwareLevelRange)) record.levelRangeMode = byte(state.levelRangeMode);
  if (caps.Has(Capability::Cds)) record.cds = state.cds;
  if (caps.Has(Capability::GlobalReset) && state.globalReset) record.switches |= PresetRecord::kGlobalReset;
  if (caps.Has(Capability::BlacklevelAuto) && state.blacklevelAuto) record.switches |= PresetRecord::kBlacklevelAuto;
  // These two are stored inverted, so 0 means on. A camera without the feature also gets 0.
  record.taillightOff = caps.Has(Capability::TailLight) && !state.taillight;
  record.defectHwOff = caps.Has(Capability::HwDefect) && !state.defectHw;
  return record;
}

template <typename Value>
void Limit(Value& value, int64_t min, int64_t max) {
  // Compares at 64 bits, so a narrow or unsigned value does not wrap. The lower bound is applied
  // last and wins if the range is empty: a lane list of size 0 gives the range 0 to -1, and the
  // result is 0.
  value = static_cast<Value>(std::max(min, std::min<int64_t>(value, max)));
}

// Turns any byte into one method and a valid factor. Average wins over PlainSum, and SaturatingSum
// is used when neither bit is set. A factor of 0 becomes 1, and one above kMaxBinFactor is cut to
// it.
uint8_t ClampBinning(uint8_t code) {
  const auto has = [&](BinMethod method) { return (code & static_cast<uint8_t>(method)) != 0; };
  BinMethod method = has(BinMethod::PlainSum) ? BinMethod::PlainSum : BinMethod::SaturatingSum;
  if (has(BinMethod::Average)) method = BinMethod::Average;
  return static_cast<uint8_t>(static_cast<int>(method) | std::clamp(code & kBinFactorMask, 1, kMaxBinFactor));
}

/// A record may come from another model or from a file. Whatever this camera cannot do becomes the nearest that it can.
void ClampDeviceSettings(PresetRecord& record, const Model& model, Cam& device) {
  const TecTargets tec = TecTargetRange(model);
  // A record that has the cooler on with the fan at 0 gets the fan's top speed instead.
  if (record.tec && record.fan == 0) record.fan = static_cast<uint8_t>(model.maxFanSpeed);
  // Zero counts as not given and becomes the maximum. This must precede the limit below, which
  // would turn 0 into 1.
  if (record.bandwidth == 0) record.bandwidth = static_cast<uint8_t>(kPercentBounds.max);
  record.binning = ClampBinning(record.binning);
  Limit(record.speed, 0, model.maxSpeed);
  Limit(record.lightFrequency, 0, kLightDirect);
  Limit(record.fan, 0, model.maxFanSpeed);
  Limit(record.tecTarget, tec.min, tec.max);
  Limit(record.blackLevel, 0, LargestBlackLevel(model));
  Limit(record.bandwidth, 1, kPercentBounds.max);
  Limit(record.denoise, 0, kPercentBounds.max);
  Limit(record.usmStrength, 0, Sharpening::kMaxStrength);
  Limit(record.usmRadius, 1, Sharpening::kMaxRadius);
  Limit(record.hdrK, 1, kLargestHdrK);
  Limit(record.hdrThreshold, 0, kLargestHdrThreshold);
  Limit(record.heat, 0, model.heatMax);
  Limit(record.lightSource, 0, model.lightSourceMax);
  Limit(record.levelRangeMode, 0, kLevelRangeContinuous);
  Limit(record.overclock, 0, device.bGetOverclockMax());
  Limit(record.cds, 0, model.maxCDS);
  Limit(record.lane, 0, std::ssize(device.bLaneList()) - 1);
  Limit(record.antiBlooming, 0, model.maxAntiBlooming);
  Limit(record.voltageBias, model.voltageBiasMin, model.voltageBiasMax);
}

// Reads both layouts of the record: with the marker the code has its own field, without it the
// code sits in bits of the flags.
uint32_t PixelFormatCodeOf(const PlSettings& settings) {
  if (settings.formatMarker == PresetRecord::kFormatMarker) return settings.pixelFormat;
  return (settings.flags & PresetRecord::kOldFormatMask) >> PresetRecord::kOldFormatShift;
}

}  // namespace

// Starts from the model's defaults but takes formats, exposure limits and the voltage bias default
// from the present state, as these depend on the connected device. Without an engine the
// processing settings are left blank.
PresetRecord PlBase::GetDefaultPreset() const {
  const ControlState present = State();
  ControlState state = DefaultControlState(model_);
  state.pixelFormat = present.pixelFormats.Choose(model_.defpixelformat);
  state.triggerExpoTime = std::min(kLongestModeTime, present.expoRange.max);
  state.videoExpoTime = present.expoRange.def;
  state.aeLimits = {.maxTime = kDefaultAeMaxTime, .maxGain = kDefaultAeMaxGain};
  if (present.voltageBiasDefault != 0) state.voltageBias = present.voltageBiasDefault;

  const auto engine = Live();
  const PlSettings settings = engine ? DefaultSettings(engine->Config()) : PlSettings{};
  PresetRecord record = MakeRecord(model_, device_.bQueryCaps(), state, settings);
  record.binning = 1;
  std::ranges::copy(std::u16string_view(u"default"), record.name.begin());
  return record;
}

PresetRecord PlBase::CapturePreset() const {
  PresetRecord record = MakeRecord(model_, device_.bQueryCaps(), State(), Settings().value_or(EngineSettings{}));
  record.binning = device_.GetBinning();
  return record;
}

// A null pointer loads the defaults. Returns false, with nothing changed, if there is no engine or
// the record is empty. The engine is not rebuilt here: the format goes into the store and the
// state, and PresetPixelFormat can then switch to it.
bool PlBase::LoadPreset(const PresetRecord* stored) {
  const auto engine = Live();
  PresetRecord record = stored ? *stored : GetDefaultPreset();
  if (!engine || record.IsEmpty()) return false;
  // Works on the local copy, so the caller's record stays as it was. It must come before the two
  // load steps, which pass the values on as they are.
  ClampDeviceSettings(record, model_, device_);
  const uint8_t res = stored ? GetResIndex() : model_.defres;
  const PixelFormat format = UsablePixelFormat(PixelFormatCodeOf(record.settings), res)
                                 .value_or(State().pixelFormats.Choose(model_.defpixelformat));
  cfg_.putByte(PixelFormatKey(GetResIndex()), CodeOf(format));

  LoadPresetSettings(*engine, record, format);
  LoadPresetFeatures(record, engine->Settings().Get(), format);
  // Set last, so while the features are loaded the state still names the previous format. This is
  // why the format is handed to both load functions.
  state_.Set(&ControlState::pixelFormat, format);
  return true;
}

void PlBase::LoadPresetSettings(Engine& engine, const PresetRecord& record, PixelFormat format) {
  const EngineConfig& config = engine.Config();
  PlSettings block = record.settings;
  // The format travels as a parameter, so its marks are wiped from the block in both layouts
  // before the block is applied and saved.
  block.pixelFormat = block.formatMarker = 0;
  block.flags &= ~PresetRecord::kOldFormatMask;
  block.lightFrequency = record.lightFrequency;
  // The offsets count in the depth of the record's format. An engine for that format finds them in the store.
  SaveBlackBalance(cfg_, model_, format, block.blackLevel);
  // Tells the next PLInit to fetch the offsets saved just above, instead of saving and rescaling
  // those of the engine that it replaces.
  presetChangedFormat_ = format != config.pixelFormat;
  {
    // Holds the device's lock over the update and the restart of the exposure search. The scope
    // ends before the Send functions, which take the lock themselves.
    const auto lock = device_.Lock();
    engine.Settings().Update([&](EngineSettings& settings) {
      // This engine still works in the old format, so it keeps its own offsets. Those of the
      // record count in another depth.
      if (presetChangedFormat_) block.blackLevel = settings.blackLevel;
      ApplySettings(config, block, settings);
    });
    engine.AutoExposure().search.Restart(0);
    if (engine.AutoExposure().sentToDevice) PL_InitAE();
  }
  SaveSettings(cfg_, config, engine.Settings().Get());
  SendIspWhiteBalance();
  SendIspBlackBalance();
  SendIspMatrix();
  SendIspTone();
  FlushAuxRects();
  SetMaxAutoExpoTimeGain(record.aeMaxTime, static_cast<uint16_t>(record.aeMaxGain));
}

/// A feature that the device refuses does not keep the others from being restored.
void PlBase::LoadPresetFeatures(const PresetRecord& record, const EngineSettings& settings, PixelFormat format) {
  const Capabilities caps = device_.bQueryCaps();
  if (caps.Has(Capability::HwDefect)) state_.Set(&ControlState::defectHw, record.defectHwOff == 0);
  SendDefectSwitch(settings);
  if (caps.Has(Capability::DynamicDefect)) device_.bSetDynamicDefect(settings.defectT1, settings.defectT2);
  if (device_.bGetOverclockMax() != 0) SetOverclock(record.overclock);
  CallExpoBoth();
  tSetSpeed(record.speed, false);
  SetBinSkipMode(record.skip);
  SetFan(record.fan);
  SetTec(record.tec);
  SetTECTarget(record.tecTarget);
  SetHeat(record.heat);
  SetLightSource(record.lightSource);

  if (caps.Has(Capability::Denoise)) SetDenoise(record.denoise);
  SetAePercent(settings.aePercent);
  if (caps.Has(Capability::AntiShutter)) SetAntiShutter(settings.antiShutter);
  SetUSM(Sharpening{record.usmStrength, record.usmRadius, record.usmThreshold}.Packed(), false);
  if (caps.Has(Capability::HdrKb)) {
    // K goes in the upper 16 bits and B in the lower: K = 2 and B = 5 give 0x20005.
    SetHdrKb(record.hdrK << 16 | record.hdrB);
    SetHdrThreshold(record.hdrThreshold);
  }

  state_.Set(&ControlState::triggerExpoTime, record.triggerExpoTime);
  state_.Set(&ControlState::videoExpoTime, record.videoExpoTime);
  SetBlackLevel(record.blackLevel);
  SetCG(ConversionGainOf(settings));
  SetLowNoise(settings.Has(PlFlagLowNoise), false);
  SetHighFullwell(record.highFullwell);
  if (caps.Has(Capability::LowPower) && model_.lowpowertime != 0) PutLowPowerExpoTime(record.lowPowerTime);
  SetLowPower(record.lowPower);
  SetReadoutMode(record.readoutMode);
  SetTriggerCancelMode(record.triggerCancelMode);
  if (caps.Has(Capability::BitRange)) SetBitRange(record.bitRange);
  device_.PutBinning(record.binning);

  if (model_.Has(ModelFlag::PreciseFrameRate)) {
    if (!model_.IsGrabber()) {
      SetBandwidth(record.bandwidth, false);
      cfg_.putByte("Bandwidth", record.bandwidth);
    }
    const uint32_t precise = FixPrecise(record.precise);
    // The record's rate is chosen as it stands: the limits of a stopped device may still be those of another mode.
    const uint32_t chosen = record.precise != 0 && precise != 0 ? record.precise : precise;
    state_.Update([&](ControlState& state) {
      state.precise = precise;
      state.preciseChosen = chosen;
      state.preciseRestored = false;
    });
    SetPrecise(precise);
    // Filed under the record's format, as the state does not name that format yet.
    StorePrecise(chosen, format);
  }
  if (model_.Has(ModelFlag::HardwareLevelRange)) {
    DeviceLevels levels;
    std::ranges::copy(settings.levelLow, levels.low.begin());
    std::ranges::copy(settings.levelHigh, levels.high.begin());
    SetLevelRangeV2(record.levelRangeMode, nullptr, levels.low.data(), levels.high.data());
  }

  if (caps.Has(Capability::GlobalReset)) SetGlobalReset(record.switches & PresetRecord::kGlobalReset);
  if (caps.Has(Capability::BlacklevelAuto)) SetBlacklevelAuto(record.switches & PresetRecord::kBlacklevelAuto);
  if (caps.Has(Capability::Cds)) SetCDS(record.cds);
  // Equal values here mean a difference, because the record stores off and the state stores on. A
  // light that is on with taillightOff = 1 gets switched off; one that is on with taillightOff = 0
  // is not touched.
  if (caps.Has(Capability::TailLight) && State().taillight == (record.taillightOff != 0)) {
    SetTaillight(record.taillightOff == 0);
  }
  // The three features below are recognised by their lists or maxima, not by a capability. Their
  // values were limited in ClampDeviceSettings, so the lane is a valid index whenever the list has
  // entries.
  if (!device_.bLaneList().empty()) SetLane(record.lane);
  if (model_.maxAntiBlooming != 0) SetAntiBlooming(record.antiBlooming);
  if (model_.voltageBiasMax != 0) SetVoltageBias(record.voltageBias);
}

}  // namespace orvex
