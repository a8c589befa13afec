#pragma once

#include "sdk/usb/reg_list.h"

// The sensor settings of the Mdl37 family, which the driver writes without computing them.
//
// INCOMPLETE: the sensor's start table has 194 rows, of which only the first five and the last three are known.

namespace orvex::mdl37 {

inline constexpr RegPair kClockTable[] = {{0x1002, 0x8916}, {0x1002, 0x8A00}, {0x1002, 0x8B16}, {0x1002, 0x8C00}};

inline constexpr RegPair kStartTable[] = {
    {0x1002, 0x01D0},
    {0x1002, 0x02AA},
    {0x100F, 0x026E},
    {0x1012, 0x0355},
    {0x100F, 0x04E3},
    // Rows 6 to 191 are missing.
    {0x100F, 0xE6AE},
    {0x100F, 0xE701},
    {0x1003, 0xEA00},
};

inline constexpr RegPair kReadoutTable[] = {
    {0x1002, 0x0B00}, {0x1002, 0x0D00}, {0x1002, 0x0E01}, {0x1002, 0x1900}, {0x1002, 0x9E08}, {0x1002, 0xA004},
    {0x1004, 0x5410}, {0x1004, 0x5500}, {0x1004, 0x1208}, {0x1002, 0x36C0}, {0x1002, 0xAF0E},
};

}  // namespace orvex::mdl37
