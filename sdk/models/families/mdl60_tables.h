#pragma once

#include "sdk/usb/reg_list.h"

// The sensor settings of Mdl60 and Mdl61, which the drivers write without computing them.
//
// INCOMPLETE: the mode tables have 451, 248 and 205 rows, of which only the first and the last few are known.

namespace orvex::mdl60 {

inline constexpr RegPair kMdl60ModeTable[] = {
    {0x1000, 0x0300},
    {0x1000, 0x0401},
    {0x1000, 0x0547},
    // Rows 4 to 449 are missing.
    {0x1001, 0x2780},
    {0x1002, 0x2780},
};

inline constexpr RegPair kMdl60ThreeByThreeTable[] = {
    {0x1000, 0x0300},
    {0x1000, 0x040D},
    {0x1000, 0x0548},
    // Rows 4 to 247 are missing.
    {0x1001, 0x2780},
};

/// Follows the row that chooses the readout mode.
inline constexpr RegPair kMdl61ModeTable[] = {
    {0x1000, 0x0410},
    // Rows 3 to 202 are missing.
    {0x101E, 0xFC01},
    {0x101F, 0x34FF},
    {0x101F, 0x350F},
};

inline constexpr RegPair kMdl61ClockTable[] = {
    {0x1000, 0x5A00}, {0x1000, 0x0900}, {0x1000, 0xA101}, {0x1000, 0x5700}, {0x1000, 0x1B01}};

}  // namespace orvex::mdl60
