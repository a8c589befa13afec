// The features of the device. Most are a row of the table below: checked, remembered and sent.

#include <cstring>

#include "sdk/device/gps_record.h"
#include "sdk/pipeline/control/control_support.h"
#include "sdk/pipeline/control/setting_table.h"

namespace orvex {

/// When a feature's new value goes to the device. Until then it is only remembered.
enum class SendWhen { Started, Open, Always };

template <typename Value, typename Sent>
struct DeviceFeature {
  const char* logName;
  Value ControlState::*field;
  HRESULT (DeviceOperations::*send)(Sent);
  SendWhen when = SendWhen::Started;
  const char* key = nullptr;          ///< Under which it is stored at once.
  ModelFlag flags = ModelFlag::None;  ///< All that the model must have.
  std::optional<Capability> capability = {};
  bool onlyChanges = false;  ///< The present value is not sent again.
};

namespace {

template <typename Value, typename Sent = Value>
using Feature = DeviceFeature<Value, Sent>;
using C = ControlState;
using D = DeviceOperations;
using enum SendWhen;

constexpr ModelFlag kSwitchableTec = ModelFlag::Tec | ModelFlag::TecOnOff;
constexpr ModelFlag kAnyModel = ModelFlag::None;

// clang-format off
constexpr Feature<uint16_t> kFan{"SetFan", &C::fan, &D::bSetFan, Open, nullptr, ModelFlag::Fan};
constexpr Feature<bool> kTec{"SetTec", &C::tec, &D::bSetTec, Open, nullptr, kSwitchableTec};
constexpr Feature<int32_t> kTecTarget{"SetTECTarget", &C::tecTarget, &D::bSetTecTarget, Open, nullptr, kSwitchableTec};
constexpr Feature<uint16_t> kHeat{"SetHeat", &C::heat, &D::bSetHeat, Open, nullptr, ModelFlag::Heat};
constexpr Feature<uint16_t> kLightSource{"SetLightSource", &C::lightSource, &D::bSetLightSource, Open, nullptr,
                                         ModelFlag::LightSource};
constexpr Feature<bool> kTaillight{"SetTaillight", &C::taillight, &D::bSetTaillight, Started, "Taillight"};
constexpr Feature<bool> kHighFullwell{"SetHighFullwell", &C::highFullwell, &D::bSetHighFullwell, Started, nullptr,
                                      ModelFlag::HighFullwell};
constexpr Feature<bool> kLowPower{"SetLowPower", &C::lowPower, &D::bSetLowPower, Started, nullptr, kAnyModel,
                                  Capability::LowPower};
constexpr Feature<uint8_t> kReadoutMode{"SetReadoutMode", &C::readoutMode, &D::bSetReadoutMode, Started, nullptr,
                                        kAnyModel, Capability::Readout};
constexpr Feature<uint8_t> kTriggerCancelMode{"SetTriggerCancelMode", &C::triggerCancelMode, &D::bSetTriggerCancelMode,
                                              Started, nullptr, kAnyModel, Capability::TriggerCancelMode};
constexpr Feature<uint8_t> kMechanicalShutter{"SetMechanicalShutter", &C::mechanicalShutter, &D::bSetMechanicalShutter,
                                              Started, nullptr, kAnyModel, Capability::MechanicalShutter};
constexpr Feature<uint8_t> kDenoise{"SetDenoise", &C::denoise, &D::bSetDenoise, Started, "Denoise", kAnyModel, {}, true};
constexpr Feature<int32_t, uint16_t> kTestPattern{"SetTestPattern", &C::testPattern, &D::bSetTestPattern, Started,
                                                  nullptr, kAnyModel, {}, true};
constexpr Feature<bool> kGlobalReset{"SetGlobalReset", &C::globalReset, &D::bSetGlobalReset, Started, "GlobalResetMode",
                                     kAnyModel, {}, true};
constexpr Feature<uint8_t> kOverclock{"SetOverclock", &C::overclock, &D::bSetOverclock, Started, "Overclock"};
constexpr Feature<uint8_t> kBitRange{"SetBitRange", &C::bitRange, &D::bSetBitRange, Started, "BitRange"};
constexpr Feature<uint8_t, uint32_t> kSeqTimestamp{"SetModeSeqTimestamp", &C::seqTimestampMode, &D::bSetModeSeqTimestamp};
constexpr Feature<uint8_t> kCds{"SetCDS", &C::cds, &D::bSetCDS, Started, "CDS"};
constexpr Feature<bool> kZeroOffset{"SetZeroOffset", &C::zeroOffset, &D::bSetZeroOffset, Always};
constexpr Feature<uint8_t> kAntiBlooming{"SetAntiBlooming", &C::antiBlooming, &D::bSetAntiBlooming, Always,
                                         "AntiBlooming"};
constexpr Feature<uint16_t> kVoltageBias{"SetVoltageBias", &C::voltageBias, &D::bSetVoltageBias, Always, "VoltageBias"};
constexpr Feature<bool> kBlacklevelAuto{"SetBlacklevelAuto", &C::blacklevelAuto, &D::bSetBlacklevelAuto, Always,
                                        "BlacklevelAuto"};
constexpr Feature<uint16_t> kHdrThreshold{"PSetHdrThreshold", &C::hdrThreshold, &D::bSetHdrThreshold, Always,
                                          "HdrThreshold"};
// clang-format on

/// Stands for the model's default where a number is expected.
constexpr int32_t kUseDefault = -1;
constexpr uint32_t kLaneCountQuery = 0xFF000000;
constexpr uint32_t kLaneEntryQuery = 0xFE000000;
constexpr Bounds kSelfTriggerCounts{1, 1000};
/// The device counts the entries of its lists in 16 bits.
constexpr uint32_t kLongestList = 0xFFFF;
constexpr uint16_t kTriggerCentury = 2000;

bool IsWithin(const char* logName, uint16_t value, uint16_t max) {
  if (value > max) LOG_ERROR(logName, "val = %hu, max = %hu", value, max);
  return value <= max;
}

/// How many bits shallower than the sensor a pixel format is.
int BlackLevelShift(const Model& model, PixelFormat format) {
  return std::max(model.maxBitDepth - BitDepth(format), 0);
}

}  // namespace

template <typename Value, typename Sent>
HRESULT PlBase::Set(const DeviceFeature<Value, Sent>& feature, std::type_identity_t<Value> value, bool inRange) {
  if (!model_.HasAll(feature.flags) || (feature.capability && !device_.Supports(*feature.capability))) return E_NOTIMPL;
  if (!inRange) return E_INVALIDARG;
  const auto lock = device_.Lock();
  const bool repeated = !state_.Change(feature.field, value) && feature.onlyChanges;
  LOG_DEBUG(feature.logName, "%s%d", repeated ? "sfalse, " : "", int{value});
  if (repeated) return S_FALSE;
  if (feature.key) Setting<C>::Store(cfg_, feature.key, value);
  const bool sends = feature.when == Always || (feature.when == Open ? device_.bIsOpen() : IsReady());
  return sends ? (device_.*feature.send)(static_cast<Sent>(value)) : S_FALSE;
}

HRESULT PlBase::SetFan(uint16_t speed) {
  if (speed == 0 && cfg_.tecFan && model_.Has(ModelFlag::Fan)) SetTec(false);
  return Set(kFan, speed, speed <= model_.maxFanSpeed);
}

HRESULT PlBase::SetTec(bool on) {
  const bool needsFan = on && cfg_.tecFan && model_.HasAll(kSwitchableTec) && model_.maxFanSpeed != 0;
  if (needsFan && state_.Get(&C::fan) == 0) SetFan(static_cast<uint16_t>(model_.maxFanSpeed));
  return Set(kTec, on);
}

HRESULT PlBase::SetTECTarget(int32_t target) {
  const TecTargets range = TecTargetRange(model_);
  const HRESULT result = Set(kTecTarget, target, target >= range.min && target <= range.max);
  if (result == E_INVALIDARG)
    LOG_ERROR("SetTECTarget", "target = %d, out of range [%d, %d]", target, range.min, range.max);
  return result;
}

HRESULT PlBase::SetTecVoltageMax(uint32_t voltage) {
  LOG_DEBUG("bSetTecVoltageMax", "%u", voltage);
  const auto lock = device_.Lock();
  const HRESULT result = device_.bSetTecVoltageMax(static_cast<uint16_t>(voltage));
  if (SUCCEEDED(result)) state_.Set(&C::tecVoltageMax, voltage);
  return result;
}

HRESULT PlBase::GetTemperature(int16_t& temperature) {
  const auto lock = device_.Lock();
  return device_.bIsOpen() ? device_.bGetTemperature(temperature) : S_FALSE;
}

HRESULT PlBase::SetHeat(uint16_t level) { return Set(kHeat, level, IsWithin("SetHeat", level, model_.heatMax)); }

HRESULT PlBase::SetLightSource(uint16_t level) {
  return Set(kLightSource, level, IsWithin("SetLightSource", level, model_.lightSourceMax));
}

HRESULT PlBase::SetTaillight(bool on) { return Set(kTaillight, on); }
HRESULT PlBase::SetHighFullwell(bool on) { return Set(kHighFullwell, on); }
HRESULT PlBase::SetReadoutMode(uint8_t mode) { return Set(kReadoutMode, mode); }
HRESULT PlBase::SetTriggerCancelMode(uint8_t mode) { return Set(kTriggerCancelMode, mode); }
HRESULT PlBase::SetMechanicalShutter(uint8_t mode) { return Set(kMechanicalShutter, mode); }
HRESULT PlBase::SetDenoise(uint8_t strength) { return Set(kDenoise, strength); }
HRESULT PlBase::SetTestPattern(int32_t pattern) { return Set(kTestPattern, pattern); }
HRESULT PlBase::SetGlobalReset(bool on) { return Set(kGlobalReset, on); }
HRESULT PlBase::SetOverclock(uint8_t level) { return Set(kOverclock, level); }
HRESULT PlBase::SetBitRange(uint8_t range) { return Set(kBitRange, range); }
HRESULT PlBase::SetModeSeqTimestamp(uint8_t mode) { return Set(kSeqTimestamp, mode); }
HRESULT PlBase::SetCDS(uint8_t level) { return Set(kCds, level); }
HRESULT PlBase::SetAntiBlooming(uint8_t level) { return Set(kAntiBlooming, level); }
HRESULT PlBase::SetVoltageBias(uint16_t bias) { return Set(kVoltageBias, bias); }
HRESULT PlBase::SetBlacklevelAuto(bool on) { return Set(kBlacklevelAuto, on); }

HRESULT PlBase::SetLowPower(bool on) {
  if (model_.lowpowertime == 0 || !device_.Supports(Capability::LowPower)) return Set(kLowPower, on);
  // With a timer it is the length of each exposure that decides.
  LOG_DEBUG("SetLowPower", "%d", on);
  state_.Set(&C::lowPower, on);
  return S_FALSE;
}

void PlBase::PutLowPowerExpoTime(uint32_t time) { state_.Set(&C::lowPowerTime, time); }

HRESULT PlBase::SetZeroOffset(bool on) {
  if (device_.Supports(Capability::ZeroOffset)) return Set(kZeroOffset, on);
  LOG_DEBUG("SetZeroOffset", "%d", on);
  state_.Set(&C::zeroOffset, on);
  return S_OK;
}

uint16_t PlBase::CalcBlackLevel() const {
  return static_cast<uint16_t>(state_.Get(&C::blackLevel) >> BlackLevelShift(model_, GetPixelFormat()));
}

HRESULT PlBase::PutBlackLevel(uint32_t level) {
  // Anything beyond 16 bits is too large, and must not come round to a valid value when it is shifted.
  return SetBlackLevel(std::min(level, uint32_t{0xFFFF}) << BlackLevelShift(model_, GetPixelFormat()));
}

HRESULT PlBase::SetBlackLevel(uint32_t level) {
  if (!model_.Has(ModelFlag::BlackLevel)) return E_NOTIMPL;
  if (level > LargestBlackLevel(model_)) return E_INVALIDARG;
  state_.Set(&C::blackLevel, static_cast<uint16_t>(level));
  return FlushBlackLevel();
}

HRESULT PlBase::FlushBlackLevel() {
  if (!model_.Has(ModelFlag::BlackLevel)) return E_NOTIMPL;
  const auto lock = device_.Lock();
  return IsReady() ? device_.bSetBlackLevel(CalcBlackLevel()) : S_FALSE;
}

uint8_t PlBase::GetCG() const {
  const auto settings = Settings();
  if (!settings) return model_.defcg;
  return model_.Has(ModelFlag::ConversionGain) ? ConversionGainOf(*settings) : 0;
}

HRESULT PlBase::SetCG(uint8_t gain) {
  if (!model_.Has(ModelFlag::ConversionGain)) return E_NOTIMPL;
  LOG_DEBUG("PL_SetCG", "%hhu", gain);
  const auto lock = device_.Lock();
  RETURN_IF_FAILED(Edit(Live(), [&](EngineSettings& settings) { StoreConversionGain(settings, gain); }));
  return PSetCG(gain);
}

HRESULT PlBase::PSetCG(uint8_t gain) {
  if (!model_.Has(ModelFlag::ConversionGain)) return E_NOTIMPL;
  LOG_DEBUG("PSetCG", "%hhu", gain);
  return IsReady() ? device_.bSetCG(gain) : S_FALSE;
}

bool PlBase::GetLowNoise() const {
  const auto settings = Settings();
  return settings ? settings->Has(PlFlagLowNoise) : model_.deflownoise != 0;
}

HRESULT PlBase::SetLowNoise(bool on, bool apply) {
  if (!model_.Has(ModelFlag::LowNoise)) return E_NOTIMPL;
  LOG_DEBUG("PL_SetLowNoise", "%d", on);
  RETURN_IF_FAILED(Edit(Live(), [&](EngineSettings& settings) { StoreFlag(settings, PlFlagLowNoise, on); }));
  return IsReady() ? device_.bSetLowNoise(apply) : S_FALSE;
}

HRESULT PlBase::SetBinSkipMode(bool skip) {
  LOG_DEBUG("SetBinSkipMode", "%d", skip);
  if (!model_.Has(ModelFlag::BinSkip)) return E_NOTIMPL;
  if (!state_.Change(&C::skip, skip)) return S_FALSE;
  return GetResIndex() != 0 && IsReady() ? OkUnlessFailed(device_.bSetBinSkip()) : S_OK;
}

HRESULT PlBase::SetAntiShutter(uint8_t on) {
  LOG_DEBUG("SetAntiShutter", "%hhu", on);
  if (on > 1) return E_INVALIDARG;
  RETURN_IF_FAILED(Store(Live(), &PlSettings::antiShutter, on));
  return PSetAntiShutter(on);
}

HRESULT PlBase::PSetAntiShutter(uint8_t on) {
  LOG_DEBUG("PSetAntiShutter", "%hhu", on);
  return IsReady() ? device_.bSetAntiShutter(on) : S_FALSE;
}

HRESULT PlBase::SetHdrKb(int32_t packed) {
  LOG_DEBUG("SetHdrKb", "%d", packed);
  const ControlState state = State();
  const auto k = packed == kUseDefault ? state.hdrKDefault : static_cast<uint16_t>(packed >> 16);
  const auto b = packed == kUseDefault ? state.hdrBDefault : static_cast<uint16_t>(packed);
  if (k == 0 || k > kLargestHdrK) return E_INVALIDARG;
  LOG_DEBUG("PSetHdrKb", "%hu, %hu", k, b);
  const auto lock = device_.Lock();
  state_.Set(&C::hdrK, k);
  state_.Set(&C::hdrB, b);
  cfg_.putUShort("HdrK", k);
  cfg_.putUShort("HdrB", b);
  return device_.bSetHdrKb(k, b);
}

HRESULT PlBase::SetHdrThreshold(int32_t threshold) {
  LOG_DEBUG("SetHdrThreshold", "%d", threshold);
  if (threshold == kUseDefault) threshold = state_.Get(&C::hdrThresholdDefault);
  return Set(kHdrThreshold, static_cast<uint16_t>(threshold), Bounds{0, kLargestHdrThreshold}.Contains(threshold));
}

HRESULT PlBase::GetLane(int32_t& query) const {
  const std::vector<uint8_t> lanes = device_.bLaneList();
  if (lanes.empty()) return E_NOTIMPL;
  const auto question = static_cast<uint32_t>(query);
  if (question >= kLaneCountQuery) {
    query = static_cast<int32_t>(lanes.size());
  } else if (question >= kLaneEntryQuery) {
    const auto index = static_cast<uint8_t>(question);
    if (index >= lanes.size()) return E_NOTIMPL;
    query = lanes[index];
  } else {
    query = state_.Get(&C::lane);
  }
  return S_OK;
}

HRESULT PlBase::SetLane(int32_t index) {
  const std::vector<uint8_t> lanes = device_.bLaneList();
  if (lanes.empty()) {
    LOG_ERROR("SetLane", "notimpl");
    return E_NOTIMPL;
  }
  if (index < 0 || index >= std::ssize(lanes)) {
    LOG_ERROR("SetLane", "out of range, %d, [0, %hu]", index, static_cast<uint16_t>(lanes.size() - 1));
    return E_INVALIDARG;
  }
  LOG_DEBUG("SetLane", "%d", index);
  const auto lane = static_cast<uint8_t>(index);
  const auto lock = device_.Lock();
  const uint8_t previous = state_.Set(&C::lane, lane);
  const HRESULT result = device_.bSetLane(lanes[lane]);
  if (FAILED(result)) {
    state_.Set(&C::lane, previous);
  } else {
    cfg_.putByte("Lane", lane);
  }
  return result;
}

HRESULT PlBase::SetSelfTrigger(const SelfTrigger& trigger) {
  constexpr const char* kName = "SetSelfTrigger";
  LOG_DEBUG(kName, "sensing = [%u, %u, %u, %u]", trigger.x, trigger.y, trigger.width, trigger.height);
  LOG_DEBUG(kName, "threshold = [%u, %u], count = [%u, %u]", trigger.threshold[0], trigger.threshold[1],
            unsigned{trigger.count[0]}, unsigned{trigger.count[1]});
  LOG_DEBUG(kName, "expoTime = %u, expoGain = %hu", trigger.expoTime, trigger.expoGain);
  const Size frame = device_.GetBinSize();
  const bool inside =
      int64_t{trigger.x} + trigger.width <= frame.width && int64_t{trigger.y} + trigger.height <= frame.height;
  const bool exposable = ClampTime(State().expoRange, trigger.expoTime) == trigger.expoTime &&
                         ClampGain(model_, trigger.expoGain) == trigger.expoGain;
  if (!inside || !exposable || !kSelfTriggerCounts.Contains(trigger.count[0]) ||
      !kSelfTriggerCounts.Contains(trigger.count[1])) {
    LOG_ERROR(kName, "invalidarg");
    return E_INVALIDARG;
  }
  const auto lock = device_.Lock();
  const SelfTrigger previous = state_.Get(&C::selfTrigger);
  if (std::memcmp(&previous, &trigger, sizeof trigger) == 0) {
    LOG_DEBUG(kName, "sfalse");
    return S_FALSE;
  }
  const HRESULT result = device_.bSetSelfTrigger(trigger);
  if (SUCCEEDED(result)) state_.Set(&C::selfTrigger, trigger);
  return result;
}

// The lists. The device's lock keeps each one's length steady between the check of an index and its use.

PlBase::Lists PlBase::GetLists() const { return lists_.Get(); }

HRESULT PlBase::SetSequencerNumber(uint32_t steps) {
  LOG_DEBUG("SetSequencerNumber", "%u", steps);
  if (steps == 0 || steps > kLongestList) return E_INVALIDARG;
  const auto lock = device_.Lock();
  RETURN_IF_FAILED(device_.bSetSequencerNumber(static_cast<uint16_t>(steps)));
  lists_.Update([&](Lists& lists) {
    lists.sequencerExpoTimes.resize(steps - 1);
    lists.sequencerExpoGains.resize(steps - 1);
  });
  return S_OK;
}

HRESULT PlBase::SetSequencerExpotime(uint32_t step, uint32_t time) {
  LOG_DEBUG("SetSequencerExpotime", "%u, %u", step, time);
  const auto lock = device_.Lock();
  if (step == 0 || step > GetLists().sequencerExpoTimes.size()) return E_INVALIDARG;
  // Such a device cannot place an exposure before it has a frame rate; `SetPrecise` sends the times then.
  const bool waitsForRate = model_.Has(ModelFlag::PreciseFrameRate) && state_.Get(&C::precise) == 0 &&
                            device_.Supports(Capability::PreciseSequencerTime);
  if (IsReady() && !waitsForRate) RETURN_IF_FAILED(device_.bSetSequencerExpoTime(static_cast<uint16_t>(step), time));
  lists_.Update([&](Lists& lists) { lists.sequencerExpoTimes[step - 1] = time; });
  return S_OK;
}

HRESULT PlBase::SetSequencerExpogain(uint32_t step, uint16_t gain) {
  LOG_DEBUG("SetSequencerExpogain", "%u, %u", step, unsigned{gain});
  const auto lock = device_.Lock();
  if (step == 0 || step > GetLists().sequencerExpoGains.size()) return E_INVALIDARG;
  if (IsReady()) RETURN_IF_FAILED(device_.bSetSequencerExpoGain(static_cast<uint16_t>(step), gain));
  lists_.Update([&](Lists& lists) { lists.sequencerExpoGains[step - 1] = gain; });
  return S_OK;
}

HRESULT PlBase::SetMotorNumber(uint32_t motors) {
  if (motors > kLongestList) return E_INVALIDARG;
  const auto lock = device_.Lock();
  const HRESULT result = device_.bSetMotorNumber(static_cast<uint16_t>(motors));
  if (SUCCEEDED(result)) lists_.Update([&](Lists& lists) { lists.motorPositions.resize(motors); });
  return result;
}

HRESULT PlBase::SetMotorPos(uint32_t motor, int32_t position) {
  const auto lock = device_.Lock();
  if (motor >= GetLists().motorPositions.size()) return E_INVALIDARG;
  const HRESULT result = device_.bSetMotorPos(static_cast<uint16_t>(motor), position);
  if (SUCCEEDED(result)) lists_.Update([&](Lists& lists) { lists.motorPositions[motor] = position; });
  return result;
}

HRESULT PlBase::SetTimedTriggerNum(uint32_t triggers) {
  if (triggers > kLongestList) return E_INVALIDARG;
  const auto lock = device_.Lock();
  lists_.Update([&](Lists& lists) { lists.timedTriggers.resize(triggers); });
  return device_.bSetTimedTriggerNum(static_cast<uint16_t>(triggers));
}

HRESULT PlBase::SetTimedTriggerLow(uint32_t index, uint32_t low) {
  return lists_.Update([&](Lists& lists) {
    if (index >= lists.timedTriggers.size()) return E_INVALIDARG;
    lists.timedTriggers[index] = low;
    return S_OK;
  });
}

HRESULT PlBase::SetTimedTriggerHigh(uint32_t index, uint32_t high) {
  constexpr const char* kName = "SetTimedTriggerHigh";
  const auto lock = device_.Lock();
  const std::vector<uint64_t> triggers = lists_.Get(&Lists::timedTriggers);
  if (index >= triggers.size()) return E_INVALIDARG;
  const uint64_t nanoseconds = uint64_t{high} << 32 | static_cast<uint32_t>(triggers[index]);

  TriggerTime time;
  if (nanoseconds != 0) {
    const UtcTime utc = NsToUtcTime(nanoseconds);
    if (utc.year < kTriggerCentury) {
      LOG_ERROR(kName, "invalidarg, %llu", static_cast<unsigned long long>(nanoseconds));
      return E_INVALIDARG;
    }
    const auto year = static_cast<uint16_t>(utc.year - kTriggerCentury);
    time = {year,       utc.month,       utc.day,         utc.hour,      utc.minute,
            utc.second, utc.millisecond, utc.microsecond, utc.nanosecond};
  }
  LOG_DEBUG(kName, "[%u] = %s", index, nanoseconds != 0 ? FormatUtcTime(nanoseconds).c_str() : "0");
  lists_.Update([&](Lists& lists) { lists.timedTriggers[index] = nanoseconds; });
  return device_.bSetTimedTrigger(static_cast<uint16_t>(index), time);
}

}  // namespace orvex
