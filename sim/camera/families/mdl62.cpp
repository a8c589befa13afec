// Mdl62 to Mdl65 and Mdl68 to Mdl71: short-wave infrared sensors of 15 µm pixels, whose board is told the exposure in
// microseconds and the frame rate, and crops in single pixels.

#include <array>

#include "sim/camera/families.h"
#include "sim/camera/rules.h"

namespace orvex::sim {
namespace {

constexpr uint16_t kSampleForm = 0x1F02;
constexpr uint16_t kTwelveBitsPacked = 1;
constexpr uint16_t kFrameRate = 0x5100;  ///< Tenths of a frame per second.
constexpr uint16_t kExposureHigh = 0x5200;
constexpr uint16_t kExposureLow = 0x5300;
constexpr uint16_t kStepExposureLow = 0xEC45;
constexpr uint16_t kStepExposureHigh = 0xEC46;

/// On the two cameras with an amplifier; 496 is unity.
constexpr uint16_t kAnalogGain = 0x2F06;
/// Nonzero closes the shutter, on the members that have one.
constexpr uint16_t kShutter = 0x3900;
/// Where the member that takes dark frames for its pattern correction marks each frame taken behind its shutter.
constexpr size_t kDarkMarkAt = 24;
constexpr double kUnityGain = 496;

// The binning member counts its window in sensor pixels.
constexpr uint16_t kBinning = 0x0D00;
constexpr uint16_t kBinningMode = 0x0E00;
constexpr uint16_t kByFour = 2;
constexpr uint16_t kAdd = 4;

constexpr std::array kModes{SensorMode{640, 512, 1}};
constexpr std::array kLargeModes{SensorMode{1280, 1024, 1}};
constexpr std::array kBinnedModes{SensorMode{640, 512, 1}, SensorMode{320, 256, 2}, SensorMode{160, 128, 4}};

template <bool HasGain, bool Bins>
Readout Decode(const Registers& registers, uint32_t frame) {
  size_t mode = 0;
  int factor = 1;
  double gain = HasGain && registers[kAnalogGain] != 0 ? registers[kAnalogGain] / kUnityGain : 1;
  if (Bins && registers[kBinning] != 0) {
    const bool byFour = (registers[kBinningMode] & kByFour) != 0;
    mode = byFour ? 2 : 1;
    factor = byFour ? 4 : 2;
    if ((registers[kBinningMode] & kAdd) != 0) gain *= factor * factor;
  }

  uint64_t exposure = registers.Join({kExposureHigh, kExposureLow});
  if (const auto step = StepIndexOf(registers, frame)) {
    exposure = registers.JoinStep(*step, {kStepExposureHigh, kStepExposureLow});
  }
  const bool deep = registers[kRegDeepSamples] != 0;
  const bool packed = deep && registers[kSampleForm] == kTwelveBitsPacked;
  const uint16_t tenthsOfFps = registers[kFrameRate];
  return {.awake = true,
          .mode = mode,
          .window = {registers[kRegCropX] / factor, registers[kRegCropY] / factor, registers[kRegCropWidth] / factor,
                     registers[kRegCropHeight] / factor},
          .encoding = packed ? Encoding::Packed12
                      : deep ? Encoding::Word
                             : Encoding::Byte,
          .bits = packed ? 12 : 14,
          .exposureUs = static_cast<double>(exposure),
          .gain = gain,
          .periodUs = tenthsOfFps != 0 ? 1e7 / tenthsOfFps : 0,
          .dark = registers[kShutter] != 0};
}

template <bool HasGain, bool Bins>
constexpr Family FamilyOf(std::span<const SensorMode> modes, std::optional<size_t> darkMarkOffset = std::nullopt) {
  return {.chipId = {0xFF00, 0x331B},
          .fpgaVersion = {0xFE00, 0x0106},
          .modes = modes,
          .bits = 14,
          .cooler = kUsualCooler,
          .trailer = {.darkMarkOffset = darkMarkOffset},
          .decode = Decode<HasGain, Bins>};
}

}  // namespace

constinit const Family kMdl62Family = FamilyOf<true, false>(kModes);
constinit const Family kMdl63Family = FamilyOf<false, false>(kModes);
constinit const Family kMdl64Family = FamilyOf<false, false>(kLargeModes, kDarkMarkAt);
constinit const Family kMdl68Family = FamilyOf<false, true>(kBinnedModes);

}  // namespace orvex::sim
