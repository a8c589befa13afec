#pragma once

#include "sdk/usb/reg_list.h"

// The sensor settings of the Mdl25 and Mdl31 families, which the drivers write without computing them.
//
// INCOMPLETE: the start table has 164 rows on Mdl25 to Mdl30, of which only the first six and the last four are known,
// and 152 on Mdl31 to Mdl34, of which only the first five and the last two are.

namespace orvex::mdl25 {

inline constexpr RegPair kStartTable[] = {
    {0x1004, 0x0005},
    {0x1017, 0x030F},
    {0x1002, 0x0555},
    {0x1011, 0x06F1},
    {0x1008, 0x084A},
    {0x1008, 0x0A25},
    // Rows 7 to 160 are missing.
    {0x1010, 0xF45D},
    {0x1010, 0xF500},
    {0x1013, 0xF600},
    {0x1013, 0xF8FB},
    WaitMs(5),
};

inline constexpr RegPair kClockTable[] = {
    {0x1004, 0x2050}, {0x1004, 0x2116}, {0x1004, 0x2450}, {0x1004, 0x2516}, WaitMs(10),
};

inline constexpr RegPair kReadoutTable[] = {
    {0x1002, 0xDC00}, {0x1007, 0x0208}, {0x1006, 0x3CC0}, {0x1004, 0x0402}, {0x1006, 0x4402},
    {0x1006, 0x4503}, {0x1004, 0x2693}, {0x1007, 0xC010}, {0x1007, 0xC100}, {0x1007, 0x1001},
};

/// FPGA settings that follow the readout table on Mdl25 alone.
inline constexpr RegPair kFirstIspTable[] = {{0x9000, 2}, {0x9200, 2}};

inline constexpr RegPair kModeTable[] = {{0x1002, 0x3C00}, {0x1002, 0xE20C}, {0x1002, 0xE30C}};

}  // namespace orvex::mdl25

namespace orvex::mdl31 {

inline constexpr RegPair kStartTable[] = {
    {0x1004, 0x0005},
    {0x1017, 0x030F},
    {0x1002, 0x0555},
    {0x1011, 0x06F1},
    {0x1008, 0x084A},
    // Rows 6 to 150 are missing.
    {0x1013, 0xF600},
    {0x1013, 0xF8FB},
    WaitMs(5),
};

using mdl25::kClockTable;

inline constexpr RegPair kReadoutTable[] = {
    {0x1002, 0xDC00}, {0x1007, 0x0208}, {0x1006, 0x3CC0}, {0x1004, 0x0401}, {0x1006, 0x4401},
    {0x1006, 0x4501}, {0x1004, 0x2693}, {0x1007, 0xC010}, {0x1007, 0xC100}, {0x1007, 0x1001},
};

inline constexpr RegPair kFullModeTable[] = {{0x1002, 0x3C00}, {0x1002, 0xE20C}, {0x1002, 0xE308}};
inline constexpr RegPair kBinnedModeTable[] = {{0x1002, 0x3C11}, {0x1002, 0xE20E}, {0x1002, 0xE30A}};

}  // namespace orvex::mdl31
