#pragma once

#include "sdk/base/geometry.h"
#include "sdk/models/common/sensor_timing.h"
#include "sdk/usb/reg_list.h"

// The global-shutter sensors of Mdl11 to Mdl18: one of 1600 x 1100 pixels, and one of 3200 x 2200 that can bin.
//
// INCOMPLETE: their start tables have 153 to 165 rows, of which only the first and the last are known.

namespace orvex::mdl11 {

inline constexpr PortReg kStandby{0x1002, 0x00};
inline constexpr PortReg kHold{0x1002, 0x34};  ///< Makes the writes between 1 and 0 take effect in the same frame.
inline constexpr PortReg kWindowEnable{0x1003, 0x04};
inline constexpr PortReg kStartLine{0x1004, 0x40};
inline constexpr PortReg kConversionGain{0x1007, 0x10};
inline constexpr PortReg kGain{0x1007, 0x14};
inline constexpr PortReg kBlackLevel{0x1007, 0xC0};

/// Microseconds that the sensor adds to every exposure.
inline constexpr uint32_t kExposureOffset = 5;
constexpr uint32_t TimedPart(uint32_t exposure) { return exposure - std::min(exposure, kExposureOffset); }

/// Lines that a frame needs beyond those of the window. The binned sensor always reads its whole area.
inline constexpr uint32_t kSmallFrameMargin = 76;
inline constexpr uint32_t kLargeFrameMargin = 56;
inline constexpr uint32_t kBinnedFrameLines = 1156;

inline constexpr RegPair kStartTable[] = {
    {0x1004, 0x0005},
    // The rows in between are missing.
    {0x1013, 0xF8FB},
    WaitMs(5),
};
inline constexpr RegPair kClockTable[] = {
    {0x1004, 0x2050}, {0x1004, 0x2116}, {0x1004, 0x2450}, {0x1004, 0x2516}, WaitMs(10)};
inline constexpr RegPair kWakeTable[] = {{0x1007, 0x201F}, {0x1007, 0x4000}, {0x1007, 0x983F}, kStandby.Set(0)};

inline constexpr RegPair kSmallMode[] = {{0x1002, 0x3C00}, {0x1002, 0xE20C}, {0x1002, 0xE30C}};
inline constexpr RegPair kLargeMode[] = {{0x1002, 0x3C00}, {0x1002, 0xE20C}, {0x1002, 0xE308}};
inline constexpr RegPair kSkippingMode[] = {{0x1002, 0x3C11}, {0x1002, 0xE20E}, {0x1002, 0xE30A}};

inline RegList Held(const RegList& writes) { return RegList{kHold.Set(1)}.Append(writes).Add(kHold.Set(0)); }

inline RegList ReadoutTable(bool large) {
  return {{0x1002, 0xDC00},
          {0x1007, 0x0209},
          {0x1006, 0x3CF0},
          {0x1004, 0x0400},
          {0x1006, large ? 0x4401 : 0x4402},
          {0x1006, large ? 0x4501 : 0x4503},
          {0x1006, 0x0000},
          {0x1004, 0x2693}};
}

inline RegList GainWrites(uint16_t gain) { return Held(RegList().Add(kGain, DecibelTenths(gain), 9)); }

/// The sensor cuts out `window`, with a margin that the FPGA crops away.
inline RegList SensorWindow(const Rect& window) {
  return RegList{kWindowEnable.Set(3)}
      .Add(PortReg{0x1003, 0x20}, window.left, 13)
      .Add(PortReg{0x1003, 0x22}, window.top, 12)
      .Add(PortReg{0x1003, 0x24}, window.Width() + 16, 13)
      .Add(PortReg{0x1003, 0x26}, window.Height() + 8, 12);
}

inline RegList NoSensorWindow() { return RegList().Add(kWindowEnable, 0, 16); }

}  // namespace orvex::mdl11
