#pragma once

#include "sdk/usb/reg_list.h"

// The sensor settings of the Mdl45 family, which the driver writes without computing them.
//
// INCOMPLETE: each mode has 124 rows, 48 that depend on the sample depth and 76 common ones. Six of them are known.

namespace orvex::mdl45 {

inline constexpr RegPair kStartTable[] = {
    {0x1000, 0x4200}, {0x1000, 0x4300}, {0x1000, 0x4400}, {0x1000, 0x4500}, {0x1001, 0xEE01},
    {0x1000, 0x0004}, {0x1000, 0x0310}, {0x1000, 0x5108}, {0x1001, 0x1300}, {0x1000, 0x0701},
};

// The first board takes the full resolution in two tables. The second takes them merged in the order of addresses, as
// both take the reduced resolutions.
inline constexpr RegPair k8BitTable[] = {{0x1000, 0x0254}, {0x1000, 0x2A0A}, {0x100A, 0x3700}};
inline constexpr RegPair kDeepTable[] = {{0x1000, 0x0280}, {0x100A, 0x3701}};
inline constexpr RegPair kReducedTable[] = {{0x1000, 0x0254}, {0x1000, 0x2A04}, {0x100A, 0x3700}};
inline constexpr RegPair kCommonTable[] = {{0x1000, 0x0E18}, {0x1002, 0xD300}, {0x100A, 0x7B00}};

/// Takes the place of its row in the common table.
inline constexpr RegPair kLowNoiseRow{0x1002, 0xD301};

}  // namespace orvex::mdl45
