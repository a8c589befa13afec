// The cooled scientific cameras: Mdl09, Mdl10, Mdl58, Mdl66 and Mdl67. Their boards crop in single pixels.

#include <array>

#include "sim/camera/families.h"
#include "sim/camera/rules.h"

namespace orvex::sim {
namespace {

constexpr uint16_t kConversionGain = 0x0C00;
constexpr uint16_t kBinned = 0x0D00;
constexpr uint16_t kGainStepWord = 0x100D;
constexpr uint16_t kTwoLinesAtOnce = 0x1F11;
constexpr uint16_t kTrained = 3;

constexpr std::array kModes{SensorMode{2048, 2048, 1}, SensorMode{1024, 1024, 2}};
constexpr std::array kPowerOn{RegisterWrite{0x1F01, kTrained}};
constexpr std::array kMdl09PowerOn{RegisterWrite{0x7E00, kTrained}};

/// Step 1 is the lowest on a sensor that does not use step 4.
double AmplifierGain(const Registers& registers, double stepOne) {
  const std::array byStep{1.0, stepOne, 2.49, 3.68, 1.0, 3.7, 4.95, 7.25};
  return byStep[registers[kGainStepWord] >> 2 & 7];
}

double ExposureUs(const Registers& registers, double ticksPerUs) {
  return TicksToUs(registers.Join({kRegExposureHigh, kRegExposureMiddle, kRegExposureLow}), ticksPerUs);
}

/// The readout of `rows` sensor rows.
double ReadoutUs(int rows, uint32_t lineTicks, double ticksPerUs) { return (rows + 12.0) * lineTicks / ticksPerUs; }

Readout DecodeMdl09(const Registers& registers, uint32_t /*frame*/) {
  const uint16_t binned = registers[0x8200];
  const int rows = registers[0xA400];
  return {.awake = true,
          .mode = binned,
          .window = {registers[0xA600], registers[0xA800], registers[0xA200], binned ? rows / 2 : rows},
          .encoding = ByteOrWord(registers),
          .exposureUs = ExposureUs(registers, 25),
          .gain = AmplifierGain(registers, 1),
          .periodUs = ReadoutUs(rows / 2, registers[0x8800], 25)};
}

Readout DecodeMdl10(const Registers& registers, uint32_t /*frame*/) {
  const int scale = registers[kBinned] ? 2 : 1;
  const int rows = registers[kRegCropHeight];
  return {.awake = true,
          .mode = registers[kBinned],
          .window = {registers[kRegCropX], registers[kRegCropY] / scale, registers[kRegCropWidth], rows / scale},
          .encoding = ByteOrWord(registers),
          .exposureUs = ExposureUs(registers, 25),
          .gain = AmplifierGain(registers, 1.29),
          .periodUs = ReadoutUs(rows, registers[0x1F0B], 25)};
}

Readout DecodeMdl58(const Registers& registers, uint32_t /*frame*/) {
  const int scale = registers[kBinned] ? 2 : 1;
  const int rows = registers[kRegCropHeight];
  const bool fast = registers[kTwoLinesAtOnce] != 0;
  return {.awake = true,
          .mode = registers[kBinned],
          .window = {registers[kRegCropX], registers[kRegCropY] - 1, registers[kRegCropWidth], rows / scale},
          .encoding = ByteOrWord(registers),
          .bits = registers[kConversionGain] == 2 ? 16
                  : fast                          ? 11
                                                  : 12,
          .exposureUs = ExposureUs(registers, 50),
          .periodUs = ReadoutUs(rows, registers[0x1F0B] + (fast ? 360 : 560), 50)};
}

constexpr std::array kLargeModes{SensorMode{4096, 4096, 1}, SensorMode{2048, 2048, 2}};
constexpr std::array kWithGps{RegisterWrite{0x6F00, 1}};

void OpenWindowOnModeChange(Registers& registers, uint16_t address) {
  if (address != kRegMode || registers[kRegMode] >= kLargeModes.size()) return;
  const SensorMode& mode = kLargeModes[registers[kRegMode]];
  registers.Write(kRegCropX, 0);
  registers.Write(kRegCropY, 0);
  registers.Write(kRegCropWidth, static_cast<uint16_t>(mode.width));
  registers.Write(kRegCropHeight, static_cast<uint16_t>(mode.height));
}

Readout DecodeMdl66(const Registers& registers, uint32_t frame) {
  const uint16_t bits = registers[kRegDeepSamples];
  const auto step = StepOf(registers, frame);
  const uint16_t percent = step ? step->gainWord : registers[0x5000];
  const uint16_t tenthsOfFps = registers[0x5100];
  return {.awake = bits == 8 || bits == 12 || bits == 16,
          .mode = registers[kRegMode],
          .window = {registers[kRegCropX], registers[kRegCropY], registers[kRegCropWidth], registers[kRegCropHeight]},
          .encoding = bits == 8 ? Encoding::Byte : Encoding::Word,
          .bits = bits,
          .exposureUs = static_cast<double>(step ? step->exposureTicks : registers.Join({0x1F05, 0x1F06})),
          .gain = percent != 0 ? percent / 100.0 : 1,
          .periodUs = tenthsOfFps != 0 ? 1e7 / tenthsOfFps : 0};
}

constexpr Family Mdl66Family(bool gps) {
  return {.chipId = {0xFF00, 0x4040},
          .fpgaVersion = {0xFE00, 0x0102},
          .powerOn = std::span(kWithGps).first(gps),
          .modes = kLargeModes,
          .bits = 16,
          .cooler = kUsualCooler,
          .trailer = {.length = gps ? size_t{132} : 68, .gps = gps},
          .decode = DecodeMdl66,
          .onWrite = OpenWindowOnModeChange};
}

}  // namespace

constinit const Family kMdl09Family{
    .chipId = {0xFF00, 0x1200},
    .fpgaVersion = {0xFE00, 0x0300},
    .powerOn = kMdl09PowerOn,
    .modes = kModes,
    .holdRegister = 0xE800,
    .cooler = {0x4700, 0x9200, 0x9800, 0x3000},
    .decode = DecodeMdl09,
};

constinit const Family kMdl10Family{
    .chipId = {0xFF00, 0x1200},
    .fpgaVersion = {0xFE00, 0x0300},
    .powerOn = kPowerOn,
    .modes = kModes,
    .bits = 16,
    .cooler = kUsualCooler,
    .trailer = {.clockPerUs = 50},
    .decode = DecodeMdl10,
};

constinit const Family kMdl58Family{
    .chipId = {0xFF00, 0x1200},
    .fpgaVersion = {0xFE00, 0x0300},
    .powerOn = kPowerOn,
    .modes = kModes,
    .bits = 16,
    .cooler = kUsualCooler,
    .decode = DecodeMdl58,
};

constinit const Family kMdl66Family = Mdl66Family(false);
constinit const Family kMdl66GpsFamily = Mdl66Family(true);

}  // namespace orvex::sim
