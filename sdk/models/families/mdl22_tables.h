#pragma once

#include "sdk/usb/reg_list.h"

// The sensor settings of Mdl22 and Mdl23, which the driver writes without computing them.
//
// INCOMPLETE: the start table has 88 rows, of which only the first, the last and the two waits are known.

namespace orvex::mdl22 {

inline constexpr RegPair kStartTable[] = {
    {0x3011, 0x00},
    // Rows 2 to 39 are missing.
    WaitMs(5),
    // Rows 41 to 86 are missing.
    {0x33DA, 0x06},
    WaitMs(5),
};

inline constexpr RegPair kReadoutTable[] = {{0x3004, 0x00}, {0x3059, 0x00}, {0x3066, 0x06}, {0x301B, 0x1E},
                                            {0x300D, 0x00}, {0x3059, 0x00}, {0x300E, 0x00}, {0x300F, 0x01},
                                            {0x3010, 0x00}, {0x3101, 0x30}};

inline constexpr RegPair kWakeTable[] = {{0x3000, 0x06}, WaitMs(5), {0x3000, 0x00}, WaitMs(25)};

}  // namespace orvex::mdl22
