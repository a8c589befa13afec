#include "sdk/models/common/cooled_driver.h"

#include <algorithm>

#include "sdk/base/model.h"

namespace orvex {
namespace {

/// A reading this low, in tenths of a degree, is the controller's way to say that it has none.
constexpr int16_t kAbsoluteZero = -2730;
constexpr uint16_t kFanSpinUpMs = 5;
/// For levels 1, 2 ...; the last serves all further ones.
constexpr uint16_t kHeaterWords[] = {350, 250, 150, 0, 350};

uint16_t WordFor(std::span<const uint16_t> words, uint16_t level) {
  return words[std::min<size_t>(level, words.size()) - 1];
}

}  // namespace

HRESULT CooledDriver::bGetTemperature(int16_t& temperature) {
  const auto lock = Lock();
  uint16_t word = 0;
  if (FAILED(ReadSensorReg(cooling_.temperature, word)) || static_cast<int16_t>(word) <= kAbsoluteZero) return E_FAIL;
  temperature = static_cast<int16_t>(word);
  return S_OK;
}

HRESULT CooledDriver::bSetTec(bool on) {
  if (cooling_.tec == Cooling::Pace::Slow) return SensorDriver::bSetTec(on);
  const auto lock = Lock();
  const CoolerMap& cooler = traits_.cooler;
  RETURN_IF_FAILED(SetGate(false));
  if (!on) return Write(cooler.tecOff, 0);

  RETURN_IF_FAILED(Write(cooler.fanOn, 0));
  if (cooling_.tec == Cooling::Pace::Brisk) Sleep(kFanSpinUpMs);
  RETURN_IF_FAILED(WriteRegTable({{cooler.tecOn, 0}, {cooler.tecPower, cooler.power}}));
  return SetGate(true);
}

HRESULT CooledDriver::bSetTecTarget(int32_t target) {
  const auto lock = Lock();
  if (cooling_.extraTargetPauseMs != 0) Sleep(cooling_.extraTargetPauseMs);
  return SensorDriver::bSetTecTarget(target);
}

int CooledDriver::bGetTecVoltage() {
  if (cooling_.voltage == 0) return SensorDriver::bGetTecVoltage();
  const auto lock = Lock();
  uint16_t voltage = 0;
  return SUCCEEDED(ReadSensorReg(cooling_.voltage, voltage)) ? voltage : -1;
}

HRESULT CooledDriver::bSetFan(uint16_t speed) {
  const auto lock = Lock();
  if (cooling_.fan == Cooling::Pace::Brisk) Sleep(kCoolerPauseMs);
  RETURN_IF_FAILED(cooling_.fan == Cooling::Pace::Slow ? SensorDriver::bSetFan(speed) : SwitchFanAtOnce(speed != 0));
  if (speed == 0 || cooling_.fanWords.empty()) return S_OK;
  return Write(cooling_.fanSpeed, WordFor(cooling_.fanWords, speed));
}

HRESULT CooledDriver::SwitchFanAtOnce(bool on) {
  const CoolerMap& cooler = traits_.cooler;
  if (on) return Write(cooler.fanOn, 0);
  // The cooler must not run without the fan.
  RETURN_IF_FAILED(SetGate(false));
  return WriteRegTable({{cooler.fanOff, 0}, {cooler.tecOff, 0}});
}

HRESULT CooledDriver::bSetHeat(uint16_t level) {
  if (!GetModel().Has(ModelFlag::Heat)) return E_NOTIMPL;
  if (level == 0) return Write(cooling_.heaterOn, 0);
  return WriteRegTable({{cooling_.heaterLevel, WordFor(kHeaterWords, level)}, {cooling_.heaterOn, 1}});
}

HRESULT CooledDriver::SetGate(bool open) {
  sensorEnabled_ = open;
  return Write(traits_.cooler.gate, open);
}

}  // namespace orvex
