// Mdl49: a cooled line CCD, which sends its converter's samples and no trailer.

#include <algorithm>
#include <array>

#include "sim/camera/families.h"
#include "sim/camera/rules.h"

namespace orvex::sim {
namespace {

constexpr int kPixels = 2048;
constexpr std::array kModes{SensorMode{kPixels, 1, 1}};
constexpr uint16_t kSettingUp = 0x0F00;

/// The line goes on gathering light while it is read out, which it is twice for each exposure.
constexpr double kReadoutUs = 11'000;
/// Low enough for the shortest exposure not to saturate.
constexpr double kSensitivity = 0.04;

Readout Decode(const Registers& registers, uint32_t /*frame*/) {
  const int width = registers[kRegCropWidth] * 4;
  const uint64_t ticks = registers.Join({kRegExposureHigh, kRegExposureMiddle, kRegExposureLow});
  return {.awake = registers[kSettingUp] == 0,
          .window = {std::min<int>(registers[kRegCropX], kPixels - width), 0, width, registers[kRegCropHeight]},
          .encoding = Encoding::LineStream,
          .exposureUs = 2 * (TicksToUs(ticks, 50) + kReadoutUs),
          .gain = kSensitivity};
}

}  // namespace

constinit const Family kMdl49Family{
    .chipId = {0xFFFF, 0x432A},
    .fpgaVersion = {0xFE00, 0x0100},
    .modes = kModes,
    .bits = 16,
    .cooler = kUsualCooler,
    .trailer = {.length = 0},
    .decode = Decode,
};

}  // namespace orvex::sim
