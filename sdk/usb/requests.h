#pragma once

#include <cstdint>

/// The codes of the vendor requests.
namespace orvex::request {

inline constexpr uint8_t kLegacyInit = 0x01;
inline constexpr uint8_t kReadRegister = 0x0A;
inline constexpr uint8_t kWriteRegister = 0x0B;
inline constexpr uint8_t kReadFpga = 0x0C;
inline constexpr uint8_t kFwLevel = 0x10;
inline constexpr uint8_t kCheckSelf = 0x16;
inline constexpr uint8_t kLegacyFini = 0x17;
inline constexpr uint8_t kFwVersion = 0x1E;
inline constexpr uint8_t kHwVersion = 0x1F;
inline constexpr uint8_t kReadData = 0x20;
inline constexpr uint8_t kWriteData = 0x21;
inline constexpr uint8_t kWriteTriples = 0x22;
inline constexpr uint8_t kWriteSensor = 0x26;
inline constexpr uint8_t kFlush = 0x2A;
inline constexpr uint8_t kEepromSize = 0x2B;
inline constexpr uint8_t kDeviceReset = 0x30;
inline constexpr uint8_t kFeedPipe = 0x36;
inline constexpr uint8_t kChallengeFirst = 0x41;  ///< Any code of the range serves.
inline constexpr uint8_t kChallengeLast = 0x60;
inline constexpr uint8_t kAnswerFirst = 0x61;
inline constexpr uint8_t kAnswerExcluded = 0x77;
inline constexpr uint8_t kAnswerLast = 0x80;
inline constexpr uint8_t kGuideState = 0x81;
inline constexpr uint8_t kGuideFirst = 0x82;  ///< Plus the direction.
inline constexpr uint8_t kBootLoader = 0x83;
inline constexpr uint8_t kOpen = 0x87;
inline constexpr uint8_t kClose = 0x88;
inline constexpr uint8_t kPause = 0x89;
inline constexpr uint8_t kStart = 0x8A;
inline constexpr uint8_t kStop = 0x8B;
inline constexpr uint8_t kSetHeartbeat = 0x92;
inline constexpr uint8_t kGetHeartbeat = 0x93;
inline constexpr uint8_t kSetHwEvent = 0x94;
inline constexpr uint8_t kGetHwEvent = 0x95;
inline constexpr uint8_t kWriteBlock = 0xD9;  ///< The index picks the gamma table or the flash buffer.
inline constexpr uint8_t kWritePairs = 0xDA;
inline constexpr uint8_t kRebootLoader = 0xE0;
inline constexpr uint8_t kReadUart = 0xEB;
inline constexpr uint8_t kWriteUart = 0xEC;
inline constexpr uint8_t kSetLed = 0xED;
inline constexpr uint8_t kWriteEeprom = 0xEE;
inline constexpr uint8_t kReadEeprom = 0xEF;

}  // namespace orvex::request
