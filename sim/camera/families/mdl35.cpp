// Mdl35 and Mdl36: a twelve-megapixel sensor, and a board that can halve its binned picture or interleave two frames.

#include "sim/camera/families.h"
#include "sim/camera/families/port_sensor.h"

namespace orvex::sim {
namespace {

// In the order of the board's mode word.
enum Mode { kFull, kHalf, kDouble, kQuarter };
constexpr std::array kModes{SensorMode{4096, 3000, 1}, SensorMode{2048, 1500, 2}, SensorMode{4096, 6000, 1, 0.5F},
                            SensorMode{1024, 750, 4}};
constexpr int kMarginRows = 11;

// The thermometer's low and high byte: 32 degrees Celsius.
constexpr std::array kPowerOn{RegisterWrite{0x111E, 0xC1}, RegisterWrite{0x111F, 0x02}};

Readout Decode(const Registers& registers, uint32_t frame) {
  Readout readout = TimedByBoard(registers, frame, kSecondPortBoard, kMdl35Sensor,
                                 registers.Join({kRegExposureMiddle, kRegExposureLow}));
  readout.mode = registers[kRegMode];
  readout.periodUs = SensorPeriodUs(registers, 0x10);

  Window& window = readout.window = kSecondPortBoard.Crop(registers);
  window.y -= kMarginRows;
  if (kMdl35Sensor.Crops(registers)) {
    window.x += kMdl35Sensor.X(registers) - 8;
    window.y += kMdl35Sensor.Y(registers);
  } else {
    window.x -= 4;
  }
  if (readout.mode == kQuarter) window = {window.x / 2, window.y / 2, window.width / 2, window.height / 2};
  if (readout.mode == kDouble) {
    window = {window.x, window.y * 2, window.width, window.height * 2};
    readout.periodUs *= 2;
  }
  // Sensor and board must agree on whether frames come in pairs.
  if ((registers.Port(0x1002, 0x21) != 0) != (readout.mode == kDouble)) readout.awake = false;
  return readout;
}

}  // namespace

constinit const Family kMdl35Family{
    .chipId = {0xFF00, 0x304B},
    .fpgaVersion = {0xFE00, 0x1000},
    .powerOn = kPowerOn,
    .modes = kModes,
    .decode = Decode,
};

}  // namespace orvex::sim
