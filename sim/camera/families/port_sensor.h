#pragma once

#include <algorithm>
#include <array>

#include "sim/camera/rules.h"

// What the global-shutter cameras from Mdl25 to Mdl44 and the short-wave infrared cameras share: a sensor behind the
// ports, and one of two boards.

namespace orvex::sim {

struct PortBoard {
  uint16_t chipId;
  uint16_t fpgaVersion;
  uint16_t mode;
  std::array<uint16_t, 4> crop;  ///< Width and x in fours: width, height, x, y.
  std::array<uint16_t, 2> stepExposure;
  uint16_t stepGain;

  Window Crop(const Registers& registers) const {
    return {.x = registers[crop[2]] * 4,
            .y = registers[crop[3]],
            .width = registers[crop[0]] * 4,
            .height = registers[crop[1]]};
  }
};

inline constexpr PortBoard kFirstPortBoard{0xFFFF,           0xFEFF, 0x2000, {0xA200, 0xA400, 0xA600, 0xA800},
                                           {0xEC41, 0xEC42}, 0xEC40};
inline constexpr PortBoard kSecondPortBoard{0xFF00,           0xFE00, 0x0400, {0x0800, 0x0900, 0x0A00, 0x0B00},
                                            {0xEC44, 0xEC46}, 0xEC43};

/// Where a sensor keeps its gain and its window.
struct PortSensor {
  uint16_t gainPort;
  uint8_t gainOffset;
  uint16_t windowPort;
  uint8_t windowEnableOffset;
  uint8_t windowOffset;

  bool Crops(const Registers& registers) const { return registers.Port(windowPort, windowEnableOffset) != 0; }
  int X(const Registers& registers) const { return static_cast<int>(registers.Port(windowPort, windowOffset, 2)); }
  int Y(const Registers& registers) const { return static_cast<int>(registers.Port(windowPort, windowOffset + 2, 2)); }
};

inline constexpr PortSensor kMdl25Sensor{0x1007, 0x14, 0x1003, 0x04, 0x20};
inline constexpr PortSensor kMdl35Sensor{0x1004, 0x04, 0x1005, 0x00, 0x10};

/// All of a readout but its mode and window. `ticks` is the exposure that the board times when no sequence runs.
inline Readout TimedByBoard(const Registers& registers, uint32_t frame, const PortBoard& board,
                            const PortSensor& sensor, uint64_t ticks) {
  constexpr double kTicksPerUs = 50;
  constexpr uint32_t kGainMask = 0x1FF;
  uint32_t tenthsDb = registers.Port(sensor.gainPort, sensor.gainOffset, 2);
  if (const auto step = StepIndexOf(registers, frame)) {
    ticks = registers.JoinStep(*step, {board.stepExposure[0], board.stepExposure[1]});
    tenthsDb = std::max(registers.Step(*step, board.stepGain) - 1, 0);
  }
  return {.awake = IsOutOfStandby(registers),
          .window = {},
          .encoding = ByteOrWord(registers),
          .exposureUs = TicksToUs(ticks + registers[kRegExposureOffset], kTicksPerUs),
          .gain = GainOfTenthsDb(tenthsDb & kGainMask),
          .periodUs = LoopPeriodUs(registers, kTicksPerUs)};
}

/// Where a short-wave infrared board's crop starts on the sensor. The full readout takes its first row from the
/// sensor's window, and the binned readout from the board's crop.
struct SwirWindow {
  uint16_t binned;            ///< The register that selects the binned readout.
  int firstColumn = 0;        ///< In fours, on the board.
  int binnedFirstColumn = 0;  ///< Likewise.
  int binnedFirstRow;
};

/// A short-wave infrared readout through `board`: its exposure, as the board times it, and the window it reads.
inline Readout SwirReadout(const Registers& registers, uint32_t frame, const PortBoard& board, const SwirWindow& at) {
  Readout readout =
      TimedByBoard(registers, frame, board, kMdl25Sensor, registers.Join({kRegExposureHigh, kRegExposureMiddle}));
  readout.mode = std::min<size_t>(registers[at.binned], 1);
  Window window = board.Crop(registers);
  if (readout.mode == 0) {
    window.x -= 4 * at.firstColumn;
    window.y = kMdl25Sensor.Y(registers);
  } else {
    window.x -= 4 * at.binnedFirstColumn;
    window.y -= at.binnedFirstRow;
  }
  readout.window = window;
  return readout;
}

/// For a board without a frame timer: the frame length times the line length, at 74.25 clocks a microsecond.
inline double SensorPeriodUs(const Registers& registers, uint8_t vmaxOffset) {
  return registers.Port(0x1002, vmaxOffset, 3) / 74.25 * registers.Port(0x1002, vmaxOffset + 4, 2);
}

inline constexpr TrailerLayout kEarlyTrailer{.clockPerUs = 103.846};

}  // namespace orvex::sim
