// Mdl52 to Mdl55: cooled short-wave infrared sensors that bin by two, behind a board that takes lists of pairs. The
// board cuts columns, and the sensor cuts rows unless it bins.

#include "sim/camera/families.h"
#include "sim/camera/families/port_sensor.h"

namespace orvex::sim {
namespace {

constexpr uint16_t kChipId = 0x990A;
constexpr uint16_t kBinned = 0x8000;
constexpr int kFirstColumn = 24;  ///< In fours, on the board.
constexpr int kBinnedFirstRow = 18;

constexpr CoolerRegisters kCooler{.gate = 0x4000, .target = 0x4600, .voltage = 0x8200};

constexpr std::array kLargeModes{SensorMode{1280, 1024, 1}, SensorMode{640, 512, 2}};
constexpr std::array kSmallModes{SensorMode{640, 512, 1}, SensorMode{320, 256, 2}};

// The sensor's identification, and its thermometer at 20 degrees Celsius in eighths.
constexpr std::array kLargePowerOn{RegisterWrite{0x1816, 0xC0}, RegisterWrite{0x1817, 0x7B},
                                   RegisterWrite{0x1A90, 0xA0}, RegisterWrite{0x1A91, 0x00}};
constexpr std::array kSmallPowerOn{RegisterWrite{0x1816, 0xE0}, RegisterWrite{0x1817, 0x7B},
                                   RegisterWrite{0x1A90, 0xA0}, RegisterWrite{0x1A91, 0x00}};

template <int BinnedFirstColumn>
Readout Decode(const Registers& registers, uint32_t frame) {
  return SwirReadout(registers, frame, kFirstPortBoard,
                     {.binned = kBinned,
                      .firstColumn = kFirstColumn,
                      .binnedFirstColumn = BinnedFirstColumn,
                      .binnedFirstRow = kBinnedFirstRow});
}

template <int BinnedFirstColumn>
constexpr Family FamilyOf(std::span<const RegisterWrite> powerOn, std::span<const SensorMode> modes,
                          uint16_t fpgaVersion, double ticksPerUs) {
  return {.chipId = {kFirstPortBoard.chipId, kChipId},
          .fpgaVersion = {kFirstPortBoard.fpgaVersion, fpgaVersion},
          .powerOn = powerOn,
          .modes = modes,
          .cooler = kCooler,
          .trailer = {.clockPerUs = ticksPerUs},
          .decode = Decode<BinnedFirstColumn>};
}

}  // namespace

constinit const Family kMdl52Family = FamilyOf<14>(kLargePowerOn, kLargeModes, 0x0300, 74.25);
constinit const Family kMdl53Family = FamilyOf<14>(kLargePowerOn, kLargeModes, 0x0500, 74.25);
constinit const Family kMdl54Family = FamilyOf<12>(kLargePowerOn, kLargeModes, 0x0500, 74.25);
constinit const Family kMdl55Family = FamilyOf<14>(kSmallPowerOn, kSmallModes, 0x0310, 100);

}  // namespace orvex::sim
