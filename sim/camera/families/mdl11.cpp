// Mdl11 to Mdl18: two cooled global-shutter sensors, each on an older and a newer board.

#include <array>

#include "sim/camera/families.h"
#include "sim/camera/rules.h"

namespace orvex::sim {
namespace {

constexpr double kExposureOffsetUs = 5;
constexpr std::array kSmallModes{SensorMode{1600, 1100, 1}};
constexpr std::array kLargeModes{SensorMode{3200, 2200, 1}, SensorMode{1600, 1100, 2}};

int SensorX(const Registers& registers) { return static_cast<int>(registers.Port(0x1003, 0x20, 2)); }
int SensorY(const Registers& registers) { return static_cast<int>(registers.Port(0x1003, 0x22, 2)); }

Readout DecodeSensor(const Registers& registers) {
  return {.awake = IsOutOfStandby(registers),
          .encoding = ByteOrWord(registers),
          .gain = GainOfTenthsDb(registers.Port(0x1007, 0x14, 2))};
}

// Unbinned the sensor crops, binned the board.
Readout DecodeOlder(const Registers& registers, uint32_t /*frame*/) {
  constexpr double kTicksPerUs = 20;
  Readout readout = DecodeSensor(registers);
  // The sensor's mode decides: the board is not told of the change for a still.
  readout.mode = registers.Port(0x1002, 0x3C) != 0;
  readout.window = {SensorX(registers), SensorY(registers), registers[0xA200] * 4, registers[0xA400]};
  if (readout.mode != 0) {
    readout.window.x = (registers[0xA600] - 2) * 4;
    readout.window.y = registers[0xA800] - 18;
  }
  readout.exposureUs =
      TicksToUs(registers.Join({kRegExposureHigh, kRegExposureMiddle}), kTicksPerUs) + kExposureOffsetUs;
  readout.periodUs = TicksToUs(registers.Join({0x4000, 0x5000}) * registers[0x8000], kTicksPerUs);
  return readout;
}

// Its binned pixels add up the light of four.
Readout DecodeMdl15(const Registers& registers, uint32_t frame) {
  Readout readout = DecodeOlder(registers, frame);
  if (readout.mode == 0) readout.gain /= 4;
  return readout;
}

Readout DecodeNewer(const Registers& registers) {
  Readout readout = DecodeSensor(registers);
  readout.window = {SensorX(registers), SensorY(registers), registers[kRegCropWidth] * 4, registers[kRegCropHeight]};
  readout.exposureUs =
      TicksToUs(registers.Join({kRegExposureHigh, kRegExposureMiddle, kRegExposureLow}), 50) + kExposureOffsetUs;
  return readout;
}

Readout DecodeMdl12(const Registers& registers, uint32_t /*frame*/) {
  Readout readout = DecodeNewer(registers);
  if (registers[kRegTriggerMode] == 0 && registers[0x0100] == 0) readout.awake = false;
  readout.periodUs = TicksToUs(registers.Join({0x0500, 0x0600}) * registers[0x0700], 50);
  return readout;
}

template <int BinnedMarginRows>
Readout DecodeMdl16(const Registers& registers, uint32_t /*frame*/) {
  Readout readout = DecodeNewer(registers);
  Window& window = readout.window;
  readout.mode = registers[kRegMode];
  if (readout.mode == 0) {
    window.y = kLargeModes[0].height - window.y - window.height;
  } else {
    window.x = (registers[kRegCropX] - 1) * 4;
    window.y = registers[kRegCropY] - BinnedMarginRows;
  }
  readout.periodUs = LoopPeriodUs(registers, 50);
  // Running freely, the sensor times itself.
  if (registers[kRegTriggerMode] == 0) {
    const double lines = static_cast<double>(registers.Port(0x1002, 0xD4, 3)) - registers.Port(0x1004, 0x40, 3);
    readout.exposureUs = lines * registers.Port(0x1002, 0xD8, 2) / 74.25 + kExposureOffsetUs;
  }
  return readout;
}

using Decoder = decltype(Family::decode);

constexpr Family OlderFamily(uint16_t chipId, std::span<const SensorMode> modes, double clockPerUs, Decoder decode) {
  return {.chipId = {0xFFFF, chipId},
          .fpgaVersion = {0xFEFF, 0x0102},
          .modes = modes,
          .frameRequestRegister = 0x0A00,
          .cooler = kOlderCooler,
          .trailer = {.clockPerUs = clockPerUs},
          .decode = decode};
}

constexpr Family NewerFamily(uint16_t chipId, std::span<const SensorMode> modes, Decoder decode) {
  return {.chipId = {0xFF00, chipId},
          .fpgaVersion = {0xFE00, 0x040B},
          .modes = modes,
          .cooler = kUsualCooler,
          .decode = decode};
}

}  // namespace

constinit const Family kMdl11Family = OlderFamily(0x432A, kSmallModes, 49.553, DecodeOlder);
constinit const Family kMdl15Family = OlderFamily(0x428A, kLargeModes, 100.41, DecodeMdl15);
constinit const Family kMdl17Family = OlderFamily(0x428A, kLargeModes, 100.41, DecodeOlder);
constinit const Family kMdl12Family = NewerFamily(0x432A, kSmallModes, DecodeMdl12);
constinit const Family kMdl16Family = NewerFamily(0x428A, kLargeModes, DecodeMdl16<16>);
constinit const Family kMdl18Family = NewerFamily(0x428A, kLargeModes, DecodeMdl16<17>);

}  // namespace orvex::sim
