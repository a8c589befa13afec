// Exposure time, gain and automatic exposure.
#include "sdk/base/log.h"
#include "sdk/camera/base_impl.h"

namespace orvex {
namespace {

constexpr uint32_t kLongestAeTime = 5'000'000;
constexpr uint16_t kUnityGainPercent = 100;
constexpr uint16_t kHighestAeGain = 5000;

/// The limits as applications see them: a camera without gain control stays at unity.
AeLimits ReportedLimits(const CameraParts& camera) {
  AeLimits limits = camera.pipeline.State().aeLimits;
  if (!camera.model.HasGain()) limits.maxGain = limits.minGain = kUnityGainPercent;
  return limits;
}

}  // namespace

HRESULT BaseImpl::get_ExpoTime(unsigned* time) { return camera_.ReadEngine(time, &PlSettings::expoTime); }

HRESULT BaseImpl::put_ExpoTime(unsigned time) { return pipeline_.SetExpoTime(time); }

HRESULT BaseImpl::get_RealExpoTime(unsigned* time) { return time ? pipeline_.GetRealExpoTime(*time) : E_POINTER; }

HRESULT BaseImpl::get_ExpTimeRange(unsigned* minimum, unsigned* maximum, unsigned* initial) {
  const ExposureRange range = pipeline_.State().expoRange;
  WriteIfWanted(minimum, range.min);
  WriteIfWanted(maximum, range.max);
  WriteIfWanted(initial, range.def);
  return S_OK;
}

HRESULT BaseImpl::get_ExpoAGain(unsigned short* gain) {
  return model_.HasGain() ? camera_.ReadEngine(gain, &PlSettings::expoAGain) : E_NOTIMPL;
}

HRESULT BaseImpl::put_ExpoAGain(unsigned short gain) {
  if (model_.HasGain()) return pipeline_.SetExpoGain(gain);
  LOG_DEBUG("put_ExpoAGain", "notimpl");
  return E_NOTIMPL;
}

HRESULT BaseImpl::get_ExpoAGainRange(unsigned short* minimum, unsigned short* maximum, unsigned short* initial) {
  WriteIfWanted(minimum, model_.gainMin);
  WriteIfWanted(maximum, model_.gainMax);
  WriteIfWanted(initial, model_.gainDefault);
  return S_OK;
}

HRESULT BaseImpl::get_AutoExpoEnable(int* mode) { return camera_.ReadEngine(mode, &PlSettings::autoExpoEnable); }

HRESULT BaseImpl::put_AutoExpoEnable(int mode) {
  const HRESULT result = pipeline_.SetAutoExpoEnable(static_cast<uint32_t>(mode));
  if (pipeline_.State().realTime == ORVEX_REALTIME_OFF) camera_.stream.SetDdrRealtime();
  return result;
}

HRESULT BaseImpl::get_AutoExpoTarget(unsigned short* target) {
  const HRESULT result = camera_.ReadEngine(target, &PlSettings::autoExpoTarget);
  return result == E_UNEXPECTED ? E_FAIL : result;
}

HRESULT BaseImpl::put_AutoExpoTarget(unsigned short target) {
  return pipeline_.SetAutoExpoTarget(static_cast<uint8_t>(target));
}

HRESULT BaseImpl::put_AutoExpoRange(unsigned maxTime, unsigned minTime, unsigned short maxGain,
                                    unsigned short minGain) {
  LOG_DEBUG("SetAutoExpoRange", "%u, %u, %hu, %hu", maxTime, minTime, maxGain, minGain);
  if (maxTime > kLongestAeTime) return E_INVALIDARG;
  if (maxTime == 0) maxTime = ORVEX_AE_MAX_TIME_DEFAULT;

  if (model_.HasGain()) {
    if (maxGain == 0) maxGain = ORVEX_AE_MAX_GAIN_DEFAULT;
    if (minGain == 0) minGain = kUnityGainPercent;
    if (maxGain < kUnityGainPercent || maxGain > kHighestAeGain || minGain < kUnityGainPercent) return E_INVALIDARG;
    if (maxTime < minTime || maxGain < minGain) {
      LOG_ERROR("SetAutoExpoRange", "bad range, %u, %u, %hu, %hu", maxTime, minTime, maxGain, minGain);
      return E_INVALIDARG;
    }
  }
  return pipeline_.SetAutoExpoRange({.maxTime = maxTime, .minTime = minTime, .maxGain = maxGain, .minGain = minGain});
}

HRESULT BaseImpl::get_AutoExpoRange(unsigned* maxTime, unsigned* minTime, unsigned short* maxGain,
                                    unsigned short* minGain) {
  const AeLimits limits = ReportedLimits(camera_);
  WriteIfWanted(maxTime, limits.maxTime);
  WriteIfWanted(minTime, limits.minTime);
  WriteIfWanted(maxGain, limits.maxGain);
  WriteIfWanted(minGain, limits.minGain);
  return S_OK;
}

HRESULT BaseImpl::put_MaxAutoExpoTimeAGain(unsigned maxTime, unsigned short maxGain) {
  return pipeline_.SetMaxAutoExpoTimeGain(maxTime, maxGain);
}

HRESULT BaseImpl::get_MaxAutoExpoTimeAGain(unsigned* maxTime, unsigned short* maxGain) {
  return get_AutoExpoRange(maxTime, nullptr, maxGain, nullptr);
}

HRESULT BaseImpl::put_MinAutoExpoTimeAGain(unsigned minTime, unsigned short minGain) {
  return pipeline_.SetMinAutoExpoTimeGain(minTime, minGain);
}

HRESULT BaseImpl::get_MinAutoExpoTimeAGain(unsigned* minTime, unsigned short* minGain) {
  return get_AutoExpoRange(nullptr, minTime, nullptr, minGain);
}

HRESULT BaseImpl::put_AEAuxRect(const OrvexRect* rect) {
  return rect ? pipeline_.SetAERect(FromApi(*rect)) : E_POINTER;
}

HRESULT BaseImpl::get_AEAuxRect(OrvexRect* rect) { return camera_.ReadAuxRect(rect, AuxRect::Exposure); }

HRESULT BaseImpl::put_AuxRect(const OrvexRect* rect) {
  return rect ? pipeline_.SetAEAWBRect(FromApi(*rect)) : E_POINTER;
}

HRESULT BaseImpl::get_AuxRect(OrvexRect* rect) { return camera_.ReadAuxRect(rect, AuxRect::WhiteBalance); }

HRESULT BaseImpl::put_PipelineFlag(int on) { return pipeline_.ShowAeRect(on != 0); }

HRESULT BaseImpl::get_PipelineFlag(int* on) { return camera_.ReadEngine(on, &EngineSettings::showAeRect); }

HRESULT BaseImpl::put_HZ(int frequency) { return pipeline_.SetLightFrequency(static_cast<uint8_t>(frequency)); }

HRESULT BaseImpl::get_HZ(int* frequency) {
  WriteIfWanted(frequency, 0);
  const HRESULT result = camera_.ReadEngine(frequency, &PlSettings::lightFrequency);
  return result == E_UNEXPECTED ? S_OK : result;
}

HRESULT BaseImpl::put_ExpoCallback(OrvexNotifyCallback callback, void* context) {
  camera_.notifier.observers().Set(&Notifier::Observers::exposure, {callback, context});
  return S_OK;
}

}  // namespace orvex
