// Exposure time and gain, set by hand or automatically. The device's lock keeps a value and its sending together, and
// keeps a step of the search apart from the user's changes.

#include "sdk/pipeline/control/control_support.h"

namespace orvex {
namespace {

// Moves exposure time and gain from the user, the device's reports or the host's own search into
// the engine's settings, and from there to the camera. ExpoTime, ExpoGain and ExpoBoth derive the
// value to use, compare it with lastExpoTime_ and lastGain_, and send it when it changed or a
// resend is forced. Parameters of automatic exposure are stored first and forwarded while
// sentToDevice is set, as PL_InitAE does. Frames close the loop: FollowDeviceExposure adopts what
// the device chose, SearchExposure computes a new exposure here, and both end in ExpoBoth.
constexpr uint16_t kLargestAeMaxGain = 5000;

/// A model without these flags has no sensor of its own to expose.
bool HasSensor(const Model& model) {
  return model.Has(ModelFlag::Cmos | ModelFlag::CcdProgressive | ModelFlag::CcdInterlaced);
}

// Yields a member pointer, so the same choice serves for reading and writing. Callers pass
// `!IsVideoMode()`, so every mode other than video shares the trigger time.
uint32_t ControlState::*ModeTime(bool trigger) {
  return trigger ? &ControlState::triggerExpoTime : &ControlState::videoExpoTime;
}

const char* ModeTimeKey(bool trigger) { return trigger ? "TriggerModeTime" : "VideoModeTime"; }

// A percent of 0 goes out as 100 and any other value unchanged, so 0 gives 100 and 10 gives 10.
// The settings keep the 0.
HRESULT SendAePeak(Cam& device, uint8_t percent) { return device.bSetAEPeak(percent == 0 ? 100 : percent); }

void SendAeLimits(Cam& device, const AeLimits& limits) {
  device.bSetAETimeRange(limits.minTime, limits.maxTime);
  device.bSetAEGainRange(limits.minGain, limits.maxGain);
}

/// Stores a parameter of automatic exposure, and passes it on with `send` to a device that exposes by itself.
template <typename Value, typename Send>
HRESULT SetAeParameter(const std::shared_ptr<Engine>& engine, Cam& device, const char* name, Value PlSettings::*field,
                       std::type_identity_t<Value> value, const Send& send) {
  LOG_DEBUG(name, "%u", unsigned{value});
  // Without the lock, one thread could store 1, another store and send 2, and the first then send
  // 1, leaving the device and the settings apart.
  const auto lock = device.Lock();
  const HRESULT stored = Store(engine, field, value);
  // A missing engine ends here with E_UNEXPECTED, so the dereference of `engine` below is reached
  // only with an engine.
  if (FAILED(stored)) return stored;
  if (HasPrivateFlag(PrivateFlag::kDebugLines)) {
    log_printf("PL_%s: %s%u", name, stored == S_FALSE ? "sfalse, " : "", unsigned{value});
  }
  // An unchanged value is not sent again. When the host does the exposing, storing is all that is
  // needed, since SearchExposure reads the settings for each frame.
  if (stored == S_FALSE || !engine->AutoExposure().sentToDevice) return stored;
  // `send` gets the settings as they are after the store. Its success codes are folded into S_OK
  // because callers read S_OK as "changed" and S_FALSE as "had it already".
  return OkUnlessFailed(send(engine->Settings().Get()));
}

/// Of copying a setting to the sequencer's first step. A network camera with IO lines may still lack a sequencer.
HRESULT FirstStepResult(HRESULT result) { return result == E_NOTIMPL ? S_OK : result; }

}  // namespace

HRESULT PlBase::SetExpoTime(uint32_t microseconds) {
  const ExposureRange range = state_.Get(&ControlState::expoRange);
  if (microseconds < range.min || microseconds > range.max) {
    LOG_ERROR("SetExpoTime", "out of range, %u, [%u, %u]", microseconds, range.min, range.max);
    return E_INVALIDARG;
  }
  LOG_DEBUG("SetExpoTime", "%u", microseconds);
  RETURN_IF_FAILED(PL_SetExpoTime(microseconds));
  // Remembered per mode only after the engine took it, so that ReapplyExpoTime can bring back the
  // time of the current mode.
  state_.Set(ModeTime(!device_.IsVideoMode()), microseconds);
  return ExpoTime(false);
}

HRESULT PlBase::PL_SetExpoTime(uint32_t microseconds) {
  LOG_DEBUG("PL_SetExpoTime", "%u", microseconds);
  const auto engine = Live();
  if (!engine) return E_UNEXPECTED;
  const auto lock = device_.Lock();
  // Clamped to the engine's own range, as this method can be called without the range check of
  // SetExpoTime.
  engine->Settings().Set(&PlSettings::expoTime, ClampTime(engine->Config().expoRange, microseconds));
  // A search under way worked from the old time. Restarting it under the same lock keeps
  // SearchExposure from taking a step between the store and the restart.
  engine->AutoExposure().search.Restart(0);
  return S_OK;
}

HRESULT PlBase::SetExpoGain(uint16_t percent) {
  if (percent < model_.gainMin || percent > model_.gainMax) {
    LOG_ERROR("SetExpoGain", "out of range, %hu, [%hu, %hu]", percent, model_.gainMin, model_.gainMax);
    return E_INVALIDARG;
  }
  LOG_DEBUG("SetExpoGain", "%hu", percent);
  const auto engine = Live();
  if (!engine) return E_UNEXPECTED;
  LOG_DEBUG("PL_SetExpoGain", "%hu", percent);
  {
    // The scope ends the lock before ExpoGain, which takes it again for itself and calls the hook
    // after letting it go.
    const auto lock = device_.Lock();
    engine->Settings().Set(&PlSettings::expoAGain, percent);
    engine->AutoExposure().search.Restart(0);
  }
  return ExpoGain(false);
}

uint32_t PlBase::GetAlignedExpoTime() const {
  const ExposureRange range = state_.Get(&ControlState::expoRange);
  const auto settings = Settings();
  // Without an engine there is no stored time to align, and the shortest time of the range stands
  // in.
  if (!settings) return range.min;
  // Two adjustments in turn: the stored time is first fitted to the light frequency, with
  // range.max as its bound, and the device then turns that into the time it will really use. The
  // settings keep the unaligned time, so a later change of frequency starts from the user's value.
  return device_.bActualExpoTime(AntiFlickerExpoTime(settings->expoTime, settings->lightFrequency, range.max));
}

HRESULT PlBase::GetRealExpoTime(uint32_t& microseconds) const {
  // Checked here because GetAlignedExpoTime would answer range.min without an engine, which a
  // caller could not tell from a real time.
  if (!Live()) return E_UNEXPECTED;
  microseconds = GetAlignedExpoTime();
  return S_OK;
}

HRESULT PlBase::ExpoTime(bool force) {
  if (!Live()) return E_UNEXPECTED;
  {
    const auto lock = device_.Lock();
    // Alignment can move the time, so it is clamped once more before it is compared and sent.
    const uint32_t time = ClampTime(state_.Get(&ControlState::expoRange), GetAlignedExpoTime());
    LOG_DEBUG("ExpoTime", "%u, force = %s", time, BoolText(force));
    // The comparison uses the aligned time, not the requested one: two requests that align to the
    // same time cause one sending.
    if (time == lastExpoTime_ && !force) return S_OK;
    LOG_DEBUG("ExpoTime", "real = %u", time);
    RETURN_IF_FAILED(PSetExpoTime(time));
    // Reached only if the sending did not fail, so a failed time is tried again by the next call.
    // A time held back because the device is not ready also lands here, and getting that same time
    // to the device later takes a forced call.
    lastExpoTime_ = time;
  }
  // Called after the lock of this method is released, so a hook does not run under it.
  Notify(&PlHooks::exposure);
  return S_OK;
}

HRESULT PlBase::ExpoGain(bool force) {
  const auto engine = Live();
  if (!engine) return E_UNEXPECTED;
  {
    const auto lock = device_.Lock();
    const uint16_t gain = ClampGain(model_, engine->Settings().Get(&PlSettings::expoAGain));
    LOG_DEBUG("ExpoGain", "%hu, force = %s", gain, BoolText(force));
    // Works like the check in ExpoTime: the clamped gain is compared, and `force` sends it
    // regardless.
    if (gain == lastGain_ && !force) return S_OK;
    RETURN_IF_FAILED(PSetExpoGain(gain));
    lastGain_ = gain;
  }
  Notify(&PlHooks::exposure);
  return S_OK;
}

// Sends whatever differs from the last exposure. S_FALSE means that neither value changed, and
// then no hook is called. `fromDevice` says that the new values come from the device's own report.
HRESULT PlBase::ExpoBoth(Engine& engine, bool fromDevice) {
  {
    const auto lock = device_.Lock();
    const EngineSettings settings = engine.Settings().Get();
    const uint32_t time = ClampTime(state_.Get(&ControlState::expoRange), GetAlignedExpoTime());
    const uint16_t gain = ClampGain(model_, settings.expoAGain);
    LOG_DEBUG("ExpoBoth", "%hu, force = false, fromaehw = %s", gain, BoolText(fromDevice));
    const bool newTime = time != lastExpoTime_;
    const bool newGain = gain != lastGain_;
    if (!newTime && !newGain) return S_FALSE;

    // A device is not told what it has chosen itself.
    const bool maySendTime = !fromDevice || settings.aePolicy == kAeGainOnly;
    // With kAeTimeOnly the device chooses the time and the gain stays ours, so a change reported
    // by the device permits sending only the gain; kAeGainOnly is the reverse. Values from the
    // host's search may both be sent.
    const bool maySendGain = !fromDevice || settings.aePolicy == kAeTimeOnly;
    // Such a device gets both values in one call, even if only one of them changed or only one may
    // be sent.
    if (device_.Supports(Capability::HwPercent) && (maySendTime || maySendGain)) {
      LOG_DEBUG("ExpoBoth", "both = %u, %hu", time, gain);
      RETURN_IF_FAILED(PSetExpoBoth(time, gain));
    } else {
      if (newTime && maySendTime) {
        LOG_DEBUG("ExpoBoth", "time, real = %u", time);
        RETURN_IF_FAILED(PSetExpoTime(time));
      }
      if (newGain && maySendGain && model_.HasGain()) {
        LOG_DEBUG("ExpoBoth", "gain = %hu", gain);
        RETURN_IF_FAILED(PSetExpoGain(gain));
      }
    }
    // Recorded even when a value was withheld because the device chose it. Otherwise the next
    // unforced ExpoTime or ExpoGain would send the device its own choice back.
    lastExpoTime_ = time;
    lastGain_ = gain;
  }
  Notify(&PlHooks::exposure);
  return S_OK;
}

HRESULT PlBase::PSetExpoTime(uint32_t microseconds) {
  // Having nothing to expose counts as success, so callers carry on as usual.
  if (!HasSensor(model_)) return S_OK;
  LOG_DEBUG("PSetExpoTime", "%u", microseconds);
  // On these models the time is withheld while `precise` is 0. S_FALSE is no failure, so ExpoTime
  // still records the time and calls the hook.
  if (model_.IsUsb() && model_.Has(ModelFlag::PreciseFrameRate) && state_.Get(&ControlState::precise) == 0) {
    LOG_DEBUG("PSetExpoTime", "sfalse, precise is zero");
    return S_FALSE;
  }
  if (!IsReady()) return S_OK;
  RETURN_IF_FAILED(device_.bSetExpoTime(microseconds));
  // The first step of the sequencer is kept equal to the live exposure. It is written second, so a
  // refused exposure leaves that step alone.
  return device_.Supports(Capability::Sequencer) ? FirstStepResult(device_.bSetSequencerExpoTime(0, microseconds))
                                                 : S_OK;
}

HRESULT PlBase::PSetExpoGain(uint16_t percent) {
  if (!HasSensor(model_)) return S_OK;
  LOG_DEBUG("PSetExpoGain", "%hu", percent);
  if (!IsReady()) return S_OK;
  RETURN_IF_FAILED(device_.bSetExpoGain(percent));
  return device_.Supports(Capability::Sequencer) ? FirstStepResult(device_.bSetSequencerExpoGain(0, percent)) : S_OK;
}

HRESULT PlBase::PSetExpoBoth(uint32_t microseconds, uint16_t percent) {
  LOG_DEBUG("SetExpoBoth", "%u, %hu", microseconds, percent);
  if (!IsReady()) return S_OK;
  // A failure here returns before the sequencer is touched, so its first step changes only after
  // the live exposure was accepted.
  RETURN_IF_FAILED(device_.bSetExpoBoth(microseconds, percent));
  if (!device_.Supports(Capability::Sequencer)) return S_OK;
  RETURN_IF_FAILED(device_.bSetSequencerExpoTime(0, microseconds));
  return device_.bSetSequencerExpoGain(0, percent);
}

// Forcing skips the comparison with lastExpoTime_, so the device gets the current time even if it
// is on record as sent.
HRESULT PlBase::CallExpoTime() {
  LOG_DEBUG("CallExpoTime");
  return ExpoTime(true);
}

HRESULT PlBase::CallExpoGain() {
  LOG_DEBUG("CallExpoGain");
  return ExpoGain(true);
}

HRESULT PlBase::CallExpoBoth() {
  LOG_DEBUG("CallExpoBoth");
  // The time goes first, and if it fails the gain is not sent. Models without gain stop after the
  // time.
  RETURN_IF_FAILED(CallExpoTime());
  return model_.HasGain() ? CallExpoGain() : S_OK;
}

void PlBase::ReapplyExpoTime() {
  if (!cfg_.IsExpoOnTrigger()) return;
  // Goes through the full setter, so the remembered time is checked against the present range and
  // restarts the search like a new one.
  SetExpoTime(state_.Get(ModeTime(!device_.IsVideoMode())));
}

uint32_t PlBase::ReadModeExpoTime(bool trigger, uint32_t def) const {
  const ExposureRange range = state_.Get(&ControlState::expoRange);
  if (cfg_.IsExpoOnTrigger()) {
    // Video mode is held to 5,000,000 microseconds here: a range.max of 10,000,000 is cut to that,
    // while one of 2,000,000 stays. Trigger mode may use the whole range.
    return cfg_.getUInt(ModeTimeKey(trigger), def, range.min,
                        trigger ? range.max : std::min(range.max, kLongestModeTime));
  }
  // Starts as `def`, which is therefore the result if the option does not overwrite it.
  uint32_t time = def;
  cfg_.tryGetUInt(ModeTimeKey(trigger), time, range.min, range.max);
  return time;
}

HRESULT PlBase::PutModeExpoTime(bool trigger, uint32_t time) {
  // True when the given mode is the current one: `trigger` set and not in video mode, or `trigger`
  // clear and in video mode. Only then is the camera changed now, and a failure leaves both the
  // remembered time and the option as they were. For the other mode the time is just kept.
  if (trigger != device_.IsVideoMode()) RETURN_IF_FAILED(SetExpoTime(time));
  state_.Set(ModeTime(trigger), time);
  cfg_.putUInt(ModeTimeKey(trigger), time);
  return S_OK;
}

HRESULT PlBase::SetLightFrequency(uint32_t frequency) {
  if (frequency > kLightDirect) return E_INVALIDARG;
  const auto code = static_cast<uint8_t>(frequency);
  const HRESULT result = SetAeParameter(Live(), device_, "SetLightFrquency", &PlSettings::lightFrequency, code,
                                        [&](const PlSettings&) { return device_.bSetHz(code); });
  // A new frequency changes what GetAlignedExpoTime yields for the same stored time, so the time
  // is worked out again. S_FALSE means the frequency was the same, and nothing needs aligning.
  return result == S_OK ? ExpoTime(false) : result;
}

HRESULT PlBase::SetAutoExpoEnable(uint32_t mode) {
  LOG_DEBUG("SetAutoExpoEnable", "%u", mode);
  const auto engine = Live();
  if (!engine) return E_UNEXPECTED;
  const bool deviceExposes = engine->Config().DeviceExposes();
  {
    const auto lock = device_.Lock();
    const bool wasOn = engine->Settings().Get(&PlSettings::autoExpoEnable) != kAeOff;
    // For a device that exposes by itself only on and off are told apart, so going from one
    // enabled mode to another returns S_FALSE and stores nothing. With the host's search, setting
    // the same mode again is let through and restarts the search.
    if (deviceExposes && wasOn == (mode != kAeOff)) {
      LOG_DEBUG("PL_SetAutoExpoEnable", "sfalse, %u", mode);
      return S_FALSE;
    }
    LOG_DEBUG("PL_SetAutoExpoEnable", "%u", mode);
    engine->Settings().Set(&PlSettings::autoExpoEnable, mode);
    if (mode != kAeOff) engine->AutoExposure().search.Restart(model_.autoexpostep - 1);
    if (engine->AutoExposure().sentToDevice) RETURN_IF_FAILED(device_.bSetAEMode(static_cast<uint8_t>(mode)));
  }
  if (!deviceExposes) {
    ExpoTime(false);
  } else if (mode == kAeOff) {
    // While the device was exposing, ExpoBoth put its choices on record without sending them. An
    // unforced call would find nothing new, so both values are forced out now that they are ours
    // to set.
    CallExpoBoth();
  }
  return S_OK;
}

HRESULT PlBase::SetAutoExpoTarget(uint8_t target) {
  if (!kAeTargetBounds.Contains(target)) {
    LOG_ERROR("SetAutoExpoTarget", "out of range, %hhu, [%d, %d]", target, kAeTargetBounds.min, kAeTargetBounds.max);
    return E_INVALIDARG;
  }
  const auto engine = Live();
  // SetAeParameter takes this lock again on the same thread, so the lock must allow that. Holding
  // it here as well keeps the new target and the restart of the search together.
  const auto lock = device_.Lock();
  const HRESULT result = SetAeParameter(engine, device_, "SetAutoExpoTarget", &PlSettings::autoExpoTarget, target,
                                        [&](const PlSettings&) { return device_.bSetAETarget(target); });
  // S_OK implies that SetAeParameter found an engine, and that the target really changed. An
  // unchanged target does not disturb a search.
  if (result == S_OK) engine->AutoExposure().search.Restart(model_.autoexpostep - 1);
  return result;
}

HRESULT PlBase::SetAePolicy(uint8_t policy) {
  const auto engine = Live();
  if (!engine) return E_UNEXPECTED;
  // Must be read before SetAeParameter overwrites it, as the tests below compare the old policy
  // with the new.
  const uint8_t previous = engine->Settings().Get(&PlSettings::aePolicy);
  const HRESULT result = SetAeParameter(engine, device_, "SetAePolicy", &PlSettings::aePolicy, policy,
                                        [&](const PlSettings&) { return device_.bSetAEPolicy(policy); });
  if (result != S_OK || !engine->Config().DeviceExposes()) return result;
  // Time or gain passes from the device's hands into ours, or back.
  if ((previous == kAeGainOnly) != (policy == kAeGainOnly)) CallExpoTime();
  // Going from kAeTimeOnly to kAeGainOnly makes both tests true, so time and gain are both resent.
  // The calls are forced because the recorded values may be ones the device chose and was never
  // sent.
  if ((previous == kAeTimeOnly) != (policy == kAeTimeOnly) && model_.HasGain()) CallExpoGain();
  return S_OK;
}

HRESULT PlBase::SetAePercent(uint8_t percent) {
  if (!kPercentBounds.Contains(percent)) return E_INVALIDARG;
  RETURN_IF_FAILED(SetAeParameter(Live(), device_, "SetAePercent", &PlSettings::aePercent, percent,
                                  [&](const PlSettings&) { return SendAePeak(device_, percent); }));
  // Also reached when the percent was unchanged, since S_FALSE is no failure. SetHwPercent gets
  // the plain value: a 0 stays 0 here, though SendAePeak turns it into 100.
  return device_.Supports(Capability::HwPercent) ? SetHwPercent(percent) : S_OK;
}

HRESULT PlBase::SetHwPercent(uint8_t percent) {
  LOG_DEBUG("SetHwPercent", "%hhu", percent);
  if (!kPercentBounds.Contains(percent)) return E_INVALIDARG;
  return IsReady() ? device_.bSetHwPercent(percent) : S_FALSE;
}

HRESULT PlBase::SetAeThreshold(uint32_t threshold) {
  const auto engine = Live();
  const auto lock = device_.Lock();
  const HRESULT result =
      SetAeParameter(engine, device_, "SetAeThreshold", &PlSettings::aeThreshold, threshold,
                     [&](const PlSettings&) { return device_.bSetAEThreshold(static_cast<uint8_t>(threshold)); });
  // Done under the same lock as the store, so no step of the search can run with the new threshold
  // before this call.
  if (result == S_OK) engine->AutoExposure().search.Unsettle();
  return result;
}

HRESULT PlBase::SetAeThldTrigger(uint32_t threshold) {
  // The device has no counterpart for this threshold, so the sender does nothing and the value
  // lives in the settings alone.
  return SetAeParameter(Live(), device_, "SetAeThldTrigger", &PlSettings::aeThldTrigger, threshold,
                        [](const PlSettings&) { return S_OK; });
}

HRESULT PlBase::SetExpoTimeDamp(uint16_t perMille) {
  // The device takes both damping values in one call. The gain's half comes from the settings,
  // read under the lock of SetAeParameter, so setting one does not reset the other.
  return SetAeParameter(
      Live(), device_, "SetExpoTimeDamp", &PlSettings::expoTimeDamp, perMille,
      [&](const PlSettings& settings) { return device_.bSetAEDamp(perMille, settings.expoGainDamp); });
}

HRESULT PlBase::SetExpoGainDamp(uint16_t perMille) {
  return SetAeParameter(
      Live(), device_, "SetExpoGainDamp", &PlSettings::expoGainDamp, perMille,
      [&](const PlSettings& settings) { return device_.bSetAEDamp(settings.expoTimeDamp, perMille); });
}

HRESULT PlBase::SetOverPolicy(uint32_t policy) {
  return SetAeParameter(Live(), device_, "SetOverPolicy", &PlSettings::overexposure, static_cast<uint16_t>(policy),
                        [&](const PlSettings& settings) { return device_.bSetAEOverPolicy(settings.overexposure); });
}

HRESULT PlBase::SetMaxAutoExpoTimeGain(uint32_t time, uint16_t gain) {
  LOG_DEBUG("SetMaxAutoExpoTimeGain", "%u, %hu", time, gain);
  // For a model without gain the `gain` argument is neither checked nor used.
  if (time > kLongestModeTime || (model_.HasGain() && gain > kLargestAeMaxGain)) return E_INVALIDARG;
  AeLimits limits = state_.Get(&ControlState::aeLimits);
  // Zero asks for the default: a call with 0 and 0 gives 350,000 microseconds and, on models with
  // gain, 500 percent.
  limits.maxTime = time != 0 ? time : kDefaultAeMaxTime;
  if (model_.HasGain()) {
    limits.maxGain = gain != 0 ? gain : kDefaultAeMaxGain;
    if (limits.maxTime < limits.minTime || limits.maxGain < limits.minGain) {
      LOG_ERROR("SetMaxAutoExpoTimeGain", "min = %u, %hu, set = %u, %hu", limits.minTime, limits.minGain,
                limits.maxTime, limits.maxGain);
      return E_INVALIDARG;
    }
  }
  return SetAutoExpoRange(limits);
}

HRESULT PlBase::SetMinAutoExpoTimeGain(uint32_t time, uint16_t gain) {
  LOG_DEBUG("SetMinAutoExpoTimeGain", "%u, %hu", time, gain);
  AeLimits limits = state_.Get(&ControlState::aeLimits);
  limits.minTime = time;
  if (model_.HasGain()) {
    if (time > limits.maxTime || gain > limits.maxGain) {
      LOG_ERROR("SetMinAutoExpoTimeGain", "max = %u, %hu, set = %u, %hu", limits.maxTime, limits.maxGain, time, gain);
      return E_INVALIDARG;
    }
    limits.minGain = gain;
  }
  state_.Set(&ControlState::aeLimits, limits);
  // Bypasses SetAutoExpoRange, which would write the options; those hold only the upper limits.
  return PL_SetAutoExpoRange(limits);
}

HRESULT PlBase::SetAutoExpoRange(const AeLimits& limits) {
  // The state keeps the limits as they were asked for, while PL_SetAutoExpoRange clamps its own
  // copy in the engine, so the two can differ.
  state_.Set(&ControlState::aeLimits, limits);
  cfg_.putUInt("AeMaxTime", limits.maxTime);
  if (model_.HasGain()) cfg_.putUShort("AeMaxGain", limits.maxGain);
  return PL_SetAutoExpoRange(limits);
}

HRESULT PlBase::PL_SetAutoExpoRange(const AeLimits& wanted) {
  const auto engine = Live();
  if (!engine) return E_UNEXPECTED;
  const ExposureRange& range = engine->Config().expoRange;
  const auto lock = device_.Lock();
  // A reference to the limits in use, so each one that is ignored below keeps its earlier value.
  AeLimits& limits = engine->AutoExposure().limits;
  // A limit of 0, or one that would leave nothing of the camera's range, is ignored.
  if (wanted.maxTime != 0 && wanted.maxTime >= range.min) limits.maxTime = ClampTime(range, wanted.maxTime);
  // With a range of 100 to 1000, a wanted minimum of 50 becomes 100, while 2000 is ignored. The
  // maximum mirrors this: 5000 becomes 1000, and 50 is ignored.
  if (wanted.minTime != 0 && wanted.minTime <= range.max) limits.minTime = ClampTime(range, wanted.minTime);
  if (wanted.maxGain != 0 && wanted.maxGain >= model_.gainMin) limits.maxGain = ClampGain(model_, wanted.maxGain);
  if (wanted.minGain != 0 && wanted.minGain <= model_.gainMax) limits.minGain = ClampGain(model_, wanted.minGain);
  if (engine->AutoExposure().sentToDevice) SendAeLimits(device_, limits);
  LOG_DEBUG("PL_SetAutoExpoRange", "%u, %u, %hu, %hu", limits.minTime, limits.maxTime, limits.minGain, limits.maxGain);
  return S_OK;
}

void PlBase::PutAeInTrigger(bool on) { state_.Set(&ControlState::aeInTrigger, on); }

int32_t PlBase::GetAeConverged() const {
  const auto engine = Live();
  // Having no engine reads the same as not having converged.
  return engine ? engine->AutoExposure().converged.load() : 0;
}

HRESULT PlBase::ShowAeRect(bool on) { return OkUnlessFailed(Store(Live(), &EngineSettings::showAeRect, on)); }

// Hands automatic exposure to the device by sending it every stored parameter. An engine must be
// live when this is called.
void PlBase::PL_InitAE() {
  LOG_DEBUG("PL_InitAE");
  const auto engine = Live();
  const auto lock = device_.Lock();
  const EngineSettings settings = engine->Settings().Get();
  // Set under the lock, so a setter on another thread waits until everything below is sent and
  // then forwards its own change.
  engine->AutoExposure().sentToDevice = true;
  device_.bSetHz(settings.lightFrequency);
  device_.bSetAEOverThreshold(kOverExposed);
  SendAeLimits(device_, engine->AutoExposure().limits);
  device_.bSetAETarget(settings.autoExpoTarget);
  device_.bSetAEPolicy(settings.aePolicy);
  device_.bSetAEOverPolicy(settings.overexposure);
  device_.bSetAEThreshold(static_cast<uint8_t>(settings.aeThreshold));
  device_.bSetAEDamp(settings.expoTimeDamp, settings.expoGainDamp);
  SendAePeak(device_, settings.aePercent);
  // The mode goes last, so that the device has its limits, target and policy before it is told to
  // start.
  device_.bSetAEMode(static_cast<uint8_t>(settings.autoExpoEnable));
}

void PlBase::FollowDeviceExposure(Engine& engine, FrontBuffer& frame, Size size) {
  const auto report = TrailerOf(frame, size).AeReport();
  if (!report) return;
  // The frame is labelled with the reported exposure even if the report is not valid for following
  // or automatic exposure is off; only the steps below depend on those.
  frame.info.flag |= ORVEX_FRAMEINFO_EXPO_TIME | ORVEX_FRAMEINFO_EXPO_GAIN;
  frame.info.expoTime = report->time;
  frame.info.expoGain = report->gain;
  if (!report->valid || engine.Settings().Get(&PlSettings::autoExpoEnable) == kAeOff) return;

  const bool changed = engine.Settings().Update([&](PlSettings& settings) {
    // Only what the device controls is adopted. With kAeGainOnly, stored values of 10,000 and 200
    // and a report of 9,000 and 250 become 10,000 and 250.
    const uint32_t time = settings.aePolicy == kAeGainOnly ? settings.expoTime : report->time;
    const uint16_t gain = settings.aePolicy == kAeTimeOnly ? settings.expoAGain : report->gain;
    // `exchange` stores the new value and returns the old one, so the pair holds what was there
    // before, and Update returns whether either value differs.
    const auto previous = std::pair(std::exchange(settings.expoTime, time), std::exchange(settings.expoAGain, gain));
    return previous != std::pair(time, gain);
  });
  if (changed) ExpoBoth(engine, true);

  std::atomic<int32_t>& converged = engine.AutoExposure().converged;
  if (report->overBright || report->overDark || report->overTime) {
    // The exchange makes the event fire only on the step from converged to not converged, not for
    // each bad frame. The success branch does the same the other way, and a report with neither
    // sign leaves the flag alone.
    if (converged.exchange(0) == 0) return;
    LOG_DEBUG("PL_AutoExposure", "conv fail, overBright = %d, overDark = %d, overTime = %d", report->overBright,
              report->overDark, report->overTime);
    RaiseEvent(ORVEX_EVENT_AUTOEXPO_FAILED);
  } else if (report->converged && converged.exchange(1) != 1) {
    LOG_DEBUG("PL_AutoExposure", "conv ok");
    RaiseEvent(ORVEX_EVENT_AUTOEXPO_DONE);
  }
}

void PlBase::SearchExposure(Engine& engine, const FrontBuffer& frame, const std::optional<Rect>& roi) {
  using enum AeSearch::Result;
  AutoExposureState& exposure = engine.AutoExposure();
  EngineSettings settings = engine.Settings().Get();
  if (settings.autoExpoEnable == kAeOff || engine.IsCalibrating()) return;
  // Measured before the lock is taken, so setters on other threads need not wait for it.
  const auto brightness = exposure.meter.Measure(frame, roi, settings);
  if (!brightness) return;

  // The user may have stepped in while the frame was measured.
  auto lock = device_.Lock();
  // Read afresh, because the first copy may be out of date by now; automatic exposure could have
  // been turned off meanwhile.
  const PlSettings before = engine.Settings().Get();
  if (before.autoExpoEnable == kAeOff) return;
  PlSettings after = before;
  const AeCamera camera{exposure.limits, engine.Config().expoRange.max, model_.autoexpostep,
                        [this](uint32_t time) { return device_.bActualExpoTime(time); }};
  // The brightness is paired with the time and gain the frame was taken with, as the settings may
  // have moved on since. The step writes its proposal into `after`, a copy.
  const auto result = exposure.search.Step({*brightness, frame.info.expoTime, frame.info.expoGain}, camera, after);
  // NotReady says nothing about the exposure, so the earlier verdict stands.
  if (result != NotReady) exposure.converged = result == Stable;
  engine.Settings().Update([&](PlSettings& live) {
    // Only time and gain are copied back, so other settings changed since the copy was made are
    // not overwritten.
    live.expoTime = after.expoTime;
    live.expoAGain = after.expoAGain;
    // A single search ends itself whether it succeeded or gave up; other modes stay on and go on
    // with the next frame.
    if (live.autoExpoEnable == kAeOnce && (result == Stable || result == GaveUp)) live.autoExpoEnable = kAeOff;
  });
  // Released before the hook and the events below, so they do not run under it. ExpoBoth takes the
  // lock again itself.
  lock.unlock();

  if (after.expoTime == before.expoTime && after.expoAGain == before.expoAGain) {
    LOG_DEBUG("PL_AutoExposure", "idle, %u, %hu", after.expoTime, after.expoAGain);
  } else {
    LOG_DEBUG("PL_AutoExposure", "new = %u, %hu, old = %u, %hu", after.expoTime, after.expoAGain, before.expoTime,
              before.expoAGain);
    ExpoBoth(engine, false);
  }
  // Raised after ExpoBoth, so a final change of exposure has been passed on before the application
  // hears of the result.
  if (result == Stable) RaiseEvent(ORVEX_EVENT_AUTOEXPO_DONE);
  if (result == GaveUp) RaiseEvent(ORVEX_EVENT_AUTOEXPO_FAILED);
}

}  // namespace orvex
