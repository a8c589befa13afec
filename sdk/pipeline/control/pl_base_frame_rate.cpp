// The frame rate: as a speed level, or on models that can, as a share of the bandwidth and a precise rate.

#include "sdk/pipeline/control/control_support.h"

namespace orvex {
namespace {

using C = ControlState;

constexpr uint32_t kFullBandwidth = 100;

struct PreciseRange {
  uint32_t min;
  uint32_t max;
};

PreciseRange PreciseRangeOf(Cam& device) {
  const uint32_t min = std::max(device.bGetMinFrameRate(), 1U);
  return {min, std::max(device.bGetMaxFrameRate(), min + 1)};
}

uint32_t BandwidthOfSpeed(const Model& model, uint16_t speed) {
  return (speed + 1U) * kFullBandwidth / (model.maxSpeed + 1);
}

}  // namespace

HRESULT PlBase::tSetSpeed(uint16_t speed, bool force) {
  LOG_DEBUG("tSetSpeed", "%hu, bForce = %d", speed, force);
  if (!state_.Change(&C::speed, speed) && !force) {
    LOG_DEBUG("tSetSpeed", "sfalse");
    return S_FALSE;
  }
  if (model_.Has(ModelFlag::PreciseFrameRate)) {
    if (!model_.IsGrabber()) RETURN_IF_FAILED(SetBandwidthLoose(BandwidthOfSpeed(model_, speed)));
    SetPrecise(CalcPrecise());
  } else if (IsReady()) {
    LOG_DEBUG("tSetSpeed", "bSetSpeed, %hu", speed);
    RETURN_IF_FAILED(device_.bSetSpeed(speed));
  }
  return CallExpoTime();
}

void PlBase::SendFrameRate() {
  const ControlState state = State();
  if (model_.Has(ModelFlag::PreciseFrameRate) && !model_.IsGrabber()) {
    SetBandwidth(state.preciseMode ? state.bandwidth : BandwidthOfSpeed(model_, state.speed), false);
    RefitPrecise();
  } else if (model_.IsNetwork()) {
    device_.bSetSpeed(state.speed);
  }
}

uint32_t PlBase::CalcPrecise() const { return PreciseRangeOf(device_).max; }

uint32_t PlBase::FixPrecise(uint32_t precise) const {
  const auto [min, max] = PreciseRangeOf(device_);
  LOG_DEBUG("FixPrecise", "%u, min = %u, max = %u", precise, min, max);
  if (device_.bGetMaxFrameRate() == 0) return 0;
  if (precise == 0) precise = static_cast<uint32_t>(uint64_t{max} * model_.precisePercent / kFullBandwidth);
  precise = std::clamp(precise, min, max);
  LOG_DEBUG("FixPrecise", "%u", precise);
  return precise;
}

HRESULT PlBase::SetPrecise(uint32_t precise) {
  LOG_DEBUG("SetPrecise", "%u", precise);
  if (precise == 0) return S_FALSE;
  const auto [min, max] = PreciseRangeOf(device_);
  LOG_DEBUG("SetPrecise", "%u, min = %u, max = %u", precise, min, max);
  precise = std::clamp(precise, min, max);
  state_.Set(&C::precise, precise);
  if (!model_.IsUsb()) return device_.bSetFrameRate(precise);

  // A USB driver works the frame rate into each exposure that it programs.
  RETURN_IF_FAILED(CallExpoTime());
  if (!IsReady()) return S_OK;
  uint16_t step = 0;
  for (const uint32_t time : lists_.Get(&Lists::sequencerExpoTimes)) {
    ++step;
    if (time != 0) RETURN_IF_FAILED(device_.bSetSequencerExpoTime(step, time));
  }
  return S_OK;
}

HRESULT PlBase::SetPreciseLoose(uint32_t precise) {
  LOG_DEBUG("SetPreciseLoose", "%u", precise);
  const auto [min, max] = PreciseRangeOf(device_);
  precise = std::clamp(precise, min, max);
  const ControlState state = State();
  if (IsPreciseInForce(precise)) {
    LOG_DEBUG("SetPreciseLoose", "sfalse, %u, min = %u, max = %u", precise, min, max);
    return S_FALSE;
  }
  RETURN_IF_FAILED(SetPrecise(precise));
  state_.Update([precise](ControlState& chosen) {
    chosen.preciseChosen = precise;
    chosen.preciseRestored = false;
  });
  StorePrecise(precise, state.pixelFormat);
  return S_OK;
}

HRESULT PlBase::SetBandwidth(uint32_t percent, bool reapplyRate) {
  LOG_DEBUG("SetBandwidth", "%u, precise = %s", percent, BoolText(reapplyRate));
  const auto bandwidth = static_cast<uint8_t>(std::clamp(percent, 1U, kFullBandwidth));
  state_.Set(&C::bandwidth, bandwidth);
  return device_.bSetBandwidth(bandwidth, reapplyRate);
}

HRESULT PlBase::SetBandwidthLoose(uint32_t percent) {
  LOG_DEBUG("SetBandwidthLoose", "%u", percent);
  if (percent == state_.Get(&C::bandwidth)) {
    LOG_DEBUG("SetBandwidthLoose", "sfalse, %u", percent);
    return S_FALSE;
  }
  const HRESULT result = SetBandwidth(percent, true);
  if (SUCCEEDED(result)) cfg_.putByte("Bandwidth", state_.Get(&C::bandwidth));
  return result;
}

HRESULT PlBase::ApplyPrecise() {
  if (!model_.Has(ModelFlag::PreciseFrameRate)) return E_NOTIMPL;
  if (!model_.IsGrabber()) {
    RefitPrecise();
    return S_OK;
  }
  const ControlState state = State();
  const uint32_t chosen = state.preciseChosen != 0 ? state.preciseChosen : state.precise;
  SetPrecise(state.preciseMode ? FixPrecise(chosen) : CalcPrecise());
  state_.Set(&C::preciseFitted, true);
  return S_OK;
}

void PlBase::RefitPrecise() {
  if (!model_.Has(ModelFlag::PreciseFrameRate)) return;
  const ControlState state = State();
  // A chosen rate is only cut to the limits here, never replaced, so that it comes back where they allow it.
  const bool chosen = state.preciseMode && state.preciseChosen != 0;
  SetPrecise(chosen ? state.preciseChosen : CalcPrecise());
  state_.Set(&C::preciseFitted, true);
}

void PlBase::SettleRestoredPrecise() {
  if (!model_.Has(ModelFlag::PreciseFrameRate) || model_.IsGrabber()) return;
  const ControlState state = State();
  if (!state.preciseRestored) return;
  state_.Set(&C::preciseRestored, false);
  if (state.preciseChosen != CalcPrecise()) return;
  ForgetPreciseChoice();
  RefitPrecise();
}

bool PlBase::IsPreciseInForce(uint32_t precise) const {
  const ControlState state = State();
  return state.preciseFitted && precise == state.precise;
}

void PlBase::ForgetPreciseFit() { state_.Set(&C::preciseFitted, false); }

void PlBase::ForgetPreciseChoice() {
  state_.Update([](ControlState& state) {
    state.preciseChosen = 0;
    state.preciseRestored = false;
  });
}

void PlBase::MarkPreciseSet(bool on) {
  state_.Set(&C::preciseMode, on);
  // Off, the speed level sets the rate.
  if (!on) ForgetPreciseChoice();
}

}  // namespace orvex
