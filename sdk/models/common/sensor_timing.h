#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

// The arithmetic that sensors which count in lines have in common. Frame rates are tenths of a frame per second, line
// lengths are sensor clocks, and `clock` is sensor clocks in a microsecond. Every conversion truncates.

namespace orvex {

/// A frame rate times the microseconds of its frame.
inline constexpr uint32_t kRateTimesPeriod = 10'000'000;

constexpr uint32_t FramePeriodUs(uint32_t rate) { return kRateTimesPeriod / rate; }

/// Frame length and frame rate follow from each other by one rule: given either, this is the other.
inline uint32_t FrameReciprocal(double clock, uint32_t lineLength, uint32_t linesOrRate) {
  const auto clocks = static_cast<uint64_t>(std::llround(clock * kRateTimesPeriod));
  return static_cast<uint32_t>(clocks / (uint64_t{lineLength} * linesOrRate));
}

/// The line length that uses `percent` of the bandwidth: even, and within its 16-bit register.
constexpr uint32_t LineLengthAt(uint32_t baseLineLength, uint32_t percent) {
  const uint32_t length = std::clamp<uint32_t>(baseLineLength * 100 / std::max(percent, 1U), 2, 0xFFFE);
  return length + length % 2;
}

/// An exposure in lines, rounded, and never less than one.
inline uint32_t ExposureLines(uint32_t microseconds, double clock, uint32_t lineLength) {
  const auto lines = static_cast<uint64_t>(std::llround(microseconds * clock / lineLength));
  return static_cast<uint32_t>(std::clamp<uint64_t>(lines, 1, UINT32_MAX));
}

/// An exposure runs from `startLine` to the end of a frame of `vmax` lines.
struct Shutter {
  uint32_t vmax = 0;
  uint32_t startLine = 0;

  friend bool operator==(const Shutter&, const Shutter&) = default;
};

/// What a sensor allows of a shutter.
struct ShutterRule {
  uint32_t margin = 0;          ///< Lines by which a frame must be longer than its exposure.
  uint32_t earliestLine = 0;    ///< Where the exposure starts in a frame that was stretched for it.
  uint32_t maxVmax = 0xFFFFFF;  ///< What the frame-length register holds.
};

/// Puts `lines` of exposure at the end of a frame of `vmax` lines, which is stretched when they do not fit.
constexpr Shutter PlaceShutter(uint32_t lines, uint32_t vmax, const ShutterRule& rule) {
  const uint64_t needed = uint64_t{lines} + rule.margin;
  if (needed < vmax) return {vmax, vmax - lines};
  return {static_cast<uint32_t>(std::min<uint64_t>(needed, rule.maxVmax)), rule.earliestLine};
}

/// When a strobe that is to lead the exposure by `lead` microseconds fires, in FPGA ticks from the start of a
/// free-running frame.
constexpr uint64_t StrobeLeadTicks(uint32_t lead, Shutter shutter, uint32_t lineLength, double clock,
                                   double ticksPerUs) {
  constexpr double kShutterLatencyLines = 4;
  const auto start = static_cast<uint32_t>((shutter.startLine + kShutterLatencyLines) * lineLength / clock);
  return lead < start ? static_cast<uint64_t>((start - lead) * ticksPerUs) : 1;
}

/// A strobe delay of `lag` microseconds in FPGA ticks, kept inside a free-running frame.
constexpr uint64_t StrobeLagTicks(uint32_t lag, Shutter shutter, uint32_t lineLength, double clock, double ticksPerUs) {
  const auto period = static_cast<uint32_t>((shutter.vmax * lineLength) / clock);
  return static_cast<uint64_t>(std::min(lag, period - 1) * ticksPerUs);
}

/// The fastest rate of a continuous trigger: a readout of `lines`, and a microsecond.
constexpr uint32_t MaxLoopRate(uint32_t lines, uint32_t lineLength, double clock) {
  return static_cast<uint32_t>(kRateTimesPeriod / ((lines * lineLength) / clock + 1));
}

/// A gain in percent as tenths of a decibel above unity.
inline uint32_t DecibelTenths(uint16_t gain) {
  return gain <= 100 ? 0 : static_cast<uint32_t>(std::log10(gain * 0.01) * 200);
}

}  // namespace orvex
