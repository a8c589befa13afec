// Mdl03: a rolling-shutter sensor of 1280 x 1024 pixels, which can bin to 640 x 512, and whose byte registers lie among
// those of the FPGA.

#include <cmath>

#include "common/byte_io.h"
#include "sdk/base/log.h"
#include "sdk/models/common/sensor_timing.h"
#include "sdk/models/common/triggered_driver.h"
#include "sdk/models/families/families.h"
#include "sdk/models/families/mdl03_tables.h"
#include "sdk/usb/first_failure.h"

namespace orvex::mdl03 {
namespace {

// The sensor.
constexpr uint16_t kControl = 0x1000;
constexpr uint16_t kRunning = 0x10;
constexpr uint16_t kRestart = 0x12;
constexpr uint16_t kStartLine = 0x100B;  ///< Four registers, the lowest byte first.
constexpr uint32_t kParkedStartLine = 0x1E;
constexpr uint16_t kRows = 0x1016;  ///< Three registers: eleven bits of first row, then the number of rows.
constexpr uint16_t kCoarseGain = 0x111F;
constexpr uint16_t kFineGain = 0x1120;
constexpr uint16_t kBlackLevel = 0x116F;  ///< Five registers, which hold two levels among other settings.
constexpr uint16_t kTemperatureLow = 0x1388;
constexpr uint16_t kTemperatureHigh = 0x1389;

// The FPGA.
constexpr uint16_t kFreeRun = 0x0100;
constexpr uint16_t kMode = 0x0400;
constexpr Reg32 kVmax{0x0500, 0x0600};
constexpr uint16_t kLineLength = 0x0700;
constexpr uint16_t kConversionGain = 0x0C00;
constexpr uint16_t kBinning = 0x0D00;
constexpr uint16_t kBinningMethod = 0x0E00;
constexpr uint16_t kLowNoise = 0x0F00;
constexpr uint16_t kPackedLine = 0x5A00;
constexpr uint16_t kPackedFrame = 0x5C00;
constexpr uint16_t kStepGain = 0xEC43;
constexpr Reg32 kStepExposure{0xEC44, 0xEC46};
constexpr Reg32 kStepStartLine{0xEC47, 0xEC48};
constexpr Reg32 kStepVmax{0xEC49, 0xEC4A};
constexpr Reg32 kStepStartTicks{0xEC40, 0xEC41};

constexpr Size kSensorSize{1280, 1024};
constexpr int32_t kFirstRow = 18;
constexpr ShutterRule kShutterRule{.margin = 2, .earliestLine = 0, .maxVmax = 0x0FFFFFFF};
constexpr uint32_t kReadoutLines = 1055;
constexpr uint32_t kFastestFrameLines = 1100;
constexpr uint32_t kSlowestFrameLines = 65529;

constexpr uint32_t kHdrRecord = 72;
constexpr uint32_t kTemperatureRecord = 81;

constexpr RegPair kStop[] = {{kFreeRun, 0}, WaitMs(10)};
constexpr ModelTraits kTraits{
    .chipId = {.value = 0x9701, .pollMs = 10},
    .lineLength = 1600,
    .caps = {Capability::Reload, Capability::TriggerMix, Capability::HdrKb, Capability::Sequencer, Capability::Uart},
    .roi = {.minWidth = 128},
    .stop = kStop,
};

struct Gain {
  uint16_t coarse;
  uint16_t fine;

  // One step stands for 25 percent above 50, rounded and then held within each range. So 300 gives
  // 10 and 10, 1000 gives 38 and 15, and 100 gives 2, which becomes 4 and 2. The maximum with zero
  // keeps a percentage below 50 from wrapping round when the steps become unsigned.
  static Gain Of(uint16_t percent) {
    const auto steps = static_cast<uint16_t>(std::max(std::lround((percent - 50) * 0.04), 0L));
    return {std::clamp<uint16_t>(steps, 4, 62), std::clamp<uint16_t>(steps, 2, 15)};
  }
};

/// The two amplifiers whose pictures are merged.
constexpr Gain kHdrGain{62, 4};

// Spreads the line over the four byte registers: 0x1234 puts 0x34 in 0x100B, 0x12 in 0x100C and
// zero in the two after them.
RegList StartLineWrites(uint32_t line) {
  RegList list;
  for (uint16_t byte = 0; byte < 4; ++byte)
    list.Add(kStartLine + byte, (line & kShutterRule.maxVmax) >> 8 * byte & 0xFF);
  return list;
}

class Driver final : public TriggeredDriver {
 public:
  Driver(const DriverArgs& args, const ModelTraits& traits) : TriggeredDriver(args, traits, HaltBy::FrameEngine) {}

  HRESULT bSetExpoTime(uint32_t time) override;
  HRESULT bSetExpoGain(uint16_t gain) override;
  HRESULT bSetCG(uint8_t mode) override;
  HRESULT bSetBlackLevel(uint16_t level) override;
  HRESULT bSetLowNoise(bool apply) override;
  HRESULT bSetSpeed(uint16_t level) override;
  uint32_t bGetMaxFrameRate() override { return FrameReciprocal(ClkPerUs(), bGetLineLength(), kFastestFrameLines); }
  // Works from the 1600 ticks of the traits, so the lower limit does not follow bGetLineLength as
  // the upper one does.
  uint32_t bGetMinFrameRate() override {
    return FrameReciprocal(ClkPerUs(), kTraits.lineLength, kSlowestFrameLines) + 1;
  }
  HRESULT bSetPixelFormat(bool deep) override;
  HRESULT bSetTrigger(TriggerMode previous) override;
  HRESULT bTrigger(uint16_t count) override;
  HRESULT bSetSequencerExpoTime(uint16_t index, uint32_t time) override;
  HRESULT bSetSequencerExpoGain(uint16_t index, uint16_t gain) override;
  HRESULT bGetTemperature(int16_t& temperature) override;

 private:
  HRESULT OnOpened() override;
  HRESULT InitSensor() override;
  HRESULT bSetRoi(const Rect& roi) override;
  // Free running and the trigger arm exclude each other, so both registers change together.
  HRESULT WriteTriggerMode(bool on) override {
    return WriteRegTable({{kFreeRun, on ? 0 : kTriggerContinuous}, {reg::kTriggerArm, on}});
  }

  HRESULT ReapplySpeed() { return Host().tSetSpeed(Settings().speed, true); }
  HRESULT WriteFrameTiming();

  // In output pixels, after binning, whereas sensorRows_ counts rows of the sensor: a full binned
  // picture has 512 rows here and 1024 there. bSetRoi sets both together.
  Size window_ = kSensorSize;
  uint32_t sensorRows_ = kSensorSize.height;
  int16_t temperatureOffset_ = 0;  ///< Whole degrees.
};

// Both records are optional: without the first the host keeps its HDR defaults, without the second
// the offset stays zero, and opening succeeds either way.
HRESULT Driver::OnOpened() {
  std::array<uint8_t, 6> record{};
  if (ReadTaggedRecord(kHdrRecord, "ZQV", record)) {
    const auto word = [&](size_t index) { return LoadBe<uint16_t>(&record[2 * index]); };
    LOG_DEBUG("SetDefHdr", "%hu, %hu, %hu", word(0), word(1), word(2));
    Host().SetDefHdr(word(0), word(1), word(2));
  }
  if (ReadTaggedRecord(kTemperatureRecord, "WGT", record)) {
    temperatureOffset_ = static_cast<int16_t>(LoadBe<uint16_t>(record.data()));
  }
  return S_OK;
}

// Runs at the start and again from bSetLowNoise, so it must also work on a sensor that has been
// running.
HRESULT Driver::InitSensor() {
  const DeviceSettings settings = Settings();
  RETURN_IF_FAILED(Write(kMode, Resolution()));
  RETURN_IF_FAILED(bWriteHwBulk(settings.lowNoise ? RegList(kLowNoiseTable) : RegList(kNormalTable)));
  RETURN_IF_FAILED(WriteRegTable(RegList(kPowerUpTable)));
  RETURN_IF_FAILED(WriteDeepOutput());
  // The empty region also sets line length and exposure through ReapplySpeed. A caller that wants
  // another region writes it afterwards, as bSetLowNoise does.
  RETURN_IF_FAILED(bSetRoi({}));
  RETURN_IF_FAILED(bWriteRegBulk({{kBinning, Resolution()}, {kBinningMethod, 0}}));
  RETURN_IF_FAILED(WriteRegTable(
      RegList{{kConversionGain, settings.conversionGain}, WaitMs(5), {kLowNoise, settings.lowNoise}}.Append(
          kRunTable)));
  // kRunTable has just written 0xFFFF to the free-run register, so video needs nothing more. For
  // the same reason the trigger mode must come after that table, which would otherwise turn free
  // running on again.
  if (IsVideoMode()) return S_OK;

  RETURN_IF_FAILED(WriteTriggerMode(true));
  RETURN_IF_FAILED(ArmTriggerSource());
  Sleep(5);
  return bFlush();
}

// The argument is unused: InitSensor chooses the table by the stored setting, which must be up to
// date before the call. The modes differ in a whole start table, hence the stop and full start.
// That resets the region, so the effective one is written again.
HRESULT Driver::bSetLowNoise(bool /*apply*/) {
  const auto lock = Lock();
  RETURN_IF_FAILED(WriteRegTable(RegList(kStop)));
  RETURN_IF_FAILED(InitSensor());
  RETURN_IF_FAILED(WriteDeepOutput());
  RETURN_IF_FAILED(bSetRoi(EffectiveRoi()));
  RETURN_IF_FAILED(WriteFrameTiming());
  return ReapplySpeed();
}

// The region is in output pixels, and rows are multiplied by the binning factor to reach sensor
// rows. window_ and sensorRows_ must be set before ReapplySpeed, because frame memory, packing and
// exposure are worked out from them.
HRESULT Driver::bSetRoi(const Rect& roi) {
  const Rect window = WindowOf(roi);
  const int32_t binning = Resolution() == 0 ? 1 : 2;
  window_ = window.Extent();
  sensorRows_ = window_.height * binning;
  const int32_t first = window.top * binning + kFirstRow;
  const uint32_t rows = sensorRows_ + 4;

  FirstFailure result;
  // Columns are counted in fours. The row registers pack the first row into bits 0 to 10 and the
  // count from bit 11 on: unbinned, a top of 100 and a height of 480 give 118 and 484, thus low
  // bytes of 0x76, 0x20 and 0x0F.
  result += bWriteHwBulk({{kSecondCrop.y, 12 / binning},
                          {kSecondCrop.height, window_.height},
                          {kSecondCrop.x, window.left / 4 + 4 / binning},
                          {kSecondCrop.width, window_.width / 4},
                          {kRows, first},
                          {kRows + 1, (first >> 8) + (rows << 3)},
                          {kRows + 2, rows >> 5}});
  result += ReapplySpeed();
  result += bFlush();
  return result += WriteRegTable({{kControl, kRestart}, {kControl, kRunning}});
}

HRESULT Driver::WriteFrameTiming() {
  const bool deep = Is16BitPipeline();
  RETURN_IF_FAILED(WriteFrameMemory(Send::Triples, FrameMemory::InBytes(FrameBytes(window_, deep))));
  return WriteRegTable(LinePacking(window_, deep, kPackedLine, kPackedFrame));
}

// A level beyond the table gets its last row. Low noise on the fast link stops one row earlier, so
// level 3 gives 1896 ticks rather than 1580. At full resolution on USB 2.0 deep samples double the
// line: level 1 gives 7900 instead of 3950.
HRESULT Driver::bSetSpeed(uint16_t level) {
  constexpr uint32_t kLines[] = {4740, 2370, 1896, 1580};
  /// Of the full resolution on USB 2.0, for 8-bit samples.
  constexpr uint32_t kSlowLines[] = {7900, 3950, 2634, 1936};
  const auto lock = Lock();
  size_t row = std::min<size_t>(level, std::size(kLines) - 1);
  if (IsFastLink() && Settings().lowNoise) row = std::min(row, std::size(kLines) - 2);

  FirstFailure result;
  result += WriteFrameTiming();
  // Must be set before CallExpoBoth, since bSetExpoTime turns time into lines with it.
  lineLength_ = IsFastLink() || Resolution() != 0 ? kLines[row] : kSlowLines[row] * (Is16BitPipeline() ? 2 : 1);
  result += Write(kLineLength, lineLength_);
  return result += Host().CallExpoBoth();
}

// The speed is sent again because the packing and the line length on USB 2.0 depend on the sample
// depth.
HRESULT Driver::bSetPixelFormat(bool /*deep*/) {
  const auto lock = Lock();
  RETURN_IF_FAILED(WriteDeepOutput());
  return ReapplySpeed();
}

// The shutter is set in lines, while the exposure, its start and the readout are also written in
// ticks. The readout stays at 1055 lines even for a small window.
HRESULT Driver::bSetExpoTime(uint32_t time) {
  const auto lock = Lock();
  const uint32_t lines = std::max(ExposureLines(time, ClkPerUs(), lineLength_), 2U);
  // The shortest frame is the sensor rows plus 31, raised by up to two lines so that it differs
  // from the full 1055 by a multiple of three: 480 rows give 480 + 31 + 1 = 512.
  Shutter shutter = PlaceShutter(lines, sensorRows_ + 31 + (kSensorSize.height - sensorRows_) % 3, kShutterRule);
  shutter.vmax = std::max(shutter.vmax, shutter.startLine + 3);

  // The start line is parked while the frame length changes, so that it never lies beyond the frame.
  return bWriteHwBulk(StartLineWrites(kParkedStartLine)
                          .Add(kVmax, shutter.vmax)
                          .Wait(5)
                          .Append(StartLineWrites(shutter.startLine))
                          .Append(kExposureTicks.Set(Ticks(time)))
                          .Add(reg::kExpoStartLine, lineLength_ * shutter.startLine)
                          .Append(kReadoutTicks.Set(uint64_t{lineLength_} * kReadoutLines)));
}

// The slot number goes first, as the values after it belong to that step. They have registers of
// their own, apart from those that bSetExpoTime writes.
HRESULT Driver::bSetSequencerExpoTime(uint16_t index, uint32_t time) {
  const auto lock = Lock();
  const auto lines = static_cast<uint32_t>(std::llround(time * ClkPerUs() / lineLength_));
  const Shutter shutter = PlaceShutter(lines, sensorRows_ + 30, kShutterRule);
  return bWriteHwBulk(RegList{{reg::kSequencerSlot, index}}
                          .Add(kStepExposure, Ticks(time))
                          .Add(kStepStartLine, shutter.startLine)
                          .Add(kStepVmax, shutter.vmax)
                          .Add(kStepStartTicks, lineLength_ * shutter.startLine));
}

// With HDR and without low noise the pair is fixed, and the requested gain has no effect.
HRESULT Driver::bSetExpoGain(uint16_t gain) {
  const auto [coarse, fine] = PlCgIsHdr() && !Settings().lowNoise ? kHdrGain : Gain::Of(gain);
  return bWriteHwBulk({{kCoarseGain, coarse}, {kFineGain, fine}});
}

HRESULT Driver::bSetSequencerExpoGain(uint16_t index, uint16_t gain) {
  const auto [coarse, fine] = PlCgIsHdr() ? kHdrGain : Gain::Of(gain);
  // One word carries both parts, the fine one in the high byte: outside HDR a gain of 1000 becomes
  // 0x0F26.
  return bWriteHwBulk({{reg::kSequencerSlot, index}, {kStepGain, fine << 8 | coarse}});
}

// The gain is sent again because bSetExpoGain uses a fixed pair for HDR and a computed one
// otherwise.
HRESULT Driver::bSetCG(uint8_t mode) {
  const auto lock = Lock();
  RETURN_IF_FAILED(Write(kConversionGain, mode));
  return Host().CallExpoGain();
}

// Each amplifier has a level of its own: a signed offset of 14 bits.
HRESULT Driver::bSetBlackLevel(uint16_t level) {
  // Deep samples take the level as it is, up to a limit; 8-bit ones take it times 16. The
  // subtraction below may go under zero, and the wrapped 16-bit value then keeps its sign in bit
  // 13, the top bit that is packed.
  const int wanted = Is16BitPipeline() ? std::min<int>(level, PlCgIsHdr() ? 4000 : 1500) : level * 16;
  const auto first = static_cast<uint16_t>(wanted - (Is16BitPipeline() ? 1562 : 1547));
  const auto second = static_cast<uint16_t>(first - 8);
  // The third register holds bits of both levels. For 8-bit samples a level of 100 gives 53 and
  // 45, thus 0xAA, 0x06, 0x68, 0x01 and 0x5D.
  return WriteRegTable({{kBlackLevel, (first & 7) << 5 | 0x0A},
                        {kBlackLevel + 1, first >> 3 & 0xFF},
                        {kBlackLevel + 2, (second & 0x1F) << 3 | (first >> 11 & 7)},
                        {kBlackLevel + 3, second >> 5 & 0xFF},
                        {kBlackLevel + 4, (second >> 13 & 1) << 7 | 0x5D}});
}

// The mode changes and the buffers are flushed while the stream is halted. Later steps run even if
// one fails, so Resume is reached in any case.
HRESULT Driver::bSetTrigger(TriggerMode /*previous*/) {
  const auto lock = Lock();
  FirstFailure result;
  result += Halt();
  Sleep(10);
  result += WriteTriggerMode(!IsVideoMode());
  result += IsVideoMode() ? ClearTriggerExtras() : SelectTriggerInput();
  if (IsVideoMode()) result += Host().CallExpoBoth();
  result += bFlush();
  result += Resume();
  Sleep(10);
  return result;
}

HRESULT Driver::bTrigger(uint16_t count) {
  const auto lock = Lock();
  return TriggerOrRunFreely(count, Send::Triples, {});
}

HRESULT Driver::bGetTemperature(int16_t& temperature) {
  const auto lock = Lock();
  uint16_t high = 0;
  uint16_t low = 0;
  RETURN_IF_FAILED(ReadRegister(kTemperatureHigh, high));
  RETURN_IF_FAILED(ReadRegister(kTemperatureLow, low));
  const auto raw = static_cast<float>(static_cast<uint16_t>(high << 8 | (low & 0xFF)));
  // The result is in tenths of a degree, cut towards zero: a raw 1000 with no offset is 34.21
  // degrees and returns 342.
  const float degrees = raw * 0.3213F - 287.09F + static_cast<float>(temperatureOffset_);
  temperature = static_cast<int16_t>(static_cast<int32_t>(degrees * 10));
  return S_OK;
}

constexpr DriverEntry kModels[] = {{"Mdl03", MakeDriver<Driver, kTraits>}};

}  // namespace
}  // namespace orvex::mdl03

std::span<const orvex::DriverEntry> orvex::Mdl03Family() { return mdl03::kModels; }
