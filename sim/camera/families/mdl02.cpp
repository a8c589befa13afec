// Mdl02 and Mdl56: short-wave infrared sensors that bin by two, behind a board that takes lists of triples. The board
// cuts columns, and the sensor cuts rows unless it bins. Mdl02's board can pack two samples into three bytes.

#include "sim/camera/families.h"
#include "sim/camera/families/port_sensor.h"

namespace orvex::sim {
namespace {

constexpr uint16_t kChipId = 0x992B;
constexpr uint16_t kPacking = 0xEF00;
constexpr uint16_t kPacked = 1;
constexpr int kFirstColumn = 4;  ///< In fours, on the board.
constexpr int kBinnedFirstColumn = 1;
constexpr int kBinnedFirstRow = 24;

constexpr std::array kMdl02Modes{SensorMode{2048, 1536, 1}, SensorMode{1024, 768, 2}};
constexpr std::array kMdl56Modes{SensorMode{2560, 2048, 1}, SensorMode{1280, 1024, 2}};

// The sensor's identification, and its thermometer at 20 degrees Celsius in eighths.
constexpr std::array kMdl02PowerOn{RegisterWrite{0x1315, 0xE1}, RegisterWrite{0x1316, 0x03},
                                   RegisterWrite{0x1490, 0xA0}, RegisterWrite{0x1491, 0x00}};
constexpr std::array kMdl56PowerOn{RegisterWrite{0x1315, 0xE0}, RegisterWrite{0x1316, 0x03},
                                   RegisterWrite{0x1490, 0xA0}, RegisterWrite{0x1491, 0x00}};

Readout Decode(const Registers& registers, uint32_t frame) {
  Readout readout = SwirReadout(registers, frame, kSecondPortBoard,
                                {.binned = kSecondPortBoard.mode,
                                 .firstColumn = kFirstColumn,
                                 .binnedFirstColumn = kBinnedFirstColumn,
                                 .binnedFirstRow = kBinnedFirstRow});
  if (registers[kRegDeepSamples] != 0 && registers[kPacking] == kPacked) {
    readout.encoding = Encoding::Packed12;
    readout.bits = 12;
  }
  return readout;
}

constexpr Family FamilyOf(std::span<const RegisterWrite> powerOn, std::span<const SensorMode> modes) {
  return {.chipId = {kSecondPortBoard.chipId, kChipId},
          .fpgaVersion = {kSecondPortBoard.fpgaVersion, 0x0200},
          .powerOn = powerOn,
          .modes = modes,
          .trailer = {.clockPerUs = 110},
          .decode = Decode};
}

}  // namespace

constinit const Family kMdl02Family = FamilyOf(kMdl02PowerOn, kMdl02Modes);
constinit const Family kMdl56Family = FamilyOf(kMdl56PowerOn, kMdl56Modes);

}  // namespace orvex::sim
