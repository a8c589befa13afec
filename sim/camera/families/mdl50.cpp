// Mdl50 and Mdl51: cooled short-wave infrared sensors that bin by two, behind a board that takes lists of pairs. The
// board cuts columns, and the sensor cuts rows unless it bins.

#include "sim/camera/families.h"
#include "sim/camera/families/port_sensor.h"

namespace orvex::sim {
namespace {

constexpr uint16_t kChipId = 0x992A;
constexpr uint16_t kBinned = 0x8000;
constexpr int kBinnedFirstRow = 24;

constexpr CoolerRegisters kCooler{.gate = 0x4000, .target = 0x4600, .voltage = 0x8200};

constexpr std::array kMdl50Modes{SensorMode{2560, 2048, 1}, SensorMode{1280, 1024, 2}};
constexpr std::array kMdl51Modes{SensorMode{2048, 1536, 1}, SensorMode{1024, 768, 2}};

// The sensor's identification, and its thermometer at 20 degrees Celsius in eighths.
constexpr std::array kMdl50PowerOn{RegisterWrite{0x1815, 0xE0}, RegisterWrite{0x1816, 0x07},
                                   RegisterWrite{0x1A90, 0xA0}, RegisterWrite{0x1A91, 0x00}};
constexpr std::array kMdl51PowerOn{RegisterWrite{0x1815, 0xE1}, RegisterWrite{0x1816, 0x03},
                                   RegisterWrite{0x1A90, 0xA0}, RegisterWrite{0x1A91, 0x00}};

Readout Decode(const Registers& registers, uint32_t frame) {
  return SwirReadout(registers, frame, kFirstPortBoard, {.binned = kBinned, .binnedFirstRow = kBinnedFirstRow});
}

constexpr Family FamilyOf(std::span<const RegisterWrite> powerOn, std::span<const SensorMode> modes,
                          double ticksPerUs) {
  return {.chipId = {kFirstPortBoard.chipId, kChipId},
          .fpgaVersion = {kFirstPortBoard.fpgaVersion, 0x0200},
          .powerOn = powerOn,
          .modes = modes,
          .cooler = kCooler,
          .trailer = {.clockPerUs = ticksPerUs},
          .decode = Decode};
}

}  // namespace

constinit const Family kMdl50Family = FamilyOf(kMdl50PowerOn, kMdl50Modes, 74.25);
constinit const Family kMdl51Family = FamilyOf(kMdl51PowerOn, kMdl51Modes, 100);

}  // namespace orvex::sim
