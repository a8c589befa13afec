#pragma once

#include "sdk/usb/reg_list.h"

// The sensor settings of Mdl24 and Mdl59, which the driver writes without computing them.
//
// INCOMPLETE: the start table has 216 rows on Mdl24 and 217 on Mdl59. Only the first and the last of Mdl24's are known.

namespace orvex::mdl24 {

inline constexpr RegPair kMdl24StartTable[] = {
    {0x3460, 0x21},
    // Rows 2 to 215 are missing.
    {0x5226, 0x82},
};

/// The end of every readout mode's table. The converters have twelve bits or ten.
inline RegList ModeTableEnd(bool binned, bool twelveBits) {
  const RegPair rows[] = {{0x3040, 0x03},
                          {0x30A4, 0xAA},
                          {0x30A6, 0x00},
                          {0x30D5, binned ? 0x02 : 0x04},
                          {0x3930, twelveBits ? 0x0C : 0x66},
                          {0x3931, twelveBits},
                          {0x3A4C, 0x39},
                          {0x3A4D, 0x01},
                          {0x3A4E, 0x14},
                          {0x3A50, 0x48},
                          {0x3A51, 0x01},
                          {0x3E10, 0x10},
                          {0x4231, twelveBits ? 0x08 : 0x18},
                          {0x493C, 0x23},
                          {0x4940, 0x23}};
  return RegList().AppendSensor(rows);
}

inline RegList Mdl24ModeTable(bool binned) {
  const RegPair rows[] = {
      {0x3018, binned ? 0x10 : 0x14}, {0x301B, binned}, {0x3022, binned ? 0x00 : 0x02}, {0x3023, 0x01}};
  return RegList().AppendSensor(rows).Append(ModeTableEnd(binned, !binned));
}

inline RegList Mdl59ModeTable(bool binned, bool deep) {
  const bool twelveBits = deep && !binned;
  const RegPair rows[] = {{0x3015, binned ? 3 : 1 + deep}, {0x3018, 0x14},          {0x301B, binned}, {0x3020, 0x01},
                          {0x3022, 2 * twelveBits},        {0x3023, deep || binned}};
  return RegList().AppendSensor(rows).Append(ModeTableEnd(binned, twelveBits));
}

/// The rows of Mdl59's unbinned table that depend on the depth.
inline RegList Mdl59DepthTable(bool deep) {
  const RegPair rows[] = {{0x3015, 1 + deep},           {0x3022, 2 * deep}, {0x3023, deep},
                          {0x3930, deep ? 0x0C : 0x66}, {0x3931, deep},     {0x4231, deep ? 0x08 : 0x18}};
  return RegList().AppendSensor(rows);
}

}  // namespace orvex::mdl24
