#pragma once

#include <array>
#include <optional>
#include <span>

#include "sdk/models/common/denoise.h"
#include "sdk/models/common/triggered_driver.h"

// The descriptor of a camera that `GlobalShutterDriver` serves, and the parts that several families build it from.

namespace orvex {

/// Where a sensor behind the FPGA's ports keeps what is computed for it.
struct SensorMap {
  PortReg hold;        ///< Makes the writes between 1 and 0 take effect in the same frame.
  PortReg masterStop;  ///< 1 while the trigger mode changes.
  PortReg vmax;
  PortReg lineLength;
  PortReg startLine;
  PortReg gain;
  PortReg windowEnable;
  PortReg window;  ///< The first of x, y, width and height, of two bytes each.
  RegPair temperatureLatch;
  RegPair temperatureRelease;
};

inline constexpr PortReg kSensorStandby{0x1002, 0x00};
inline constexpr uint8_t kWindowInBothAxes = 0x03;  ///< For `SensorMap::windowEnable`.

inline constexpr SensorMap kMdl25SensorMap{
    .hold = {0x1002, 0x34},
    .masterStop = {0x1002, 0x0C},
    .vmax = {0x1002, 0xD4},
    .lineLength = {0x1002, 0xD8},
    .startLine = {0x1004, 0x40},
    .gain = {0x1007, 0x14},
    .windowEnable = {0x1003, 0x04},
    .window = {0x1003, 0x20},
    .temperatureLatch = {0x1007, 0x8831},
    .temperatureRelease = {0x1007, 0x8830},
};

inline constexpr SensorMap kMdl35SensorMap{
    .hold = {0x1002, 0x08},
    .masterStop = {0x1002, 0x0A},
    .vmax = {0x1002, 0x10},
    .lineLength = {0x1002, 0x14},
    .startLine = {0x1002, 0x8D},
    .gain = {0x1004, 0x04},
    .windowEnable = {0x1005, 0x00},
    .window = {0x1005, 0x10},
    .temperatureLatch = {0x1002, 0x1D01},
    .temperatureRelease = {0x1002, 0x1D00},
};

/// The registers that moved between the two generations of the FPGA design.
struct BoardMap {
  uint16_t chipId;
  uint16_t version;
  uint16_t mode;  ///< Tells the FPGA the sensor's readout mode.
  CropRegisters crop;
  uint16_t packedLine;
  uint16_t packedFrame;
  Reg32 stepExposure;
  uint16_t stepGain;
};

inline constexpr BoardMap kFirstBoard{0xFFFF, 0xFEFF, 0x2000, kFirstCrop, 0x5C00, 0x5E00, {0xEC41, 0xEC42}, 0xEC40};
inline constexpr BoardMap kSecondBoard{0xFF00, 0xFE00, 0x0400, kSecondCrop, 0x5A00, 0x5C00, {0xEC44, 0xEC46}, 0xEC43};

/// The sharpening and denoising of an FPGA.
struct Filters {
  std::array<uint16_t, 2> sharpen{0x2A00, 0x2B00};
  Send sendSharpen = Send::Singles;
  int sharpenDivisor = 1;
  DenoiseMap denoise = DenoiseMap::Consecutive(0x8100, 0x100, 0x9F00, DenoiseMap::Last::Level);
};

inline constexpr auto kDenoiseWithControl = DenoiseMap::Consecutive(0x8100, 0x100, 0x8000, DenoiseMap::Last::Control);

/// What an FPGA can do from some version on.
struct LaterCaps {
  uint16_t firstVersion;
  Capabilities caps;
};

/// As the first FPGA version with a feature: none has it.
inline constexpr uint32_t kNoVersion = 0x10000;

/// Sensor clocks in a microsecond.
inline constexpr double kNominalSensorClock = 74.25;
inline constexpr double kDerivedSensorClock = 74.0371;

struct GlobalShutterModel {
  uint16_t chipId;
  const SensorMap& sensor;
  const BoardMap& board;
  /// How the board takes most lists. One that takes triples is paused, and not stopped, for a change of trigger.
  Send send;
  Send sendPulse = send;
  /// None where a strobe delay is a plain number of ticks even in video.
  std::optional<Send> sendStrobe = Send::Singles;
  double clock = kNominalSensorClock;
  bool hasFwLevel = true;
  bool clearsStepGainHigh = false;
  RoiRule roi{};
  CancelSteps cancel{};
  uint16_t temperature;  ///< The low byte; the high byte follows.
  std::optional<Filters> filters = std::nullopt;
  Capabilities caps = kTriggerBoardCaps;
  std::span<const LaterCaps> laterCaps{};

  // The first FPGA versions that have a frame memory, that pack a frame as a whole, and whose time stamps count at
  // 100 MHz.
  uint32_t frameMemoryFrom = 0;
  uint32_t framePackingFrom = kNoVersion;
  uint32_t roundClockFrom = 0;
};

}  // namespace orvex
