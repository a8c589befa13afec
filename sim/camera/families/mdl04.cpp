// Mdl04 to Mdl08: sensors of 2048 x 2048 pixels whose rows the board sequences, on two boards. Their links are always
// found trained; a test pins the state to make the training fail.

#include <algorithm>
#include <array>

#include "sim/camera/families.h"
#include "sim/camera/rules.h"

namespace orvex::sim {
namespace {

constexpr RegisterWrite kChipId{0xFF00, 0x1200};
constexpr RegisterWrite kVersion{0xFE00, 0x0210};
constexpr uint16_t kStreamEnable = 0xEE00;
constexpr uint16_t kFirstHold = 0xE800;

constexpr std::array kModes{SensorMode{2048, 2048, 1}, SensorMode{1024, 1024, 2}};

// Three for each factor across, each by 1, 2 and 4 down.
constexpr auto kBinnedModes = [] {
  std::array<SensorMode, 9> modes;
  for (int i = 0; i < 9; ++i) modes[i] = {2048 >> i / 3, 2048 >> i % 3, 1 << i / 3, static_cast<float>(1 << i % 3)};
  return modes;
}();

// The training state, the thermometer at 31.2 degrees Celsius, and the scan direction.
constexpr std::array kFirstPowerOn{RegisterWrite{0x7E00, 3}, RegisterWrite{0x0810, 1000}, RegisterWrite{0x6000, 0}};
constexpr std::array kSecondPowerOn{RegisterWrite{0x1F01, 3}, RegisterWrite{0x1110, 1000}};

/// Each step adds a half, but for the first. A digital code of 34 adds none.
double GainOfSteps(int analog, int digital) {
  const int steps = analog + std::max(digital - 34, 0);
  return steps <= 1 ? 1 : 1 + steps / 2.0;
}

double SensorGain(const Registers& registers) {
  return GainOfSteps(registers[0x100B] >> 4 & 0x1F, registers[0x1007] >> 10);
}

/// All but the gain.
Readout OnFirstBoard(const Registers& registers, uint32_t frame, double exposureClock, double frameUs) {
  const auto step = StepIndexOf(registers, frame);
  const uint64_t ticks =
      step ? registers.JoinStep(*step, {0xEC45, 0xEC46}) : registers.Join({kRegExposureHigh, kRegExposureMiddle});
  const size_t mode = registers[0x8200];
  return {.awake = registers[kStreamEnable] != 0,
          .mode = mode,
          .window = {registers[0xA600], registers[0xA800], registers[0xA200], registers[0xA400] / (mode == 0 ? 1 : 2)},
          .encoding = ByteOrWord(registers),
          .exposureUs = TicksToUs(ticks, exposureClock),
          .periodUs = frameUs};
}

template <int TenthsOfClock>
Readout DecodeMdl04(const Registers& registers, uint32_t frame) {
  const double lineUs = (560 + registers[0x8800]) * 10.0 / TenthsOfClock;
  Readout readout = OnFirstBoard(registers, frame, 50, (registers[0x6200] + registers[0x7800]) * lineUs);
  const auto step = StepIndexOf(registers, frame);
  readout.gain =
      step ? GainOfSteps(registers.Step(*step, 0xEC40) / 2, registers.Step(*step, 0xEC43)) : SensorGain(registers);
  return readout;
}

Readout DecodeMdl08(const Registers& registers, uint32_t frame) {
  constexpr double kClock = 21;
  // By a code of three bits, which a step of the sequencer holds plus one.
  constexpr std::array kGains{1.0, 1.0, 2.49, 3.68, 3.68, 3.7, 4.95, 7.25};
  Readout readout = OnFirstBoard(registers, frame, kClock, 2.0 * registers[0x6200] * registers[0x8800] / kClock);
  const auto step = StepIndexOf(registers, frame);
  readout.gain = kGains[(step ? registers.Step(*step, 0xEC40) - 1 : registers[0x100D] >> 2) & 7];
  return readout;
}

Readout OnSecondBoard(const Registers& registers, uint32_t frame) {
  constexpr double kClock = 50;
  constexpr uint16_t kMergedForHdr = 2;
  const bool elevenBits = registers[0x1F10] != 0;
  const auto step = StepIndexOf(registers, frame);
  const uint64_t ticks = step ? registers.JoinStep(*step, {kRegStepExposureHigh, kRegStepExposureLow})
                              : registers.Join({kRegExposureHigh, kRegExposureMiddle, kRegExposureLow});
  const double lineUs = ((elevenBits ? 330 : 560) + registers[0x1F0B]) / kClock;
  return {
      .awake = registers[kStreamEnable] != 0 && registers[0x1F04] != 0,
      .window = {registers[kRegCropX], registers[kRegCropY] - 1, registers[kRegCropWidth], registers[kRegCropHeight]},
      .encoding = ByteOrWord(registers),
      .bits = registers[0x0C00] == kMergedForHdr ? 16
              : elevenBits                       ? 11
                                                 : 12,
      .exposureUs = TicksToUs(ticks, kClock),
      .gain =
          step ? GainOfSteps(registers.Step(*step, 0xEC42) / 2, registers.Step(*step, 0xEC43)) : SensorGain(registers),
      .periodUs = (registers[0x1F09] + registers[0x1F07]) * lineUs};
}

Readout DecodeMdl06(const Registers& registers, uint32_t frame) {
  Readout readout = OnSecondBoard(registers, frame);
  readout.mode = registers[0x0D00];
  if (readout.mode != 0) readout.window.height /= 2;
  return readout;
}

// One bit switches the binning of each direction on, and half a byte says how: by four (2), and by adding (4).
Readout DecodeMdl07(const Registers& registers, uint32_t frame) {
  Readout readout = OnSecondBoard(registers, frame);
  for (const int direction : {0, 1}) {
    const int method = registers[0x0E00] >> 4 * direction;
    const int halvings = (registers[0x0D00] >> direction & 1) == 0 ? 0 : (method & 2) != 0 ? 2 : 1;
    readout.mode += halvings * (direction == 0 ? 3 : 1);
    if ((method & 4) != 0) readout.gain *= 1 << halvings;
  }
  return readout;
}

constexpr Family OnFirstBoard(int bits, TrailerLayout trailer, decltype(Family::decode) decode) {
  return {.chipId = kChipId,
          .fpgaVersion = kVersion,
          .powerOn = kFirstPowerOn,
          .modes = kModes,
          .bits = bits,
          .holdRegister = kFirstHold,
          .trailer = trailer,
          .decode = decode};
}

constexpr Family OnSecondBoard(std::span<const SensorMode> modes, decltype(Family::decode) decode) {
  return {.chipId = kChipId,
          .fpgaVersion = kVersion,
          .powerOn = kSecondPowerOn,
          .modes = modes,
          .bits = 16,
          .decode = decode};
}

}  // namespace

constinit const Family kMdl04Family = OnFirstBoard(16, {.clockPerUs = 75}, DecodeMdl04<375>);
constinit const Family kMdl05Family = OnFirstBoard(16, {}, DecodeMdl04<500>);
constinit const Family kMdl06Family = OnSecondBoard(kModes, DecodeMdl06);
constinit const Family kMdl07Family = OnSecondBoard(kBinnedModes, DecodeMdl07);
constinit const Family kMdl08Family =
    OnFirstBoard(12, {.length = 2140, .clockPerUs = 50, .histogram = true}, DecodeMdl08);

}  // namespace orvex::sim
