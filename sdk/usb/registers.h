#pragma once

#include <cstdint>

#include "sdk/usb/reg_list.h"

/// The FPGA registers that most boards share. Those of one family or one feature stand beside their only user.
namespace orvex::reg {

inline constexpr uint16_t kDeepOutput = 0x0200;  ///< 1 for two bytes a sample.
inline constexpr uint16_t kRealtime = 0xB000;    ///< On boards without `kBufferFrames`.
inline constexpr uint16_t kFifoHold = 0xB200;    ///< 1 holds frames back.
inline constexpr uint16_t kReload = 0xB400;
inline constexpr uint16_t kBufferFrames = 0xB600;  ///< Frames that the memory keeps; 0 keeps only the newest.
inline constexpr uint16_t kStreamEnable = 0xEE00;

// The trigger and IO block. `ReadBack` gives the address at which one of these is read.
inline constexpr uint16_t kTriggerArm = 0xEC00;
inline constexpr uint16_t kTriggerSource = 0xEC01;
inline constexpr uint16_t kBurstCount = 0xEC03;
inline constexpr uint16_t kTriggerPulse = 0xEC0A;
inline constexpr Reg32 kStrobeDelay0{0xEC1C, 0xEC1D};
inline constexpr Reg32 kStrobeDelay1{0xEC20, 0xEC21};
inline constexpr uint16_t kExposureOffset = 0xEC26;  ///< Ticks that the sensor adds to every exposure.
inline constexpr uint16_t kTriggerMix = 0xEC29;
inline constexpr Reg32 kExpoStartLine{0xEC30, 0xEC31};
inline constexpr Reg32 kLoopPeriod{0xEC35, 0xEC36};  ///< Ticks from frame to frame under a continuous trigger.
inline constexpr uint16_t kSequencerEnable = 0xEC50;
inline constexpr uint16_t kSequencerLast = 0xEC51;
inline constexpr uint16_t kSequencerSlot = 0xEC52;
inline constexpr uint16_t kOutputPause = 0xEC70;

constexpr uint16_t ReadBack(uint16_t address) { return static_cast<uint16_t>(0xEA00 | (address & 0xFF)); }

}  // namespace orvex::reg
