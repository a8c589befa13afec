#pragma once

#include <vector>

#include "sdk/device/device_types.h"
#include "sdk/usb/reg_list.h"

// The binning that some boards do after the sensor: by 1, 2 or 4 in each direction, averaging or adding.

namespace orvex::board_binning {

// FPGA registers.
inline constexpr uint16_t kBinning = 0x0D00;  ///< Bit 1: rows are binned; bit 0: columns are.
inline constexpr uint16_t kMethod = 0x0E00;   ///< Half a byte for each direction, rows in the high half.

/// How the board bins by `bin`: by four or by two, and adding or averaging.
RegPair Method(const HardwareBin& bin);
/// Which directions the board bins, then how.
RegList Writes(const HardwareBin& bin);

/// The factors, rows by columns, as they are offered.
inline std::vector<const char*> Values() { return {"1x1", "1x2", "1x4", "2x1", "2x2", "2x4", "4x1", "4x2", "4x4"}; }
inline std::vector<const char*> Methods() { return {"Average", "Add"}; }

}  // namespace orvex::board_binning
