#pragma once

#include <cstdint>

namespace orvex {

/// The registers of the controller that runs a camera's fan and thermoelectric cooler. It needs a pause before each
/// write, and any write to one of the four switches throws it.
struct CoolerMap {
  uint16_t gate;  ///< 1 lets the controller regulate.
  uint16_t fanOn;
  uint16_t fanOff;
  uint16_t tecOn;
  uint16_t tecOff;
  uint16_t tecPower;
  uint16_t power;   ///< What `tecPower` is set to.
  uint16_t target;  ///< Tenths of a degree Celsius.
};

inline constexpr uint16_t kCoolerPauseMs = 20;

// The three generations of the controller.
inline constexpr CoolerMap kFirstCooler{0x2700, 0xB000, 0xE000, 0xD000, 0xF000, 0xA000, 0x30, 0x2600};
inline constexpr CoolerMap kSecondCooler{0x4000, 0xD200, 0xE000, 0xD000, 0xF000, 0xA000, 0x32, 0x4600};
inline constexpr CoolerMap kThirdCooler{0x4200, 0x4900, 0x4A00, 0x4400, 0x4500, 0x4800, 0x30, 0x4300};

}  // namespace orvex
