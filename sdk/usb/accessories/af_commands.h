#pragma once

// What the autofocus controller's files share: the lens bridge's commands and registers, the modes its thread runs,
// and the aperture stops.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "sdk/usb/accessories/af_controller.h"

namespace orvex::af {

// Lens-bridge commands: the register, and the value that starts the command.
struct BridgeCommand {
  uint16_t address;
  uint16_t value;
};
inline constexpr BridgeCommand kStartup[] = {
    {0x3001, 0x0900}, {0x3002, 0x0B00}, {0x3004, 0x0D00}, {0x3005, 0x0E00}, {0x3006, 0x0F00}};
inline constexpr BridgeCommand kEndHoming{0x3003, 0x0C00};
inline constexpr BridgeCommand kQueryId{0x3007, 0x800A};
inline constexpr BridgeCommand kQueryFlag{0x300A, 0x9000};
inline constexpr BridgeCommand kQueryFocal{0x300B, 0xA000};
inline constexpr BridgeCommand kQueryApertures{0x300C, 0xB000};
inline constexpr BridgeCommand kQueryPosition{0x300D, 0xC000};
inline constexpr BridgeCommand kQueryValues{0x300E, 0xC200};
inline constexpr BridgeCommand kSetUp{0x300F, 0x500F};
inline constexpr BridgeCommand kOpenAperture{0x3010, 0x1380};
inline constexpr BridgeCommand kCloseAperture{0x3011, 0x137F};
inline constexpr uint16_t kRegApertureStep = 0x3012;
/// How long the lens is given after each move of its aperture.
inline constexpr uint32_t kApertureSettleMs = 50;
inline constexpr BridgeCommand kDriveToMinimum{0x3013, 0x0600};
inline constexpr BridgeCommand kDriveToMaximum{0x3014, 0x0500};
inline constexpr uint16_t kRegFocusSteps = 0x3015;
inline constexpr BridgeCommand kLastSetUp{0x3016, 0xF000};

inline constexpr uint16_t kRegReady = 0x3100;
inline constexpr uint16_t kReady = 0x91;
inline constexpr uint16_t kRegLensId = 0x3108;
inline constexpr uint16_t kRegShortestFocal = 0x3109;
inline constexpr uint16_t kRegLongestFocal = 0x310A;
inline constexpr uint16_t kRegFlag = 0x310E;
inline constexpr uint16_t kFlagBit = 0x80;
inline constexpr uint16_t kRegFocal = 0x3110;
inline constexpr uint16_t kRegWidest = 0x3113;
inline constexpr uint16_t kRegNarrowest = 0x3114;
inline constexpr uint16_t kRegPosition = 0x3116;
inline constexpr uint16_t kRegValueA = 0x3118;
inline constexpr uint16_t kRegValueB = 0x3119;
inline constexpr uint16_t kRegWaitMode = 0x311A;
inline constexpr uint16_t kWaitForever = 0x6666;

/// The status of a network camera's move report while the motor still runs.
inline constexpr uint8_t kMoveRunning = 1;
/// The flag of a move report that the motor reached an end.
inline constexpr uint8_t kEndReached = 0x10;

// A move report, with its type byte: the position in bytes 1 and 2, then the motor's state and its flags.
inline int16_t ReportedPosition(const MoveReport& report) { return static_cast<int16_t>(report[1] << 8 | report[2]); }
inline bool ReportedEnd(const MoveReport& report) { return (report[4] & kEndReached) != 0; }

/// The modes of `AF_Set_Mode`; 0 initialises the lens.
inline constexpr uint32_t kManual = 1, kOneShot = 2, kContinuous = 3, kFollow = 4;
/// How far inside the lens's ends a search turns.
inline constexpr int32_t kBoundMargin = 40;
/// The sharpness samples one search keeps.
inline constexpr size_t kSampleCapacity = 500;

inline constexpr ApertureStop kStops[] = {{13, "1.2"}, {16, "1.4"}, {19, "1.6"}, {22, "1.8"}, {24, "2"},  {26, "2.2"},
                                          {29, "2.5"}, {32, "2.8"}, {35, "3.2"}, {37, "3.5"}, {40, "4"},  {43, "4.5"},
                                          {45, "5"},   {48, "5.6"}, {51, "6.3"}, {53, "7.1"}, {56, "8"},  {59, "9"},
                                          {61, "10"},  {64, "11"},  {67, "13"},  {69, "14"},  {72, "16"}, {75, "18"},
                                          {77, "20"},  {79, "22"},  {82, "25"},  {85, "29"},  {88, "32"}, {91, "36"}};
static_assert(std::size(kStops) == 30);

inline double FNumber(uint8_t code) { return std::sqrt(std::pow(2.0, code / 8.0 - 1)); }

}  // namespace orvex::af
