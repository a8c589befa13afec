// Mdl41 to Mdl44: a twenty-megapixel sensor that halves its picture, and a board that halves it again.

#include "sim/camera/families.h"
#include "sim/camera/families/port_sensor.h"

namespace orvex::sim {
namespace {

enum Mode { kFull, kHalf, kQuarter };
constexpr std::array kModes{SensorMode{4496, 4496, 1}, SensorMode{2240, 2240, 2}, SensorMode{1120, 1120, 4}};
constexpr uint8_t kBinningReadout = 0x11;

// The thermometer on either board: 21.4 degrees Celsius.
constexpr std::array kPowerOn{RegisterWrite{0x3E94, 80}, RegisterWrite{0x1294, 80}};

// The board crops a colour picture before it halves it, and the sensor cuts only rows.
Window ColourWindow(const Registers& registers, size_t mode, Window crop) {
  crop.x -= 8;
  crop.y += mode == kFull ? kMdl25Sensor.Y(registers) - 75 : -46;
  return mode == kQuarter ? Window{crop.x / 2, crop.y / 2, crop.width / 2, crop.height / 2} : crop;
}

// A monochrome picture is halved first. The sensor counts columns from the right.
Window MonoWindow(const Registers& registers, size_t mode, Window crop) {
  constexpr std::array kMarginRows{76, 46, 20};
  const int halving = mode == kQuarter ? 2 : 1;
  crop.x -= mode == kQuarter ? 0 : 8;
  crop.y -= kMarginRows[mode];
  if (kMdl25Sensor.Crops(registers)) {
    crop.x += kModes[mode].width - kMdl25Sensor.X(registers) / halving - crop.width;
    crop.y += kMdl25Sensor.Y(registers) / halving;
  }
  return crop;
}

template <const PortBoard& Board, bool Colour>
Readout Decode(const Registers& registers, uint32_t frame) {
  Readout readout =
      TimedByBoard(registers, frame, Board, kMdl25Sensor, registers.Join({kRegExposureHigh, kRegExposureMiddle}));
  readout.mode = std::min<size_t>(registers[Board.mode], kQuarter);
  readout.window = (Colour ? ColourWindow : MonoWindow)(registers, readout.mode, Board.Crop(registers));
  // Binning adds up the light that skipping throws away.
  const int binning = kModes[readout.mode].binning;
  if (registers.Port(0x1002, 0x3C) == kBinningReadout) readout.gain *= binning * binning;
  return readout;
}

template <const PortBoard& Board, bool Colour>
constexpr Family kFamilyOn{.chipId = {Board.chipId, 0x541A},
                           .fpgaVersion = {Board.fpgaVersion, 0x0100},
                           .powerOn = kPowerOn,
                           .modes = kModes,
                           .decode = Decode<Board, Colour>};

}  // namespace

constinit const Family kMdl41Family = kFamilyOn<kFirstPortBoard, false>;
constinit const Family kMdl42Family = kFamilyOn<kSecondPortBoard, false>;
constinit const Family kMdl43Family = kFamilyOn<kFirstPortBoard, true>;
constinit const Family kMdl44Family = kFamilyOn<kSecondPortBoard, true>;

}  // namespace orvex::sim
