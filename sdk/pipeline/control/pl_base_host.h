#pragma once

#include "sdk/device/device_host.h"
#include "sdk/pipeline/engine/engine.h"
#include "sdk/pipeline/pl_base.h"

namespace orvex {

/// The faces that the control shows to what lies below it: the device and the engine.
class PlBase::Host final : public DeviceHost, public EngineListener {
 public:
  explicit Host(PlBase& control) : control_(control) {}

  DeviceSettings Settings() const override;
  void DoAutoExposure(FrontBuffer& frame) override { control_.DoAutoExposure(frame); }
  uint8_t ResolutionIndex() const override { return control_.GetResIndex(); }
  void SetResolutionIndex(uint8_t index) override { control_.state_.Set(&ControlState::resIndex, index); }
  HRESULT InitPipeLineStep1(uint8_t resolution) override {
    control_.InitPipeLineStep1(resolution);
    return S_OK;
  }
  HRESULT CallExpoTime() override { return control_.CallExpoTime(); }
  HRESULT CallExpoGain() override { return control_.CallExpoGain(); }
  HRESULT CallExpoBoth() override { return control_.CallExpoBoth(); }
  HRESULT PSetExpoTime(uint32_t microseconds) override { return control_.PSetExpoTime(microseconds); }
  HRESULT tSetSpeed(uint16_t speed, bool force) override { return control_.tSetSpeed(speed, force); }
  HRESULT SetPrecise(uint32_t precise) override { return control_.SetPrecise(precise); }
  void SetVoltageBiasDefault(uint16_t bias) override;
  void SetDefHdr(uint16_t k, uint16_t b, uint16_t threshold) override;

  void OnBlackBalanceMeasured(Engine& engine, const std::optional<ColorSums>& sums) override;
  void OnWhiteBalanceMeasured(Engine& engine, const std::optional<ColorSums>& sums) override;
  void OnCalibrationProgress(CalibrationKind kind) override { control_.RaiseCalibrationEvent(kind); }

 private:
  PlBase& control_;
};

}  // namespace orvex
