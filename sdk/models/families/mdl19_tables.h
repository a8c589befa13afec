#pragma once

#include "sdk/usb/reg_list.h"

// The sensor settings of the Mdl19 family, which the driver writes without computing them.
//
// INCOMPLETE: each readout mode has a table of 125 or 126 rows. Only the rows that tell the modes apart are known.

namespace orvex::mdl19 {

inline constexpr RegPair kInitTable[] = {{0x1001, 0xEE01}, {0x1000, 0x0004}, {0x1000, 0x0310}, {0x1000, 0x0701},
                                         {0x1000, 0x5108}, {0x1001, 0x1300}, {0x1F04, 0x00EE}};

inline constexpr RegPair kEnterLongExposure[] = {{0x1000, 0x0311}, {0xEC69, 1}, {0x1F03, 1}};
inline constexpr RegPair kLeaveLongExposure[] = {{0x1F03, 0}, {0x1000, 0x0310}, {0xEC69, 0}, {0x1001, 0xEE01}};

inline constexpr RegPair kTwoByTwoTable[] = {{0x1000, 0x0105}, {0x1000, 0x0254}};
inline constexpr RegPair kThreeByThreeTable[] = {{0x2000, 2}, {0x1000, 0x0107}, {0x1000, 0x0254}};

inline RegList FullResolutionTable(bool deep, bool lowNoise) {
  RegList list{PortReg{0x1000, 0x01}.Set(lowNoise), PortReg{0x1000, 0x02}.Set(deep ? 0x80 : 0x54),
               PortReg{0x1002, 0xD3}.Set(lowNoise)};
  if (!deep) return list;
  list.Add(PortReg{0x1006, 0x77}.Set(lowNoise ? 0x33 : 0x11));
  for (const uint8_t offset : {0x2F, 0x31, 0x36}) list.Add(PortReg{0x100A, offset}, lowNoise ? 0x0095 : 0x018F, 16);
  return list;
}

}  // namespace orvex::mdl19
