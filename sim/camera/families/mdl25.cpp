// Mdl25 to Mdl30: a sensor of 1600 x 1100 pixels that cuts its own window, counting columns from the right.

#include "sim/camera/families.h"
#include "sim/camera/families/port_sensor.h"

namespace orvex::sim {
namespace {

constexpr std::array kModes{SensorMode{1600, 1100, 1}};

// The thermometer's low and high byte on either board: 32 degrees Celsius.
constexpr std::array kPowerOn{RegisterWrite{0x3E8A, 0xC1}, RegisterWrite{0x3E8B, 0x02}, RegisterWrite{0x128A, 0xC1},
                              RegisterWrite{0x128B, 0x02}};

/// Some boards count the crop's width from the first column that they skip.
template <const PortBoard& Board, int SkippedColumns>
Readout Decode(const Registers& registers, uint32_t frame) {
  Readout readout =
      TimedByBoard(registers, frame, Board, kMdl25Sensor, registers.Join({kRegExposureHigh, kRegExposureMiddle}));
  const Window crop = Board.Crop(registers);
  const int width = crop.width - SkippedColumns;
  readout.window = {kModes[0].width - kMdl25Sensor.X(registers) - width, kMdl25Sensor.Y(registers), width, crop.height};
  return readout;
}

template <const PortBoard& Board, int SkippedColumns>
constexpr Family FamilyOn(uint16_t fpgaVersion, TrailerLayout trailer = {}) {
  return {.chipId = {Board.chipId, 0x432A},
          .fpgaVersion = {Board.fpgaVersion, fpgaVersion},
          .powerOn = kPowerOn,
          .modes = kModes,
          .trailer = trailer,
          .decode = Decode<Board, SkippedColumns>};
}

}  // namespace

constinit const Family kMdl25Family = FamilyOn<kFirstPortBoard, 4>(0x0400, kEarlyTrailer);
constinit const Family kMdl26Family = FamilyOn<kSecondPortBoard, 4>(0x0300);
constinit const Family kMdl27Family = FamilyOn<kSecondPortBoard, 0>(0x0802);
constinit const Family kMdl28Family = FamilyOn<kFirstPortBoard, 4>(0x0705);

}  // namespace orvex::sim
