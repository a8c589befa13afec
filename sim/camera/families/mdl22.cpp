// The colour cameras with an image processor and no cooler: Mdl22 to Mdl24 and Mdl59 to Mdl61. Nothing tells them an
// exposure time: it is the lines from the shutter to the end of the frame.

#include <array>

#include "sim/camera/families.h"
#include "sim/camera/rules.h"

namespace orvex::sim {
namespace {

Readout Timed(const Registers& registers, uint64_t frameLines, uint32_t shutterLine, double lineUs) {
  const auto lines = static_cast<double>(frameLines);
  return {.encoding = ByteOrWord(registers),
          .exposureUs = std::max(lines - shutterLine, 0.0) * lineUs,
          .periodUs = lines * lineUs};
}

Window OlderCrop(const Registers& registers, int x, int y) { return {x, y, registers[0xA200] * 4, registers[0xA400]}; }

Window Crop(const Registers& registers, int x, int y) {
  return {x, y, registers[kRegCropWidth] * 4, registers[kRegCropHeight]};
}

int SensorWord(const Registers& registers, uint16_t address) { return static_cast<int>(registers.Sensor(address, 2)); }

constexpr std::array kMdl22Modes{SensorMode{3072, 2048, 1}, SensorMode{1536, 1024, 2}};

Readout DecodeMdl22(const Registers& registers, uint32_t /*frame*/) {
  Readout readout =
      Timed(registers, registers.Join({0x4000, 0x5000}), registers.Sensor(0x3034, 3), registers[0x8000] / 43.2);
  readout.awake = registers.Sensor(0x3000) == 0;
  readout.mode = registers[0x2000];
  const int scale = readout.mode != 0 ? 2 : 1;
  readout.window =
      OlderCrop(registers, SensorWord(registers, 0x319C) / scale, (4096 - SensorWord(registers, 0x31A0)) / scale);
  if (registers[0x1F01] != 0) readout.encoding = Encoding::Rgb;
  readout.gain = GainOfTenthsDb(registers.Sensor(0x301F, 2));
  return readout;
}

constexpr std::array kMdl24Modes{SensorMode{3840, 2160, 1}, SensorMode{1920, 1080, 2}};

Readout DecodeMdl24Sensor(const Registers& registers) {
  Readout readout =
      Timed(registers, registers.Sensor(0x3028, 3), registers.Sensor(0x3050, 3), registers.Sensor(0x302C, 2) / 74.25);
  readout.awake = registers.Sensor(0x3000) == 0 && registers.Sensor(0x3002) == 0;
  readout.mode = registers.Sensor(0x301B);
  // With high conversion gain, the steps of 0.3 dB count from lower down.
  readout.gain = GainOfTenthsDb(3 * registers.Sensor(0x306C, 2)) / (registers.Sensor(0x3030) != 0 ? 1.62 : 1);
  return readout;
}

Readout DecodeMdl24(const Registers& registers, uint32_t /*frame*/) {
  Readout readout = DecodeMdl24Sensor(registers);
  Window& window = readout.window;
  if (readout.mode != 0) {
    window = OlderCrop(registers, (registers[0xA600] - 1) * 4, registers[0xA800] - 18);
    return readout;
  }
  window = OlderCrop(registers, SensorWord(registers, 0x303C), SensorWord(registers, 0x3044));
  if (registers.Sensor(0x3020) != 0) window.x = kMdl24Modes[0].width - window.x - window.width;
  if (registers.Sensor(0x3021) != 0) window.y = kMdl24Modes[0].height - window.y - window.height;
  return readout;
}

Readout DecodeMdl59(const Registers& registers, uint32_t /*frame*/) {
  Readout readout = DecodeMdl24Sensor(registers);
  const int scale = readout.mode != 0 ? 2 : 1;
  readout.window = Crop(registers, (kMdl24Modes[0].width - SensorWord(registers, 0x303C)) / scale,
                        SensorWord(registers, 0x3044) / scale);
  readout.window.x -= readout.window.width;
  return readout;
}

constexpr std::array kMdl60Modes{SensorMode{5472, 3648, 1}, SensorMode{2736, 1824, 2}, SensorMode{1824, 1216, 3}};
constexpr std::array kMdl61Modes{SensorMode{5280, 3956, 1}, SensorMode{2640, 1978, 2}, SensorMode{1760, 1318, 3}};

Readout DecodeMdl60Board(const Registers& registers, uint32_t shutterLine) {
  Readout readout = Timed(registers, registers.Join({0x0500, 0x0600}), shutterLine, registers[0x0700] / 72.0);
  readout.mode = registers[kRegMode];
  readout.awake = registers.Port(kRegSensorPageZero, 0, 2) == 0;
  return readout;
}

Readout DecodeMdl60(const Registers& registers, uint32_t /*frame*/) {
  constexpr uint16_t kPort = 0x1001;
  constexpr std::array kMarginFours{29, 14, 11};
  Readout readout = DecodeMdl60Board(registers, registers.Port(kPort, 0x20, 2));
  readout.window = Crop(registers, (registers[kRegCropX] - kMarginFours[readout.mode % 3]) * 4,
                        static_cast<int>(registers.Port(kPort, 0x4E, 2)) * (readout.mode == 0 ? 8 : 4));
  readout.gain = 2048 / std::max(2048.0 - registers.Port(kPort, 0x7E, 2), 1.0) - 0.23;
  return readout;
}

Readout DecodeMdl61(const Registers& registers, uint32_t /*frame*/) {
  constexpr uint16_t kPort = kRegSensorPageZero;
  constexpr std::array kMarginColumns{64, 36, 24};
  constexpr std::array kMarginRows{86, 26, 18};
  Readout readout = DecodeMdl60Board(registers, registers.Port(kPort, 0x0E, 2));
  const size_t mode = readout.mode % 3;
  readout.window =
      Crop(registers, registers[kRegCropX] * 4 - kMarginColumns[mode],
           static_cast<int>(registers.Port(kPort, 0x1C, 2)) / kMdl61Modes[mode].binning - kMarginRows[mode]);
  readout.gain = 2047 / std::max(2047.0 - registers.Port(kPort, 0x26, 2), 1.0);
  return readout;
}

constexpr Family Mdl60Board(uint16_t chipId, std::span<const SensorMode> modes, decltype(Family::decode) decode) {
  return {.chipId = {0xFF00, chipId},
          .fpgaVersion = {0xFEFF, 0x0100},
          .modes = modes,
          .frameRequestRegister = 0x0100,
          .trailer = {.length = 64, .clockPerUs = 297},
          .decode = decode};
}

}  // namespace

constinit const Family kMdl22Family{
    .chipId = {0xFFFF, 0x230B},
    .fpgaVersion = {0xFEFF, 0x0608},
    .modes = kMdl22Modes,
    .bits = 10,
    .frameRequestRegister = 0x0A00,
    .decode = DecodeMdl22,
};

constinit const Family kMdl24Family{
    .chipId = {0xFFFF, 0x585C},
    .fpgaVersion = {0xFEFF, 0x0100},
    .modes = kMdl24Modes,
    .trailer = {.length = 60, .sequenceOffset = 40, .clockOffset = 48, .clockPerUs = 102.86},
    .decode = DecodeMdl24,
};

constinit const Family kMdl59Family{
    .chipId = {},
    .fpgaVersion = {0xFEFF, 0x0100},
    .modes = kMdl24Modes,
    .trailer = {.length = 64, .clockPerUs = 200},
    .decode = DecodeMdl59,
};

constinit const Family kMdl60Family = Mdl60Board(0x383A, kMdl60Modes, DecodeMdl60);
constinit const Family kMdl61Family = Mdl60Board(0x472A, kMdl61Modes, DecodeMdl61);

}  // namespace orvex::sim
