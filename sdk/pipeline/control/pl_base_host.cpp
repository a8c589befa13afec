#include "sdk/pipeline/control/pl_base_host.h"

#include "sdk/pipeline/color_temperature.h"
#include "sdk/pipeline/control/control_support.h"

namespace orvex {
namespace {

void StoreMeasuredTempTint(EngineSettings& settings, const WbGains& gains) {
  const TempTint measured = GainToTempTint(gains);
  const TempTint light = measured.Clamped();
  settings.wbTemp = light.temperature;
  settings.wbTint = light.tint;
  settings.wbGain = measured.InRange() ? gains : TempTintToGain(light);
}

}  // namespace

DeviceSettings PlBase::Host::Settings() const {
  const ControlState state = control_.State();
  DeviceSettings result;
  result.pixelFormat = state.pixelFormat;
  result.expoTime = result.expoMin = state.expoRange.min;
  result.expoMax = state.expoRange.max;
  result.expoGain = control_.model_.gainDefault;
  if (const auto settings = control_.Settings()) {
    // Not rounded to the sensor's lines: the driver would have to ask for these settings to do that.
    const uint32_t aligned = AntiFlickerExpoTime(settings->expoTime, settings->lightFrequency, state.expoRange.max);
    result.expoTime = ClampTime(state.expoRange, aligned);
    result.expoGain = settings->expoAGain;
    result.antiShutter = settings->antiShutter;
  }
  result.precise = state.precise;
  result.realTime = state.realTime;
  result.threadPriority = state.threadPriority;
  result.bandwidth = state.bandwidth;
  result.speed = state.speed;
  result.blackLevel = control_.CalcBlackLevel();
  result.conversionGain = control_.GetCG();
  result.overclock = state.overclock;
  result.lowNoise = control_.GetLowNoise();
  result.skip = state.skip;
  result.globalReset = state.globalReset;
  result.hdrK = state.hdrK;
  result.hdrB = state.hdrB;
  result.hdrThreshold = state.hdrThreshold;
  return result;
}

void PlBase::Host::SetVoltageBiasDefault(uint16_t bias) {
  control_.state_.Update([&](ControlState& state) {
    if (state.voltageBias == state.voltageBiasDefault) state.voltageBias = bias;
    state.voltageBiasDefault = bias;
  });
}

void PlBase::Host::SetDefHdr(uint16_t k, uint16_t b, uint16_t threshold) {
  // A device is opened again after some stops, which must not undo what the user has set.
  const auto adopt = [](uint16_t& current, uint16_t& standard, uint16_t value) {
    if (current == standard) current = value;
    standard = value;
  };
  control_.state_.Update([&](ControlState& state) {
    adopt(state.hdrK, state.hdrKDefault, k);
    adopt(state.hdrB, state.hdrBDefault, b);
    adopt(state.hdrThreshold, state.hdrThresholdDefault, threshold);
  });
}

void PlBase::Host::OnBlackBalanceMeasured(Engine& engine, const std::optional<ColorSums>& sums) {
  if (sums) {
    BlackOffsets offsets;
    std::ranges::copy(MeasuredBlackLevels(*sums), offsets.begin());
    engine.Settings().Set(&PlSettings::blackLevel, offsets);
    control_.SendIspBlackBalance();
  }
  if (const auto done = control_.links_.Set(&Links::blackBalanceDone, nullptr)) {
    done(engine.Settings().Get(&PlSettings::blackLevel));
  }
}

void PlBase::Host::OnWhiteBalanceMeasured(Engine& engine, const std::optional<ColorSums>& sums) {
  const bool tempTint = engine.Config().tempTint;
  const EngineSettings settings = engine.Settings().Update([&](EngineSettings& live) {
    if (sums) {
      const WbGains gains = MeasuredWbGains(*sums, live.initWbGain);
      tempTint ? StoreMeasuredTempTint(live, gains) : StoreRgbGains(live, NormalizeWbGains(gains));
    }
    return live;
  });
  if (sums) control_.PublishWhiteBalance();

  if (tempTint) {
    if (const auto done = control_.links_.Set(&Links::tempTintDone, nullptr)) done(settings.wbTemp, settings.wbTint);
  } else if (const auto done = control_.links_.Set(&Links::wbGainDone, nullptr)) {
    const auto [red, green, blue] = settings.wbGain;
    done({red - kRgbGainBias, green - kRgbGainBias, blue - kRgbGainBias});
  }
  control_.RaiseEvent(tempTint ? ORVEX_EVENT_TEMPTINT : ORVEX_EVENT_WB_GAIN);
}

}  // namespace orvex
