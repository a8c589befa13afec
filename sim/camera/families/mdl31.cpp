// Mdl31 to Mdl34: a seven-megapixel sensor that cuts its own window unless it bins.

#include "sim/camera/families.h"
#include "sim/camera/families/port_sensor.h"

namespace orvex::sim {
namespace {

constexpr std::array kModes{SensorMode{3200, 2200, 1}, SensorMode{1584, 1100, 2}};
constexpr int kMarginColumns = 8;
constexpr std::array kMarginRows{20, 16};

// The thermometer's low and high byte on either board: 32 degrees Celsius.
constexpr std::array kPowerOn{RegisterWrite{0x3E8A, 0xC1}, RegisterWrite{0x3E8B, 0x02}, RegisterWrite{0x128A, 0xC1},
                              RegisterWrite{0x128B, 0x02}};

template <const PortBoard& Board>
Readout Decode(const Registers& registers, uint32_t frame) {
  Readout readout =
      TimedByBoard(registers, frame, Board, kMdl25Sensor, registers.Join({kRegExposureHigh, kRegExposureMiddle}));
  if (readout.periodUs == 0) readout.periodUs = SensorPeriodUs(registers, 0xD4);
  readout.mode = registers[Board.mode] != 0;
  Window& window = readout.window = Board.Crop(registers);
  window.x -= kMarginColumns;
  window.y -= kMarginRows[readout.mode];
  if (kMdl25Sensor.Crops(registers)) {
    window.x += kMdl25Sensor.X(registers);
    window.y += kModes[0].height - kMdl25Sensor.Y(registers) - window.height;
  }
  return readout;
}

/// With a third depth, the code for deep samples means ten bits.
Readout DecodeWithTenBits(const Registers& registers, uint32_t frame) {
  Readout readout = Decode<kSecondPortBoard>(registers, frame);
  if (registers[kRegDeepSamples] == 1) readout.bits = 10;
  return readout;
}

constexpr Family FamilyOn(const PortBoard& board, uint16_t fpgaVersion, decltype(Family::decode) decode) {
  return {.chipId = {board.chipId, 0x428A},
          .fpgaVersion = {board.fpgaVersion, fpgaVersion},
          .powerOn = kPowerOn,
          .modes = kModes,
          .decode = decode};
}

}  // namespace

constinit const Family kMdl31Family = FamilyOn(kFirstPortBoard, 0x0700, Decode<kFirstPortBoard>);
constinit const Family kMdl32Family = FamilyOn(kSecondPortBoard, 0x0A00, Decode<kSecondPortBoard>);
constinit const Family kMdl34TenBitFamily = FamilyOn(kSecondPortBoard, 0x0A00, DecodeWithTenBits);

}  // namespace orvex::sim
