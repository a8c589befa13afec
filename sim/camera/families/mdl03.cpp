// Mdl03: a sensor of 1280 x 1024 pixels whose registers lie among the board's.

#include <array>

#include "sim/camera/families.h"
#include "sim/camera/rules.h"

namespace orvex::sim {
namespace {

constexpr double kTicksPerUs = 50;
constexpr uint16_t kFreeRun = 0x0100;
constexpr uint16_t kFirstRow = 0x1016;
constexpr uint16_t kCoarseGain = 0x111F;
constexpr uint16_t kFineGain = 0x1120;
constexpr int kMarginRows = 18;

constexpr std::array kModes{SensorMode{1280, 1024, 1}, SensorMode{640, 512, 2}};

// The thermometer's low and high byte: 34.2 degrees Celsius.
constexpr std::array kPowerOn{RegisterWrite{0x1388, 0xE8}, RegisterWrite{0x1389, 0x03}};

Readout Decode(const Registers& registers, uint32_t frame) {
  uint64_t ticks = registers.Join({kRegExposureHigh, kRegExposureMiddle, kRegExposureLow});
  int coarse = registers[kCoarseGain];
  int fine = registers[kFineGain];
  if (const auto step = StepOf(registers, frame)) {
    ticks = step->exposureTicks;
    coarse = step->gainWord & 0xFF;
    fine = step->gainWord >> 8;
  }

  constexpr int kLargestFine = 15;
  const int binning = registers[kRegMode] == 0 ? 1 : 2;
  return {.awake = registers[kFreeRun] != 0 || registers[kRegTriggerMode] != 0,
          .mode = registers[kRegMode],
          .window = {.x = registers[kRegCropX] * 4 - 16 / binning,
                     .y = (registers[kFirstRow] - kMarginRows) / binning,
                     .width = registers[kRegCropWidth] * 4,
                     .height = registers[kRegCropHeight]},
          .encoding = ByteOrWord(registers),
          .exposureUs = TicksToUs(ticks, kTicksPerUs),
          .gain = 0.5 + (fine < kLargestFine ? fine : coarse) / 4.0,
          .periodUs = TicksToUs(registers.Join({0x0500, 0x0600}) * registers[0x0700], kTicksPerUs)};
}

}  // namespace

constinit const Family kMdl03Family{
    .chipId = {0xFF00, 0x9701},
    .fpgaVersion = {0xFE00, 0x0100},
    .powerOn = kPowerOn,
    .modes = kModes,
    .bits = 16,
    .decode = Decode,
};

}  // namespace orvex::sim
