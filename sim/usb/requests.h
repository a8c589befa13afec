#pragma once

#include <cstdint>

namespace orvex::sim {

/// The vendor requests that simulated devices know.
enum RequestCode : uint8_t {
  kReqEngine = 0x01,
  kReqReadRegister = 0x0A,
  kReqWriteRegister = 0x0B,
  kReqReadFpga = 0x0C,
  kReqFeatureByte = 0x10,
  kReqSelfCheck = 0x16,
  kReqLegacyClose = 0x17,
  kReqFirmwareVersion = 0x1E,
  kReqHardwareVersion = 0x1F,
  kReqReadData = 0x20,
  kReqWriteData = 0x21,
  kReqWriteTriples = 0x22,
  kReqWriteSensor = 0x26,
  kReqBoardTemperature = 0x28,
  kReqFlush = 0x2A,
  kReqEepromSize = 0x2B,
  kReqReset = 0x30,
  kReqFeedPipe = 0x36,
  kReqFirstChallenge = 0x41,
  kReqLastChallenge = 0x60,
  kReqFirstAnswer = 0x61,
  kReqNoAnswer = 0x77,
  kReqLastAnswer = 0x80,
  kReqGuideState = 0x81,
  kReqGuideNorth = 0x82,
  kReqGuideSouth = 0x83,
  kReqEnterBootLoader = 0x83,  ///< The same code, bare, on a camera that has a boot loader.
  kReqGuideEast = 0x84,
  kReqGuideWest = 0x85,
  kReqGuideStop = 0x86,
  kReqOpen = 0x87,
  kReqClose = 0x88,
  kReqPause = 0x89,
  kReqStart = 0x8A,
  kReqStop = 0x8B,
  kReqPower = 0x90,
  kReqSensorSupply = 0x91,
  kReqSetHeartbeat = 0x92,
  kReqGetHeartbeat = 0x93,
  kReqSetHardwareEvent = 0x94,
  kReqGetHardwareEvent = 0x95,
  kReqWriteTable = 0xD9,
  kReqWritePairs = 0xDA,
  kReqReadUart = 0xEB,
  kReqWriteUart = 0xEC,
  kReqSetLed = 0xED,
  kReqWriteEeprom = 0xEE,
  kReqReadEeprom = 0xEF,
};

}  // namespace orvex::sim
