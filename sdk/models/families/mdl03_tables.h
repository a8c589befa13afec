#pragma once

#include "sdk/usb/reg_list.h"

// The sensor settings of Mdl03, which the driver writes without computing them.
//
// INCOMPLETE: each start table fills the 512 registers from 0x1000 on. Six rows of the normal one are known, and two of
// the one for low noise.

namespace orvex::mdl03 {

inline constexpr RegPair kNormalTable[] = {
    {0x1000, 0x10}, {0x1001, 0xB0}, {0x1002, 0x0E}, {0x1003, 0xFF}, {0x1004, 0x07}, {0x1120, 0x04},
};

inline constexpr RegPair kLowNoiseTable[] = {{0x1002, 0x0A}, {0x1120, 0x03}};

inline constexpr RegPair kPowerUpTable[] = {
    {0x11D5, 0x1F}, WaitMs(150), {0x11D7, 0x20}, WaitMs(150), {0x11D5, 0x9F}, WaitMs(150), {0x11C2, 0x0F}, WaitMs(150),
};

inline constexpr RegPair kRunTable[] = {
    {0x11CC, 1}, {0x11CD, 4},      {0x11CE, 6},  {0x11CF, 30}, {0x11D0, 14},   {0x11D1, 0},
    {0x11D2, 7}, {0x11D3, 3},      {0x11D4, 57}, WaitMs(3),    {0x1000, 0x10}, WaitMs(10),
    {0x1F04, 1}, {0x0100, 0xFFFF}, {0xEE00, 1},  WaitMs(30),   {0x1C00, 0},    {0x1B00, 1},
};

}  // namespace orvex::mdl03
