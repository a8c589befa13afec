#pragma once

#include "sdk/usb/reg_list.h"

// The timing of the line CCD's clocks, which the driver writes without computing it.
//
// INCOMPLETE: the start table has 53 rows, the last of which sets the output depth. Thirteen others are known.

namespace orvex::mdl49 {

inline constexpr RegPair kStartTable[] = {
    {0xB000, 1},
    {0x1F1C, 1},
    {0x1F1E, 1},
    {0x1FC0, 1},
    {0x1F1F, 5},
    // The rows for 0x1F40 to 0x1F5A are missing.
    {0x1F26, 0x010A},
    {0x1F27, 0x0896},
    {0x1F28, 0x01F4},
    {0x1F29, 0x01F4},
    // The rows for 0x1FA0 to 0x1FB0, 0x1FC1 and 0x1F1A are missing.
    {0x2A00, 0x1E},
    {0x1F06, 0},
    {0x0F00, 1},
    {0x1A00, 50000},
};

inline constexpr RegPair kClockSetup{0x1F1B, 0x0109};

/// Ends the set-up phase that the start table began.
inline constexpr RegPair kRunTable[] = {{0xEC0B, 0x16}, {0x1F03, 0x61}, {0xEC0B, 0x15}, {0x1F03, 0x50},
                                        WaitMs(100),    {0x1F03, 0x40}, {0x0F00, 0}};

}  // namespace orvex::mdl49
