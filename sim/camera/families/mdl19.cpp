// Mdl19, Mdl20 and Mdl21: a cooled sensor of 26 megapixels. It crops the rows and, unless it bins, the columns.

#include <array>

#include "sim/camera/families.h"
#include "sim/camera/rules.h"

namespace orvex::sim {
namespace {

constexpr uint16_t kPort = kRegSensorPageZero;
constexpr SensorMode kWhole{6224, 4168, 1};
constexpr SensorMode kHalf{3104, 2084, 2};
constexpr SensorMode kThird{2064, 1386, 3};
constexpr std::array kModes{kWhole, kHalf, kThird};
constexpr std::array kMdl21Modes{kWhole, kHalf, kHalf, kThird};

template <const auto& Modes>
Readout Decode(const Registers& registers, uint32_t /*frame*/) {
  const size_t mode = registers[kRegMode];
  if (mode >= Modes.size()) return {};
  const int binning = Modes[mode].binning;
  const bool sensorCropsColumns = registers.Port(kPort, 0xA7) != 0;
  const int x = sensorCropsColumns ? static_cast<int>(registers.Port(kPort, 0xA8, 2)) * 16 / binning
                                   : registers[kRegCropX] * 4 - 48 / binning;
  const int y = (static_cast<int>(registers.Port(kPort, 0x08, 2)) - (binning == 3 ? 27 : 25)) / binning;
  const bool flows = registers[kRegTriggerMode] != 0 || registers[0x0100] != 0;
  const int digitalGain = 1 << (registers.Port(kPort, 0x40) >> 4);
  return {.awake = flows && (registers.Port(kPort, 0) & 1) == 0,
          .mode = mode,
          .window = {x, y, registers[kRegCropWidth] * 4, registers[kRegCropHeight]},
          .encoding = ByteOrWord(registers),
          .exposureUs = TicksToUs(registers.Join({kRegExposureHigh, kRegExposureMiddle, kRegExposureLow}), 50),
          .gain = digitalGain * 4095.0 / std::max(4095.0 - registers.Port(kPort, 0x30, 2), 1.0),
          .periodUs = TicksToUs(registers.Join({0x0500, 0x0600}) * registers[0x0700], 72)};
}

/// In long-exposure mode every second frame of a burst only clears the sensor.
void CountDeliveredFrames(Registers& registers, uint16_t address) {
  constexpr uint16_t kLongExposure = 0x1F03;
  if (address != kRegBurstCount || registers[kLongExposure] == 0) return;
  registers.Write(kRegBurstCount, static_cast<uint16_t>((registers.Join({0xEC0E, kRegBurstCount}) + 1) / 2));
}

template <const auto& Modes>
constexpr Family kFamily{
    .chipId = {0xFF00, 0x1291},
    .fpgaVersion = {0xFE00, 0x0406},
    .modes = Modes,
    .bits = 16,
    .cooler = kUsualCooler,
    .trailer = {.clockPerUs = 180},
    .decode = Decode<Modes>,
    .onWrite = CountDeliveredFrames,
};

}  // namespace

constinit const Family kMdl19Family = kFamily<kModes>;
constinit const Family kMdl21Family = kFamily<kMdl21Modes>;

}  // namespace orvex::sim
