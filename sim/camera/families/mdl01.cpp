// Mdl01 and Mdl57: short-wave infrared sensors that bin by two, behind a board that takes lists of triples. The board
// cuts columns, and the sensor cuts rows unless it bins.

#include "sim/camera/families.h"
#include "sim/camera/families/port_sensor.h"

namespace orvex::sim {
namespace {

constexpr uint16_t kChipId = 0x990B;
constexpr int kFirstColumn = 26;  ///< In fours, on the board.
constexpr int kBinnedFirstRow = 18;

constexpr std::array kMdl01Modes{SensorMode{1280, 1024, 1}, SensorMode{640, 512, 2}};
constexpr std::array kMdl57Modes{SensorMode{640, 512, 1}, SensorMode{320, 256, 2}};

// The sensor's identification, and its thermometer at 25 degrees Celsius in eighths.
constexpr std::array kMdl01PowerOn{RegisterWrite{0x1316, 0xC0}, RegisterWrite{0x1317, 0x7B},
                                   RegisterWrite{0x1490, 0xC8}, RegisterWrite{0x1491, 0x00}};
constexpr std::array kMdl57PowerOn{RegisterWrite{0x1316, 0xE0}, RegisterWrite{0x1317, 0x7B},
                                   RegisterWrite{0x1490, 0xC8}, RegisterWrite{0x1491, 0x00}};

template <int BinnedFirstColumn>
Readout Decode(const Registers& registers, uint32_t frame) {
  return SwirReadout(registers, frame, kSecondPortBoard,
                     {.binned = kSecondPortBoard.mode,
                      .firstColumn = kFirstColumn,
                      .binnedFirstColumn = BinnedFirstColumn,
                      .binnedFirstRow = kBinnedFirstRow});
}

}  // namespace

constinit const Family kMdl01Family{
    .chipId = {kSecondPortBoard.chipId, kChipId},
    .fpgaVersion = {kSecondPortBoard.fpgaVersion, 0x0A00},
    .powerOn = kMdl01PowerOn,
    .modes = kMdl01Modes,
    .decode = Decode<14>,
};

constinit const Family kMdl57Family{
    .chipId = {kSecondPortBoard.chipId, kChipId},
    .fpgaVersion = {kSecondPortBoard.fpgaVersion, 0x0300},
    .powerOn = kMdl57PowerOn,
    .modes = kMdl57Modes,
    .trailer = {.clockPerUs = 74.25},
    .decode = Decode<13>,
};

}  // namespace orvex::sim
