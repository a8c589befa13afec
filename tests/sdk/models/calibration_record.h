#pragma once

#include <cstdint>

namespace orvex {

/// Where the short-wave infrared cameras keep a calibration record in their EEPROM, and one: its tag, then the words
/// 2894, 0x1234 and 0x5678, of which the first is a voltage bias.
inline constexpr uint32_t kCalibrationAt = 72;
inline constexpr uint8_t kCalibration[] = {0x4B, 0x4B, 0x4A, 0x0B, 0x4E, 0x12, 0x34, 0x56, 0x78};

}  // namespace orvex
