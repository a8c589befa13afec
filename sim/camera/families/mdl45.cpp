// Mdl45 to Mdl48: a 26-megapixel sensor of 16 bits that bins by two and by three.

#include "sim/camera/families.h"
#include "sim/camera/families/port_sensor.h"

namespace orvex::sim {
namespace {

constexpr double kTicksPerUs = 72;
constexpr uint16_t kPort = 0x1000;
constexpr uint16_t kSampleBytes = 0x1F02;

constexpr std::array kModes{SensorMode{6224, 4168, 1}, SensorMode{3104, 2084, 2}, SensorMode{2064, 1386, 3}};
// Taken off before the division by the binning, so these count unbinned rows. The margin columns
// below are taken off undivided, in the mode's own pixels.
constexpr std::array kFirstRow{25, 25, 27};
constexpr std::array kMarginColumns{20, 8, 4};

// `vmax` holds the high word first, the order in which `Join` is given its registers.
struct Board {
  const PortBoard& places;
  uint16_t gate;
  std::array<uint16_t, 2> vmax;
  uint16_t lineLength;
};

constexpr Board kFirst{kFirstPortBoard, 0x0A00, {0x4000, 0x5000}, 0x8000};
constexpr Board kSecond{kSecondPortBoard, 0x0100, {0x0500, 0x0600}, 0x0700};

// Columns count from the right, in the sensor and on the board.
Window WindowOf(const Registers& registers, const Board& board, size_t mode) {
  // Only the board's x, width and height survive; its y is replaced below. Unbinned and without a
  // sensor window, a crop of x 120 and width 1000 ends 120 - 20 = 100 columns from the right, so
  // it starts at 6224 - 100 - 1000 = 5124.
  Window window = board.places.Crop(registers);
  int fromRight = window.x - kMarginColumns[mode];
  if (registers.Port(kPort, 0xA7) != 0) fromRight += 16 * static_cast<int>(registers.Port(kPort, 0xA8, 2));
  window.x = kModes[mode].width - fromRight - window.width;
  // The cast keeps the difference signed for a row before the first. Binned by three, start row
  // 327 gives (327 - 27) / 3 = 100.
  window.y = (static_cast<int>(registers.Port(kPort, 0x08, 2)) - kFirstRow[mode]) / kModes[mode].binning;
  return window;
}

template <const Board& OnBoard>
Readout Decode(const Registers& registers, uint32_t frame) {
  uint64_t ticks = registers.Join({kRegExposureHigh, kRegExposureMiddle});
  // The gain below is 4095 / (4095 - code): 1 for code 0 and about 2 for 2048. Its divisor is held
  // at 1 or more, so codes from 4095 up cannot divide by zero.
  uint32_t gainCode = registers.Port(kPort, 0x30, 2);
  if (const auto step = StepIndexOf(registers, frame)) {
    ticks = registers.JoinStep(*step, {0xEC44, 0xEC45, 0xEC46});
    // A step stores its code plus one; the clamp makes a stored 0 count as code 0 too.
    gainCode = std::max(registers.Step(*step, kRegStepGain) - 1, 0);
  }

  // The mode words 0 and 1 are the full resolution at either depth.
  const auto mode = static_cast<size_t>(std::clamp(registers[OnBoard.places.mode] - 1, 0, 2));
  const bool standby = (registers.Port(kPort, 0) & 1) != 0;
  const bool packed = registers[kRegDeepSamples] != 0 && registers[kSampleBytes] == 1;
  // Kept in 64 bits, because two joined words times the line length can need 48.
  const uint64_t frameLines = registers.Join({OnBoard.vmax[0], OnBoard.vmax[1]});
  // A closed gate still leaves the camera awake in trigger mode, but standby overrides both.
  return {.awake = !standby && (registers[OnBoard.gate] != 0 || registers[kRegTriggerMode] != 0),
          .mode = mode,
          .window = WindowOf(registers, OnBoard, mode),
          .encoding = packed ? Encoding::Packed12 : ByteOrWord(registers),
          .bits = packed ? 12 : 16,
          .exposureUs = TicksToUs(ticks, kTicksPerUs),
          .gain = 4095.0 / std::max(4095.0 - gainCode, 1.0),
          .periodUs = TicksToUs(frameLines * registers[OnBoard.lineLength], kTicksPerUs)};
}

/// Mdl46 is asked for its version at the first board's address.
constexpr std::array kPowerOn{RegisterWrite{0xFEFF, 0x0429}};

// The board decides the addresses, while the values are common to both. On the first board the
// power-on write repeats the version register's own value.
template <const Board& OnBoard>
constexpr Family kFamilyOn{.chipId = {OnBoard.places.chipId, 0x1291},
                           .fpgaVersion = {OnBoard.places.fpgaVersion, 0x0429},
                           .powerOn = kPowerOn,
                           .modes = kModes,
                           .bits = 16,
                           .trailer = {.clockPerUs = 104.727},
                           .decode = Decode<OnBoard>};

}  // namespace

constinit const Family kMdl45Family = kFamilyOn<kFirst>;
constinit const Family kMdl46Family = kFamilyOn<kSecond>;

}  // namespace orvex::sim
