// Mdl06 and Mdl07: the sensor of Mdl04 on a later board, which reads it at 11 or at 12 bits and can merge the pictures
// of its two amplifiers. Mdl06 has a binned resolution; Mdl07 bins by any of nine factors.

#include "sdk/models/common/board_binning.h"
#include "sdk/models/common/sensor_timing.h"
#include "sdk/models/families/families.h"
#include "sdk/models/families/mdl04_base.h"
#include "sdk/usb/first_failure.h"

namespace orvex::mdl06 {
namespace {

using namespace mdl04;

constexpr Board kBoard{
    .frameRequest = 0x1F04,
    .rearm = 0x1F03,
    .fifoHold = reg::kFifoHold,
    .reload = reg::kReload,
    .exposureLines = {0x1F05, 0x1F06},
    .blankLines = 0x1F07,
    .lineExtra = 0x1F0B,
    .conversionGain = 0x0C00,
    .temperature = 0x1110,
    .lowGainReadBack = 0x1109,
    .scanMode = 0x1F11,
    .scanDirection = 0x1F12,
    .send = Send::Triples,
};

constexpr uint16_t kLowNoise = 0x0F00;
constexpr uint16_t kFirstSensorRow = 0x1F08;
constexpr uint16_t kReadoutLines = 0x1F09;
constexpr uint16_t kElevenBits = 0x1F10;
constexpr uint16_t kCalibration = 0x1F30;
constexpr uint16_t kSharpen[] = {0x2A00, 0x2B00};
constexpr Reg32 kStepLines{0xEC40, 0xEC41};
constexpr uint16_t kStepGain = 0xEC42;
constexpr uint16_t kStepDigitalGain = 0xEC43;
constexpr Reg32 kStepExposure{0xEC44, 0xEC46};
constexpr Reg32 kStepGap{0xEC47, 0xEC48};
constexpr uint16_t kGlobalReset = 0xEC69;
constexpr auto kDenoise = DenoiseMap::Consecutive(0x8100, 0x100, 0x8000, DenoiseMap::Last::Control);
constexpr uint32_t kHeadroomWords = 4096;
constexpr LinkTraining kTraining{0x1F02, 0x1F01, kBoard.rearm, 0x1F0A, 10, 2, RegPair{0x1001, 0x3B32}};

// What the conversion-gain register takes beyond the two gains.
constexpr uint8_t kMergeForHdr = 2;
constexpr uint8_t kMergeForLowNoise = 3;

constexpr uint32_t kCalibrationRecord = 72;
constexpr uint32_t kThermometerRecord = 92;

/// What differs between the 11-bit and the 12-bit readout.
struct Readout {
  uint32_t shortestLine;
  GainBase gainBase;
  HdrGains hdrGains;
};

constexpr Readout k11Bits{330, {0xA800, 0x910, 0x99F}, {1, 20}};
constexpr Readout k12Bits{560, k12BitGainBase, k12BitHdrGains};

/// A sensor register's value in either readout.
struct SensorRow {
  uint16_t address;
  uint16_t at11Bits;
  uint16_t at12Bits;
};

constexpr uint16_t kAmplifierSelect = 0x1008;
constexpr uint16_t kOneAmplifierAt11Bits = 0x17F5;
constexpr SensorRow kSensorTable[] = {
    {0x100D, 0xF07F, 0xE67F}, {0x100C, 0x8A55, 0x8017}, {0x100B, 0xA810, 0xB010}, {0x100A, 0x0915, 0x0004},
    {0x1009, 0x099F, 0xC19E}, {0x1008, 0x67F5, 0x67E5}, {0x1005, 0x6BA0, 0x83C0}, {0x1004, 0x0077, 0x0071},
    {0x1003, 0x77DB, 0x77DA}, {0x1002, 0xC9E6, 0x29E6}, {0x1000, 0x7103, 0x7503}, {kElevenBits, 1, 0},
};

// At 12 bits.
constexpr RegPair kLowNoiseTable[] = {{0x100D, 0xE47F}, {0x1008, 0x47E5}, {0x1002, 0x89E6}, {0x1000, 0x7103}};
constexpr RegPair kNormalNoiseTable[] = {{0x100D, 0xE67F}, {0x1008, 0x67E5}};
constexpr RegPair kGlobalResetTable[] = {{0x1002, 0xD9E6}, {0x1000, 0x7103}};
constexpr RegPair kRollingTable[] = {{0x1002, 0x29E6}, {0x1000, 0x7503}};

struct Descriptor {
  ModelTraits traits;
  bool hardwareBinning;
};

constexpr ModelTraits Traits(Capabilities extra) {
  using enum Capability;
  return {.chipId = kChipId,
          .hasFwLevel = false,
          .lineLength = 16,
          .caps = extra | Capabilities{Reload, TriggerMix, Denoise, GlobalReset, HdrKb, Sequencer, Uart},
          .roi = {.minWidth = 128, .minHeight = 16}};
}

constexpr Descriptor kMdl06{Traits({Capability::Sharpen}), false};
constexpr Descriptor kMdl07{Traits({}), true};

constexpr bool NeedsElevenBits(PixelFormat format) {
  return format == PixelFormat::Raw11 || format == PixelFormat::Hdr11Hl;
}
constexpr bool IsReadAt11Bits(PixelFormat format) { return format == PixelFormat::Raw8 || NeedsElevenBits(format); }

class Driver final : public Base {
 public:
  Driver(const DriverArgs& args, const Descriptor& own)
      : Base(args, own.traits, HaltBy::Pause, kBoard), hardwareBinning_(own.hardwareBinning) {}

  HRESULT bSetExpoTime(uint32_t time) override;
  HRESULT bSetExpoGain(uint16_t gain) override;
  HRESULT bSetHdrGain(uint16_t high, uint16_t low) override;
  HRESULT bSetHdrKb(uint16_t k, uint16_t b) override {
    return CUsb::bSetHdrKb(k, At11Bits() ? static_cast<uint16_t>(static_cast<int32_t>(b * 3.33)) : b);
  }
  HRESULT bSetCG(uint8_t mode) override;
  HRESULT bSetLowNoise(bool apply) override;
  HRESULT bSetGlobalReset(bool on) override;

  HRESULT bSetBandwidth(uint8_t percent, bool reapplyRate) override;
  HRESULT bSetLineLength(uint32_t ticks) override { return WriteLineExtra(ticks); }
  uint32_t bGetMaxFrameRate() override;
  uint32_t bGetMinFrameRate() override;
  std::vector<PixelFormat> bPixelFormatList() override { return {PixelFormat::Hdr11Hl, PixelFormat::Hdr12Hl}; }
  HRESULT bSwitchPixelFormat(PixelFormat previous) override;
  std::vector<const char*> bBinValues() override;
  std::vector<const char*> bBinMethods() override;
  HRESULT bSetBinning() override {
    return hardwareBinning_ ? Write(board_binning::Method(GetHardwareBin())) : E_NOTIMPL;
  }

  HRESULT bStartStream() override;
  HRESULT bSetTrigger(TriggerMode previous) override;
  HRESULT bTrigger(uint16_t count) override;
  HRESULT bSetSequencerExpoTime(uint16_t index, uint32_t time) override;
  HRESULT bSetSequencerExpoGain(uint16_t index, uint16_t gain) override;

  HRESULT bSetSharpen(int strength, int radius, int threshold) override;
  HRESULT bSetDenoise(uint8_t level) override { return bWriteHwBulk(DenoiseRegisters(kDenoise, level)); }
  HRESULT bSetScanDirection(int32_t direction) override { return WriteScanDirection(direction); }
  HRESULT bGetScanDirection(int32_t& direction) override { return ReadScanDirection(direction); }
  HRESULT bGetTemperature(int16_t& temperature) override { return ReadTemperature(temperature); }

 private:
  HRESULT InitSensor() override;
  HRESULT bSetRoi(const Rect& roi) override;
  HRESULT SetBurstCounter(uint16_t count) override;

  PixelFormat Format() const { return Settings().pixelFormat; }
  bool At11Bits() const { return IsReadAt11Bits(Format()); }
  const Readout& CurrentReadout() const { return At11Bits() ? k11Bits : k12Bits; }
  bool WantsLowNoise() const { return Settings().lowNoise && !Settings().globalReset; }
  RegPair ConversionGain() const {
    return {kBoard.conversionGain, IsHdr(Format()) ? kMergeForHdr : Settings().conversionGain};
  }
  uint32_t LinePeriod() const { return shortestLine_ + lineLength_; }
  int32_t RowBinning() const { return hardwareBinning_ ? GetHardwareBin().y : Resolution() + 1; }

  HRESULT InitAdcTrainingState();
  HRESULT SetReadoutDepth(bool elevenBits);
  HRESULT ApplyResolution();

  const bool hardwareBinning_;
  uint32_t shortestLine_ = k12Bits.shortestLine;  ///< As of the last exposure.
};

HRESULT Driver::InitSensor() {
  if (std::array<uint8_t, 16> calibration{}; ReadTaggedRecord(kCalibrationRecord, "ZQV", calibration)) {
    for (uint16_t address = kCalibration; const uint8_t byte : calibration) RETURN_IF_FAILED(Write(address++, byte));
  }
  ReadThermometerRecord(kThermometerRecord, 1);
  RETURN_IF_FAILED(WriteDeepOutput());
  RETURN_IF_FAILED(WriteRegTable({{reg::kTriggerArm, 0}, {kBoard.frameRequest, kTriggerContinuous}}));
  if (hardwareBinning_) RETURN_IF_FAILED(bSetGlobalReset(false));
  RETURN_IF_FAILED(InitAdcTrainingState());
  RETURN_IF_FAILED(ApplyResolution());
  RETURN_IF_FAILED(Write(kDenoise.lastRegister, CalcBilateral(0).control));
  RETURN_IF_FAILED(SetReadoutDepth(NeedsElevenBits(Format())));
  RETURN_IF_FAILED(Write(ConversionGain()));
  RETURN_IF_FAILED(bSetHdrKb(Settings().hdrK, Settings().hdrB));
  return Write(reg::kStreamEnable, 1);
}

HRESULT Driver::InitAdcTrainingState() {
  const PixelFormat format = Format();
  RegList table;
  for (const auto& [address, at11Bits, at12Bits] : kSensorTable) {
    const bool oneAmplifier = address == kAmplifierSelect && !IsHdr(format);
    table.Add(address, !IsReadAt11Bits(format) ? at12Bits : oneAmplifier ? kOneAmplifierAt11Bits : at11Bits);
  }
  RETURN_IF_FAILED(bWriteHwBulk(table));
  return TrainLink(*this, kTraining, "InitAdcTrainingState");
}

// The link is trained with the rolling shutter.
HRESULT Driver::SetReadoutDepth(bool elevenBits) {
  RETURN_IF_FAILED(
      elevenBits ? bWriteHwBulk({{kBoard.conversionGain, Settings().conversionGain}, {kLowNoise, 0}, {kGlobalReset, 0}})
                 : bSetGlobalReset(false));
  RETURN_IF_FAILED(InitAdcTrainingState());
  if (!elevenBits) RETURN_IF_FAILED(bSetGlobalReset(Settings().globalReset));
  RETURN_IF_FAILED(ApplyResolution());
  RETURN_IF_FAILED(bSetRoi(EffectiveRoi()));
  RETURN_IF_FAILED(bSetBandwidth(Settings().bandwidth, true));
  return Host().CallExpoTime();
}

std::vector<const char*> Driver::bBinValues() {
  if (!hardwareBinning_) return {};
  return board_binning::Values();
}

std::vector<const char*> Driver::bBinMethods() {
  if (!hardwareBinning_) return {};
  return board_binning::Methods();
}

HRESULT Driver::ApplyResolution() {
  if (hardwareBinning_) {
    RETURN_IF_FAILED(WriteRegTable(board_binning::Writes(GetHardwareBin())));
    return bSetRoi({});
  }
  RETURN_IF_FAILED(bSetRoi({}));
  return WriteRegTable({{board_binning::kBinning, Resolution()}, {board_binning::kMethod, 0}});
}

HRESULT Driver::bSetRoi(const Rect& roi) {
  const Rect window = WindowOf(roi);
  window_ = window.Extent();
  const int32_t sensorRows = window_.height * RowBinning();
  FirstFailure result;
  result += bWriteHwBulk({{kSecondCrop.y, window.top + 1},
                          {kSecondCrop.height, hardwareBinning_ ? window_.height : sensorRows},
                          {kSecondCrop.x, window.left},
                          {kSecondCrop.width, window_.width},
                          {kFirstSensorRow, window.top * RowBinning()},
                          {kReadoutLines, sensorRows + kMarginLines}});
  result += bSetBandwidth(Settings().bandwidth, true);
  result += Rearm(100);
  return result += bFlush();
}

HRESULT Driver::bSetBandwidth(uint8_t /*percent*/, bool reapplyRate) {
  const auto lock = Lock();
  // Unbinned two-byte samples need a longer line than the 11-bit readout does by itself.
  lineLength_ = NeedsElevenBits(Format()) && GetBinSize() == kSensorSize ? 200 : 4;
  vmaxMin_ = window_.height * RowBinning() + kMarginLines;
  FirstFailure result;
  result +=
      WriteFrameMemory(Send::Triples, FrameMemory::InWords(FrameBytes(window_, Is16BitPipeline()), kHeadroomWords));
  result += WriteFramePacking();
  result += WriteLineExtra(lineLength_);
  if (reapplyRate) result += Host().SetPrecise(Settings().precise);
  return result;
}

uint32_t Driver::bGetMaxFrameRate() {
  const auto lock = Lock();
  return MaxRate(LinePeriod());
}

uint32_t Driver::bGetMinFrameRate() {
  const auto lock = Lock();
  return MinRate(LinePeriod());
}

HRESULT Driver::bSetExpoTime(uint32_t time) {
  const auto lock = Lock();
  shortestLine_ = CurrentReadout().shortestLine;
  const FrameTiming timing = TimeFrame(time, LinePeriod());
  const uint32_t period =
      hardwareBinning_ && Settings().globalReset ? LinePeriod() * timing.frameLines : timing.gapTicks;
  return bWriteHwBulk(RegList()
                          .Add(kBoard.exposureLines, timing.lines)
                          .Add(kBoard.blankLines, timing.blankLines)
                          .Append(kExposureTicks.Set(Ticks(time)))
                          .Append(kReadoutTicks.Set(period))
                          .Add(reg::kExpoStartLine, timing.gapTicks));
}

HRESULT Driver::bSetSequencerExpoTime(uint16_t index, uint32_t time) {
  const auto lock = Lock();
  const uint32_t lines = ExposureLines(time, ClkPerUs(), LinePeriod());
  return bWriteHwBulk(RegList{{reg::kSequencerSlot, index}}
                          .Add(kStepGap, GapTicks(LinePeriod(), lines, window_.height + kMarginLines))
                          .Add(kStepLines, lines)
                          .Add(kStepExposure, std::min<uint64_t>(Ticks(time), UINT32_MAX)));
}

HRESULT Driver::bSetExpoGain(uint16_t gain) {
  const auto lock = Lock();
  const Readout& readout = CurrentReadout();
  if (IsHdr(Format()) && (!WantsLowNoise() || At11Bits())) {
    return bWriteHwBulk(GainWrites(readout.gainBase, readout.hdrGains, GainSteps::kUnity));
  }
  const auto [analog, digital] = GainSteps::Of(gain);
  return bWriteHwBulk(
      GainWrites(readout.gainBase, {analog, analog}, Settings().lowNoise ? GainSteps::kUnity : digital));
}

HRESULT Driver::bSetHdrGain(uint16_t high, uint16_t low) {
  const HdrGains gains{GainSteps::Of(high).analog, GainSteps::Of(low).analog};
  return bWriteHwBulk(GainWrites(CurrentReadout().gainBase, gains, GainSteps::kUnity));
}

HRESULT Driver::bSetSequencerExpoGain(uint16_t index, uint16_t gain) {
  const auto [analog, digital] = GainSteps::Of(gain);
  return WriteRegTable(
      {{reg::kSequencerSlot, index}, {kStepGain, 2 * analog + 1}, WaitMs(1), {kStepDigitalGain, digital}});
}

HRESULT Driver::bSetCG(uint8_t mode) {
  const auto lock = Lock();
  if (IsHdr(Format())) return Write(ConversionGain());
  RETURN_IF_FAILED(Write(kBoard.conversionGain, WantsLowNoise() ? kMergeForLowNoise : mode));
  return Host().CallExpoBoth();
}

// Low noise and global reset exist only at 12 bits, and exclude each other.
HRESULT Driver::bSetLowNoise(bool /*apply*/) {
  const auto lock = Lock();
  RegList list{ConversionGain(), {kLowNoise, 0}};
  if (At11Bits()) return bWriteHwBulk(list);
  if (WantsLowNoise()) {
    list = RegList{{kBoard.conversionGain, kMergeForLowNoise}, {kLowNoise, 1}}.Append(kLowNoiseTable);
  } else {
    list.Append(kNormalNoiseTable).Append(Settings().globalReset ? kGlobalResetTable : kRollingTable);
  }
  RETURN_IF_FAILED(bWriteHwBulk(list));
  return Host().CallExpoGain();
}

HRESULT Driver::bSetGlobalReset(bool on) {
  const auto lock = Lock();
  if (At11Bits()) return Write(kGlobalReset, 0);
  RETURN_IF_FAILED(bWriteHwBulk(RegList{{kGlobalReset, on}}.Append(on ? kGlobalResetTable : kRollingTable)));
  RETURN_IF_FAILED(bSetLowNoise(true));
  return Host().CallExpoTime();
}

HRESULT Driver::bSwitchPixelFormat(PixelFormat previous) {
  const auto lock = Lock();
  FirstFailure result;
  result += Halt();
  if (At11Bits() != IsReadAt11Bits(previous)) result += SetReadoutDepth(At11Bits());
  if (IsHdr(Format())) result += bSetHdrKb(Settings().hdrK, Settings().hdrB);
  result += Write(ConversionGain());
  result += Host().CallExpoGain();
  result += WriteRegTable({{kBoard.fifoHold, 1}, {reg::kDeepOutput, Is16BitPipeline()}});
  result += bSetBandwidth(Settings().bandwidth, true);
  Sleep(1);
  result += VenFlush();
  result += WriteRegTable({WaitMs(30), {kBoard.fifoHold, 0}});
  return result += Resume();
}

HRESULT Driver::SetBurstCounter(uint16_t count) {
  RETURN_IF_FAILED(CIoUsb::SetBurstCounter(count));
  if (!IsVideoMode()) RETURN_IF_FAILED(Write(kBoard.frameRequest, count));
  return Host().CallExpoTime();
}

HRESULT Driver::bStartStream() {
  const auto lock = Lock();
  if (!IsVideoMode()) RETURN_IF_FAILED(ArmAtStart(Send::Triples, RegList{{reg::kBurstCount, 1}}.Append(kTriggerPulse)));
  return bFlush();
}

HRESULT Driver::bSetTrigger(TriggerMode /*previous*/) {
  const auto lock = Lock();
  FirstFailure result;
  result += Halt();
  Sleep(10);
  result += WriteTriggerMode(!IsVideoMode());
  if (IsVideoMode()) {
    result += ClearTriggerExtras();
    result += Host().CallExpoBoth();
  } else {
    const bool external = GetTriggerMode() != TriggerMode::Software;
    result += SelectTriggerInput();
    if (external) result += WriteTriggerSource(kSoftwareTriggerSource);
    result += PrimeOnce(1, Send::Triples);
    if (external) result += ArmTriggerSource();
  }
  result += bFlush();
  return result += Resume();
}

HRESULT Driver::bTrigger(uint16_t count) {
  const auto lock = Lock();
  return TriggerOrRunFreely(count, Send::Triples, {.halted = 0, .free = 10, .armed = 0});
}

HRESULT Driver::bSetSharpen(int strength, int /*radius*/, int /*threshold*/) {
  if (!Supports(Capability::Sharpen)) return E_NOTIMPL;
  return bWriteHwBulk({{kSharpen[0], strength / 3}, {kSharpen[1], strength / 3}});
}

constexpr DriverEntry kModels[] = {{"Mdl06", MakeDriver<Driver, kMdl06>}, {"Mdl07", MakeDriver<Driver, kMdl07>}};

}  // namespace
}  // namespace orvex::mdl06

std::span<const orvex::DriverEntry> orvex::Mdl06Family() { return mdl06::kModels; }
