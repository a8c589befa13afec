#pragma once

#include "sdk/usb/reg_list.h"

// The sensor settings of Mdl50 and Mdl51, which the driver writes without computing them.
//
// INCOMPLETE: the sensor table has 87 rows on Mdl50 and 89 on Mdl51, of which only the first, the last and Mdl51's two
// additions are known. Of the 20 rows of the run table, the readout mode, the trigger, the black level and the last
// four are known.

namespace orvex::mdl50 {

inline constexpr RegPair kClockTable[] = {{0x1004, 0x2050}, {0x1004, 0x2116}, {0x1004, 0x2456}, {0x1004, 0x2558}};

inline constexpr RegPair kSensorTable[] = {
    {0x1002, 0xF780},
    // Rows 2 to 86 are missing.
    {0x101C, 0xD1CC},
};

inline constexpr RegPair kMdl51SensorTable[] = {
    {0x1002, 0xF780},
    // Rows 2 to 54 are missing.
    {0x1018, 0x6F2F},
    // Rows 56 to 72 are missing.
    {0x101B, 0x0702},
    // Rows 74 to 88 are missing.
    {0x101C, 0xD1CC},
};

/// Leaves the sensor running in video, and starts the stream.
inline constexpr RegPair kRunTable[] = {
    // The first three rows, of page 4, are missing.
    {0x1004, 0x3029},
    // A row of page 4 and one of page 6 are missing.
    {0x1006, 0x0000},
    // Three rows of page 6 and one of page 7 are missing.
    {0x1007, 0xC010},
    {0x1007, 0xC100},
    // Three rows of page 2 are missing.
    {0x1002, 0x0000},
    {0x1002, 0x0C00},
    WaitMs(80),
    {0xEE00, 1},
};

}  // namespace orvex::mdl50
