// Mdl37 to Mdl40: a five-megapixel sensor behind a board that times the exposure.

#include "sim/camera/families.h"
#include "sim/camera/families/port_sensor.h"

namespace orvex::sim {
namespace {

constexpr std::array kModes{SensorMode{2448, 2048, 1}, SensorMode{1216, 1018, 2}};

// The thermometer's low and high byte on either board: 32 degrees Celsius.
constexpr std::array kPowerOn{RegisterWrite{0x111E, 0xC1}, RegisterWrite{0x111F, 0x02}, RegisterWrite{0x301E, 0xC1},
                              RegisterWrite{0x301F, 0x02}};

/// The sensor delivers a margin that the board crops away.
template <const PortBoard& Board, int MarginColumns, int MarginRows, uint16_t TicksHigh, uint16_t TicksLow>
Readout Decode(const Registers& registers, uint32_t frame) {
  Readout readout = TimedByBoard(registers, frame, Board, kMdl35Sensor, registers.Join({TicksHigh, TicksLow}));
  readout.mode = registers[Board.mode];
  Window& window = readout.window = Board.Crop(registers);
  window.x -= MarginColumns;
  window.y -= MarginRows;
  // Only unbinned does the sensor cut a window of its own, whose rows count against the order of readout.
  if (readout.mode == 0) {
    window.x += kMdl35Sensor.X(registers);
    window.y += kModes[0].height - kMdl35Sensor.Y(registers) - window.height;
  }
  return readout;
}

}  // namespace

constinit const Family kMdl37Family{
    .chipId = {0xFF00, 0x264A},
    .fpgaVersion = {0xFE00, 0x04FF},
    .powerOn = kPowerOn,
    .modes = kModes,
    .decode = Decode<kSecondPortBoard, 4, 10, kRegExposureMiddle, kRegExposureLow>,
};

constinit const Family kMdl38Family{
    .chipId = {0xFFFF, 0x264A},
    .fpgaVersion = {0xFEFF, 0x0300},
    .powerOn = kPowerOn,
    .modes = kModes,
    .trailer = kEarlyTrailer,
    .decode = Decode<kFirstPortBoard, 0, 6, kRegExposureHigh, kRegExposureMiddle>,
};

}  // namespace orvex::sim
