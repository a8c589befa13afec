#pragma once

#include <cstdint>

/// The parameters that the simulated network camera acts on. It stores all others, and gives them back.
namespace orvex::sim::para {

enum : uint32_t {
  kMacAddress = 0,
  kIpAddress = 1,
  kUserName = 2,
  kPause = 8,
  kExpoTime = 11,
  kExpoGain = 12,
  kSpeed = 15,
  kLightSource = 33,
  kAeRect = 45,
  kTestPattern = 38,
  kExpoBoth = 47,
  kHwEvent = 51,
  kOemName = 58,
  kProductionDate = 59,
  kLongTimeout = 60,
  kKeepAlive = 62,
  kLowPower = 67,
  kWriteRegister = 68,
  kReadRegister = 69,
  kCommandSequence = 82,
  kTemperature = 4131,
  kTriggerMode = 8232,
  kTrigger = 8233,
  kUartEnable = 8300,
  kUartWrite = 8303,
  kUartRead = 8304,
  kFlashRead = 0x4004,
  kFlashWrite = 0x4005,
  kFlashErase = 0x4006,
  kEnumWrite = 0x4008,
  kEnumRead = 0x4009,
  kEepromRead = 0x4010,
  kEepromWrite = 0x4011,
};

}  // namespace orvex::sim::para
