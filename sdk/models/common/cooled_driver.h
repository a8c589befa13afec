#pragma once

#include <span>

#include "sdk/models/common/sensor_driver.h"

namespace orvex {

/// What a cooled camera has beyond the switches of its `CoolerMap`.
struct Cooling {
  /// How much time the controller needs around its writes.
  enum class Pace : uint8_t {
    Slow,       ///< A pause before each.
    Brisk,      ///< One short pause.
    Immediate,  ///< None.
  };

  Pace tec = Pace::Slow;
  Pace fan = Pace::Slow;
  uint16_t extraTargetPauseMs = 0;
  uint16_t temperature = 0x4000;
  uint16_t voltage = 0x4600;  ///< 0 where that depends on the protocol.
  uint16_t heaterOn = 0x4D00;
  uint16_t heaterLevel = 0x4E00;
  uint16_t fanSpeed = 0x4C00;
  /// What `fanSpeed` takes for speeds 1, 2 ...; the last serves all further ones. Empty for a fan of one speed.
  std::span<const uint16_t> fanWords{};
};

inline constexpr uint16_t kFourFanSpeeds[] = {450, 300, 150, 0, 150};

/// A camera with a thermoelectric cooler, a fan and perhaps a heated window.
class CooledDriver : public SensorDriver {
 public:
  HRESULT bGetTemperature(int16_t& temperature) override;
  HRESULT bSetTec(bool on) override;
  HRESULT bSetTecTarget(int32_t target) override;
  int bGetTecVoltage() override;
  HRESULT bSetFan(uint16_t speed) override;
  HRESULT bSetHeat(uint16_t level) override;

 protected:
  CooledDriver(const DriverArgs& args, const ModelTraits& traits, const Cooling& cooling)
      : SensorDriver(args, traits), cooling_(cooling) {}

 private:
  /// `bSensorEnable` without its pauses.
  HRESULT SetGate(bool open);
  HRESULT SwitchFanAtOnce(bool on);

  const Cooling cooling_;
};

}  // namespace orvex
