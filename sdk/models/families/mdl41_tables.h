#pragma once

#include <cstdint>

#include "sdk/usb/reg_list.h"

// The sensor settings of the Mdl41 family, which the driver writes without computing them.
//
// INCOMPLETE: of the three start tables, which have 18, 317 and 15 rows, only the first and the last rows are known.

namespace orvex::mdl41 {

inline constexpr RegPair kClockTable[] = {{0x1002, 0x14F0}, /* Rows 2 to 17 are missing. */ {0x1004, 0x2790}};
inline constexpr RegPair kStartTable[] = {{0x1002, 0x04A8}, /* Rows 2 to 316 are missing. */ {0x101A, 0xBC85}};
inline constexpr RegPair kReadoutTable[] = {{0x1002, 0xDC00}, /* Rows 2 to 14 are missing. */ {0x100B, 0x0400}};

inline constexpr RegPair kFullModeTable[] = {
    {0x1002, 0x3C01}, {0x1002, 0xD0A0}, {0x1002, 0xD115}, {0x1002, 0xD2A0}, {0x1002, 0xD311},
    {0x1002, 0xE202}, {0x1002, 0xE306}, {0x1002, 0xE502}, {0x1002, 0xE608}, {0x1004, 0x3E33},
    {0x1007, 0x2191}, {0x1007, 0x22B1}, {0x1007, 0x4664},
};

inline constexpr RegPair kHalfMonoTable[] = {
    {0x1002, 0xD0D0}, {0x1002, 0xD108}, {0x1002, 0xD2D0}, {0x1002, 0xD308}, {0x1002, 0xE204}, {0x1002, 0xE30C},
    {0x1002, 0xE504}, {0x1002, 0xE610}, {0x1004, 0x3E4B}, {0x1007, 0x21C9}, {0x1007, 0x22B0}, {0x1007, 0x4632},
};

inline constexpr RegPair kHalfColourTable[] = {
    {0x1002, 0x3C09}, {0x1002, 0xD0D0}, {0x1002, 0xD108}, {0x1002, 0xD2D0}, {0x1002, 0xD308},
    {0x1002, 0xE204}, {0x1002, 0xE30A}, {0x1002, 0xE502}, {0x1002, 0xE60E}, {0x1004, 0x3E23},
    {0x1007, 0x21C9}, {0x1007, 0x22B0}, {0x1007, 0x4632}, {0x1008, 0x0D04},
};

/// The analog timing that suits lines of at least some length. Each table ends with a row for all shorter ones.
struct AnalogTiming {
  uint16_t lineLength;
  uint8_t high;
  uint8_t low;
};

inline constexpr AnalogTiming kFullAnalogTiming[] = {
    {2509, 15, 255}, {2148, 13, 124}, {1842, 11, 24}, {1547, 8, 202}, {1200, 6, 20}, {954, 4, 40},
    {818, 3, 24},    {689, 2, 22},    {576, 1, 52},   {570, 1, 41},   {522, 0, 203}, {0, 0, 0},
};

inline constexpr AnalogTiming kHalfAnalogTiming[] = {
    {3026, 15, 255}, {2446, 11, 79}, {2037, 8, 206}, {1748, 7, 123}, {1492, 6, 81}, {1271, 5, 129}, {1110, 4, 191},
    {949, 4, 13},    {843, 3, 106},  {770, 3, 54},   {689, 2, 212},  {634, 2, 159}, {529, 2, 64},   {0, 0, 0},
};

}  // namespace orvex::mdl41
