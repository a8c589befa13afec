// Mdl58: a cooled sensor of 2048 x 2048 pixels that converts each pixel once, or twice at two gains for a high dynamic
// range.

#include <algorithm>

#include "sdk/models/common/denoise.h"
#include "sdk/models/families/families.h"
#include "sdk/models/families/mdl09_board.h"
#include "sdk/usb/first_failure.h"
#include "sdk/usb/registers.h"

namespace orvex::mdl09 {
namespace {

constexpr double kClock = 50;
constexpr uint32_t kPrimingExposure = 100;
constexpr uint32_t kHeadroomWords = 4096;
constexpr uint16_t kLowNoise = 0x0F00;
constexpr uint16_t kLowNoiseConversionGain = 3;
constexpr uint16_t kLastSensorWord = 0x100E;
constexpr uint16_t kElevenBitHdr = 0x1F10;
constexpr uint16_t kTwoLinesAtOnce = 0x1F11;

// A unit's own calibration: a tag in the EEPROM, and behind it one byte for each of sixteen registers.
constexpr uint32_t kCalibrationAddress = 0x48;
constexpr std::string_view kCalibrationTag = "KKJ";
constexpr uint16_t kFirstCalibrationRegister = 0x1F30;

/// One way to run the sensor's converters.
struct Adc {
  std::array<uint16_t, 15> words;  ///< From `kLastSensorWord` down.
  uint32_t shortestLine;
  uint32_t linesAtOnce;
  double offsetUs;  ///< What the sensor adds to every exposure.
};

constexpr Adc kFastAdc{{0xB72B, 0xF489, 0x8A55, 0xA930, 0x0914, 0xD99F, 0x46F5, 0x7CB1, 0x62C5, 0x1C60, 0x0077, 0x77D3,
                        0xB9E6, 0x3B3A, 0x7D03},
                       360,
                       2,
                       5.32};
constexpr Adc kHdr11Adc{{0xB70F, 0xF07F, 0x8A55, 0xA810, 0x0915, 0x099F, 0x67F5, 0x89F1, 0x6215, 0x6BA0, 0x0077, 0x77DB,
                         0xC9E6, 0x3B3A, 0x7103},
                        330,
                        1,
                        4.62};
constexpr Adc kTwelveBitAdc{{0xB70F, 0xE67F, 0x8017, 0xB010, 0x0004, 0xC19E, 0x67E5, 0x89F1, 0x6215, 0x83C0, 0x0071,
                             0x77DA, 0x29E6, 0x3B3A, 0x7503},
                            560,
                            1,
                            8.04};

/// What is added to a line.
struct Extensions {
  std::array<uint32_t, 3> fast;     ///< On USB 3, below the highest speed level.
  std::array<uint32_t, 2> fastest;  ///< By resolution, as is `slowUnit`.
  std::array<uint32_t, 2> slowUnit;
};

constexpr Extensions ExtensionsOf(PixelFormat format) {
  switch (format) {
    case PixelFormat::Raw8: return {{4496, 1258, 456}, {180, 120}, {5710, 1158}};
    case PixelFormat::Raw11: return {{4496, 2877, 1258}, {720, 120}, {11780, 2676}};
    case PixelFormat::Hdr11Hl: return {{2098, 1288, 200}, {200, 4}, {5740, 1188}};
    default: return {{1868, 1058, 250}, {4, 4}, {5510, 958}};
  }
}

constexpr const Adc& AdcOf(PixelFormat format) {
  if (format == PixelFormat::Raw8 || format == PixelFormat::Raw11) return kFastAdc;
  return format == PixelFormat::Hdr11Hl ? kHdr11Adc : kTwelveBitAdc;
}

bool IsElevenBit(PixelFormat format) { return &AdcOf(format) != &kTwelveBitAdc; }

constexpr LinkTraining kTraining{.start = 0x1F02,
                                 .state = 0x1F01,
                                 .accept = kLatch,
                                 .reset = 0x1F0A,
                                 .settleMs = 10,
                                 .resetMs = 2,
                                 .onBitsAligned = RegPair{0x1001, 0x3B32}};
constexpr auto kDenoise = DenoiseMap::Consecutive(0x8100, 0x100, kDenoiseControl, DenoiseMap::Last::Control);

constexpr ModelTraits kTraits{.chipId = {.value = 0x1200},
                              .hasFwLevel = false,
                              .lineLength = 16,
                              .caps = kHdrCaps,
                              .roi = {.xStep = 16, .yStep = 4, .minWidth = 128, .minHeight = 16},
                              .cooler = kThirdCooler};

class Driver final : public LineClockedDriver {
 public:
  Driver(const DriverArgs& args, const ModelTraits& traits)
      : LineClockedDriver(args, traits, kBriskCooling, {kFrameCount, kLatch, Send::Singles, Send::Triples}) {}

  std::vector<PixelFormat> bPixelFormatList() override { return {PixelFormat::Hdr11Hl, PixelFormat::Hdr12Hl}; }
  HRESULT bStartStream() override;
  HRESULT bSetExpoTime(uint32_t time) override;
  uint32_t bActualExpoTime(uint32_t time) override;
  HRESULT bSetSpeed(uint16_t level) override;
  HRESULT bSwitchPixelFormat(PixelFormat previous) override;
  HRESULT bSetTrigger(TriggerMode previous) override;
  HRESULT bSetCG(uint8_t mode) override;
  HRESULT bSetLowNoise(bool apply) override { return apply ? bWriteLowNoise() : S_OK; }
  HRESULT bSetGlobalReset(bool on) override;
  HRESULT bSetHdrKb(uint16_t k, uint16_t b) override;
  HRESULT bSetHdrGain(uint16_t high, uint16_t low) override;
  HRESULT bSetSequencerExpoTime(uint16_t index, uint32_t time) override;
  HRESULT bSetSequencerExpoGain(uint16_t index, uint16_t gain) override;
  HRESULT bSetSharpen(int strength, int /*radius*/, int /*threshold*/) override {
    return bWriteHwBulk({{kSharpen[0], strength / 3}, {kSharpen[1], strength / 3}});
  }
  HRESULT bSetDenoise(uint8_t level) override { return bWriteHwBulk(DenoiseRegisters(kDenoise, level)); }

 private:
  HRESULT InitSensor() override;
  HRESULT CancelTrigger() override;
  HRESULT WriteWindow(const Rect& window) override;

  PixelFormat Format() const { return Settings().pixelFormat; }
  uint32_t LineClocks() const { return AdcOf(Format()).shortestLine + lineLength_; }
  uint32_t ExposureLines(uint32_t time) const;
  uint32_t ShutterLines(uint32_t time) const;

  HRESULT WriteCalibration();
  HRESULT InitAdcTrainingState();
  HRESULT SetAdcMode(const Rect& window);
  HRESULT ApplyResolution(const Rect& window);
  HRESULT bWriteLowNoise();
  HRESULT WriteConversionGain() {
    return Write(kConversionGain, IsHdr(Format()) ? kHdrConversionGain : Settings().conversionGain);
  }
  HRESULT WriteBlending() { return bSetHdrKb(Settings().hdrK, Settings().hdrB); }
  HRESULT FirePrimingFrame(bool fire);
};

HRESULT Driver::InitSensor() {
  const Rect whole = WindowOf({});
  RETURN_IF_FAILED(WriteCalibration());
  RETURN_IF_FAILED(WriteDeepOutput());
  RETURN_IF_FAILED(InitAdcTrainingState());
  RETURN_IF_FAILED(ApplyResolution(whole));
  RETURN_IF_FAILED(Write(kDenoiseControl, kDenoiseOff));
  RETURN_IF_FAILED(SetAdcMode(whole));
  RETURN_IF_FAILED(WriteConversionGain());
  RETURN_IF_FAILED(WriteBlending());
  return Write(reg::kStreamEnable, 1);
}

HRESULT Driver::WriteCalibration() {
  std::array<uint8_t, 16> values{};
  if (!ReadTaggedRecord(kCalibrationAddress, kCalibrationTag, values)) return S_OK;
  RegList list;
  for (uint16_t address = kFirstCalibrationRegister; const uint8_t value : values) list.Add(address++, value);
  return WriteRegTable(list);
}

HRESULT Driver::InitAdcTrainingState() {
  const Adc& adc = AdcOf(Format());
  RegList list;
  for (uint16_t address = kLastSensorWord; const uint16_t word : adc.words) list.Add(address--, word);
  RETURN_IF_FAILED(bWriteHwBulk(list.Add(kElevenBitHdr, &adc == &kHdr11Adc).Add(kTwoLinesAtOnce, &adc == &kFastAdc)));
  return TrainLink(*this, kTraining, "InitAdcTrainingState");
}

HRESULT Driver::SetAdcMode(const Rect& window) {
  const bool elevenBit = IsElevenBit(Format());
  if (elevenBit) {
    RETURN_IF_FAILED(bWriteHwBulk({{kConversionGain, Settings().conversionGain}, {kLowNoise, 0}, {kGlobalReset, 0}}));
  }
  RETURN_IF_FAILED(InitAdcTrainingState());
  if (!elevenBit) RETURN_IF_FAILED(bSetGlobalReset(Settings().globalReset));
  RETURN_IF_FAILED(ApplyResolution(window));
  RETURN_IF_FAILED(Host().tSetSpeed(Settings().speed, true));
  return Host().CallExpoTime();
}

HRESULT Driver::ApplyResolution(const Rect& window) {
  RETURN_IF_FAILED(SetSensorWindow(window));
  return WriteRegTable({{kBinned, Resolution()}, {kSkipping, 0}});
}

HRESULT Driver::WriteWindow(const Rect& window) {
  const int32_t scale = IsBinned() ? 2 : 1;
  const int32_t rows = window.Height() * scale;
  return bWriteHwBulk(Crop(window.left, window.top + 1, {window.Width(), rows})
                          .Add(kFirstRow, window.top * scale)
                          .Add(kRowCount, rows + 12));
}

HRESULT Driver::bSetSpeed(uint16_t level) {
  const auto lock = Lock();
  const Extensions extensions = ExtensionsOf(Format());
  const uint32_t belowFastest = 3 - std::min<uint32_t>(level, 3);
  if (!IsFastLink()) {
    lineLength_ = extensions.slowUnit[IsBinned()] * (belowFastest + 1);
  } else {
    lineLength_ = belowFastest != 0 ? extensions.fast[level] : extensions.fastest[IsBinned()];
  }
  const uint32_t bytes = FrameBytes(window_, Is16BitPipeline());
  RETURN_IF_FAILED(WriteFrameMemory(Send::Triples, FrameMemory::InWords(bytes, kHeadroomWords)));
  return WriteRegTable(kPacking.Registers(bytes).Add(kLineLength, lineLength_));
}

uint32_t Driver::ExposureLines(uint32_t time) const {
  const Adc& adc = AdcOf(Format());
  const uint32_t clocks = LineClocks() / adc.linesAtOnce;
  return static_cast<uint32_t>(std::max(kClock * (time - adc.offsetUs) / clocks + 0.5, 0.0));
}

uint32_t Driver::ShutterLines(uint32_t time) const {
  const uint32_t lines = ExposureLines(time) + 1;
  return lines + lines % AdcOf(Format()).linesAtOnce;
}

HRESULT Driver::bSetExpoTime(uint32_t time) {
  const auto lock = Lock();
  const uint32_t lines = ShutterLines(time);
  const uint32_t delay = LinesAfter(lines) * LineClocks();
  return bWriteHwBulk(RegList()
                          .Add(kExposure, lines)
                          .Append(board::ExposureTicks(Ticks(time)))
                          .Append(board::ReadoutTicks(delay))
                          .Add(reg::kExpoStartLine, delay));
}

uint32_t Driver::bActualExpoTime(uint32_t time) {
  const auto lock = Lock();
  const Adc& adc = AdcOf(Format());
  const uint64_t lines = time == 1 ? 1 : ShutterLines(time) - 1;
  const uint64_t clocks = lines * LineClocks() / adc.linesAtOnce;
  return static_cast<uint32_t>(static_cast<double>(clocks) / kClock + (time == 1 ? 0 : adc.offsetUs));
}

HRESULT Driver::bSetSequencerExpoTime(uint16_t index, uint32_t time) {
  const auto lock = Lock();
  const uint32_t lines = std::max(ExposureLines(time), 1U);
  return bWriteHwBulk(RegList{{reg::kSequencerSlot, index}}
                          .Add(kStepDelay, LinesAfter(lines) * LineClocks())
                          .Add(kStepLines, lines)
                          .Add(kStepExposure, Ticks(time)));
}

HRESULT Driver::bSetSequencerExpoGain(uint16_t index, uint16_t gain) {
  const uint32_t halves = (gain - 100U) / 50;
  const uint32_t coarse = 2 * std::clamp(halves, 1U, 31U);
  const uint32_t fine = std::clamp(halves, 32U, 40U) + 2;
  return WriteRegTable({{reg::kSequencerSlot, index}, {kStepGain, coarse + 1}, WaitMs(1), {kStepFineGain, fine}});
}

HRESULT Driver::bSetHdrKb(uint16_t k, uint16_t b) {
  constexpr double kElevenBitScale = 3.33;
  const auto scaled = static_cast<uint32_t>(b * kElevenBitScale);
  return LineClockedDriver::bSetHdrKb(k, Format() == PixelFormat::Hdr11Hl ? static_cast<uint16_t>(scaled) : b);
}

// Each channel has a field of five bits, in steps of 50 percent; the second straddles two words.
HRESULT Driver::bSetHdrGain(uint16_t high, uint16_t low) {
  const auto field = [](uint16_t gain) {
    return std::clamp<uint32_t>(static_cast<uint16_t>((gain - 100) / 50), 1, 31);
  };
  const bool elevenBit = Format() == PixelFormat::Hdr11Hl;
  return bWriteHwBulk({{0x100B, (elevenBit ? 0xA800 : 0xB000) + (field(high) << 4)},
                       {0x100A, (elevenBit ? 0x0910 : 0) + (field(low) >> 2)},
                       {0x1009, (elevenBit ? 0x099F : 0x019E) + (field(low) << 14)},
                       {0x1007, 0x89F1}});
}

HRESULT Driver::bSetCG(uint8_t mode) {
  const auto lock = Lock();
  const DeviceSettings settings = Settings();
  if (IsHdr(settings.pixelFormat)) return WriteConversionGain();
  RETURN_IF_FAILED(Write(kConversionGain, settings.lowNoise && !settings.globalReset ? kLowNoiseConversionGain : mode));
  return Host().CallExpoTime();
}

HRESULT Driver::bWriteLowNoise() {
  const DeviceSettings settings = Settings();
  if (IsElevenBit(settings.pixelFormat))
    return bWriteHwBulk({{kConversionGain, settings.conversionGain}, {kLowNoise, 0}});
  const bool reset = settings.globalReset;
  if (settings.lowNoise && !reset) {
    return bWriteHwBulk({{kConversionGain, kLowNoiseConversionGain},
                         {kLowNoise, 1},
                         {0x100D, 0xE47F},
                         {0x100B, 0xB130},
                         {0x1008, 0x47E5},
                         {0x1002, 0x89E6},
                         {0x1000, 0x7103}});
  }
  return bWriteHwBulk({{kConversionGain, settings.conversionGain},
                       {kLowNoise, 0},
                       {0x100D, 0xE67F},
                       {0x100B, reset ? 0xB130 : 0xB010},
                       {0x1008, 0x67E5},
                       {0x1002, reset ? 0xD9E6 : 0x29E6},
                       {0x1000, reset ? 0x7103 : 0x7503}});
}

HRESULT Driver::bSetGlobalReset(bool on) {
  const auto lock = Lock();
  if (IsElevenBit(Format())) return Write(kGlobalReset, 0);
  RETURN_IF_FAILED(Write(kGlobalReset, on));
  RETURN_IF_FAILED(bWriteLowNoise());
  return Host().CallExpoTime();
}

HRESULT Driver::bSwitchPixelFormat(PixelFormat previous) {
  const auto lock = Lock();
  FirstFailure result;
  result += bPause(true);
  if (IsElevenBit(Format()) || IsElevenBit(previous)) result += SetAdcMode(WindowOf(EffectiveRoi()));
  if (IsHdr(Format())) result += WriteBlending();
  result += WriteConversionGain();
  result += Write(reg::kFifoHold, 1);
  result += WriteDeepOutput();
  result += Host().tSetSpeed(Settings().speed, true);
  result += Host().CallExpoTime();
  Sleep(1);
  result += VenFlush();
  result += WriteRegTable({WaitMs(30), {reg::kFifoHold, 0}});
  return result += bPause(false);
}

// The first triggered frame is spoilt, so a short one is taken, which the caller flushes.
HRESULT Driver::FirePrimingFrame(bool fire) {
  RETURN_IF_FAILED(WriteRegTable({{kFrameCount, 1}, {kLatch, 1}}));
  if (fire) {
    RETURN_IF_FAILED(bSetExpoTime(bActualExpoTime(kPrimingExposure)));
    RETURN_IF_FAILED(bWriteHwBulk(RegList{{reg::kBurstCount, 1}}.Append(board::TriggerPulse())));
  }
  return Host().CallExpoTime();
}

HRESULT Driver::bStartStream() {
  const auto lock = Lock();
  if (!IsVideoMode()) {
    RETURN_IF_FAILED(SetTriggerHw(false));
    Sleep(1);
    RETURN_IF_FAILED(SetTriggerHw(true));
    RETURN_IF_FAILED(WriteTriggerSource(kSoftwareTriggerSource));
    RETURN_IF_FAILED(FirePrimingFrame(Settings().globalReset));
    RETURN_IF_FAILED(PutTriggerSource(GetTriggerSource()));
    RETURN_IF_FAILED(WriteRegTable({{reg::kTriggerMix, GetTriggerMix()}, WaitMs(50)}));
  }
  return bFlush();
}

HRESULT Driver::bSetTrigger(TriggerMode /*previous*/) {
  const auto lock = Lock();
  FirstFailure result;
  result += bPause(true);
  Sleep(10);
  if (IsVideoMode()) {
    result += LeaveTriggerMode();
  } else {
    const bool external = GetTriggerMode() == TriggerMode::External;
    result += SetTriggerHw(true);
    if (external) result += Write(reg::kTriggerMix, GetTriggerMix());
    result += external ? WriteTriggerSource(kSoftwareTriggerSource) : ArmTriggerSource();
    result += FirePrimingFrame(true);
    if (external) result += ArmTriggerSource();
  }
  result += bFlush();
  Sleep(50);
  result += bPause(false);
  Sleep(10);
  return result;
}

HRESULT Driver::CancelTrigger() {
  FirstFailure result;
  result += bPause(true);
  result += SetTriggerHw(false);
  Sleep(10);
  result += SetTriggerHw(true);
  result += bFlush();
  result += bPause(false);
  Sleep(10);
  return result;
}

constexpr DriverEntry kModels[] = {{"Mdl58", MakeDriver<Driver, kTraits>}};

}  // namespace
}  // namespace orvex::mdl09

std::span<const orvex::DriverEntry> orvex::Mdl58Family() { return mdl09::kModels; }
