// Mdl62 to Mdl65 and Mdl68 to Mdl71: cooled short-wave infrared sensors of 15 µm pixels. Their FPGA times exposure,
// frame, trigger and sequencer by itself, from microseconds and a frame rate, so there is no line timing here.

#include <algorithm>
#include <array>
#include <atomic>

#include "sdk/base/model.h"
#include "sdk/models/common/cooled_driver.h"
#include "sdk/models/common/denoise.h"
#include "sdk/models/common/frame_memory.h"
#include "sdk/models/common/triggered_driver.h"
#include "sdk/models/families/families.h"
#include "sdk/usb/first_failure.h"
#include "sdk/usb/registers.h"

namespace orvex::mdl62 {
namespace {

constexpr uint16_t kChipId = 0x331B;
constexpr uint16_t kFpgaVersion = 0xFE00;
constexpr uint32_t kLineLength = 16;
constexpr double kTimeStampTicksPerUs = 100;

// The sample format: 0x0200 says whether samples are deeper than 8 bits, and this register how they travel.
constexpr uint16_t kSampleForm = 0x1F02;
constexpr uint16_t kFourteenBits = 2;
constexpr uint16_t kTwelveBitsPacked = 1;

constexpr uint16_t kFrameRate = 0x5100;     ///< Tenths of a frame per second, in 16 bits.
constexpr Reg32 kExposure{0x5200, 0x5300};  ///< Microseconds.
/// The highest frame rate that `kFrameRate` holds.
constexpr uint32_t kHighestRate = 0xFFFF;
constexpr uint32_t kLowestRate = 10;

constexpr uint16_t kStepExposureLow = 0xEC45;
constexpr uint16_t kStepExposureHigh = 0xEC46;

constexpr uint16_t kAnalogGain = 0x2F06;  ///< Also the first calibration word, and on some models the voltage bias.
constexpr uint16_t kVoltageBias = 0x2F06;
constexpr std::array<uint16_t, 3> kCalibration{0x2F06, 0x2F07, 0x2F08};
constexpr uint16_t kCdsLevel = 0x2F02;
constexpr uint16_t kCdsOn = 0x2F04;
constexpr uint16_t kConversionGain = 0x5000;
constexpr uint16_t kMechanicalShutter = 0x3900;
constexpr uint16_t kFanSpeed = 0x4C00;

// Hardware correction of the fixed pattern and of defects. 0x5400 also holds the anti-shutter switch.
constexpr uint16_t kFpncOn = 0x5400;
constexpr uint16_t kFpncCapture = 0x5500;
constexpr uint16_t kFpncFromStore = 0x5600;
constexpr uint16_t kFpncLevel = 0x5700;
constexpr uint16_t kFpncDarkFrame = 0x3B00;
constexpr uint16_t kAntiShutter = 0x5400;
constexpr uint16_t kDefectCorrection = 0x5800;

// Modes of `bSetFpncHw`; any other value is a level.
constexpr int32_t kFpncTakeDark = -4;
constexpr int32_t kFpncTake = -3;
constexpr int32_t kFpncOff = -2;
constexpr int32_t kFpncStored = -1;

constexpr uint16_t kBinning = 0x0D00;
constexpr uint16_t kBinningMode = 0x0E00;
constexpr uint16_t kBinByFour = 2;
constexpr uint16_t kBinAdd = 4;

// A factory record in the EEPROM: a tag, and three big-endian words behind it.
constexpr uint32_t kCalibrationAddress = 72;
constexpr std::string_view kCalibrationTag = "KKJ";

/// The trailer byte that marks a frame taken with the shutter closed.
constexpr size_t kDarkMarkAt = 24;

constexpr uint32_t kHeadroomBytes = 4096;
/// The first 64 bytes of the trailer travel with the frame.
constexpr uint32_t kTrailerBits = 64 * 8;
constexpr uint32_t kBlockBits = 1024 * 8;
constexpr uint16_t kFrameRest = 0x5A00;
constexpr Reg32 kFrameBlocks{0x5E00, 0x5C00};
/// The bytes a second that the bus carries, in the frame rate's tenths.
constexpr uint32_t kBusBytes = 3'800'000'000;

constexpr auto kDenoise = DenoiseMap::Consecutive(0x8100, 0x100, 0x8000, DenoiseMap::Last::Control);
constexpr Cooling kCooling{.tec = Cooling::Pace::Brisk};

constexpr Capabilities kFamilyCaps{
    Capability::Reload,  Capability::TriggerMix, Capability::Denoise,  Capability::LoopTrigger, Capability::AntiShutter,
    Capability::Readout, Capability::HwFpnc,     Capability::HwDefect, Capability::Sequencer,   Capability::Uart};
constexpr Capabilities kCdsCaps = kFamilyCaps | Capabilities{Capability::Cds};
constexpr Capabilities kShutter{Capability::MechanicalShutter};

/// The sensor's frame rate in tenths per second: clock / (lines x (w x k / columnsPerClock + lineOverhead) x h x k +
/// frameOverhead), for a window of w x h binned pixels at bin factor k.
struct SensorLimit {
  uint32_t clock;
  uint32_t lines = 1;
  uint32_t columnsPerClock;
  uint32_t lineOverhead;
  uint32_t frameOverhead;
};

/// How the frame memory and the USB packets are set up.
struct FrameTiming {
  uint32_t budget;  ///< Divided by a slot, the frames that the memory keeps, and one more.
  uint32_t restUnitBits;
};

constexpr FrameTiming kTiming{256'000'000, 32 * 8};
constexpr FrameTiming kFinerTiming{128'000'000, 16 * 8};

enum class RoiShape : uint8_t {
  Grid,  ///< Edges on a grid, and at least 160 x 16.
  Area,  ///< Columns in steps of 32 and at least 1024 pixels.
};

struct Descriptor {
  double ioClockPerUs;
  Capabilities caps;
  SensorLimit limit;
  FrameTiming timing = kTiming;
  RoiShape roi = RoiShape::Area;
  int32_t rowStep = 2;
  /// An amplifier, whose factory calibration is written at every start.
  bool hasGain = false;
  bool hasCds = false;  ///< And a conversion gain.
  bool hasVoltageBias = false;
  /// Bins in the FPGA, and reads its calibration at open.
  bool bins = false;
  /// Takes dark frames behind its shutter for the pattern correction, and marks them.
  bool takesDarkFrames = false;
  /// What `kFanSpeed` takes for speeds 1, 2 ...; empty for a fan of one speed.
  std::span<const uint16_t> fanWords{};
};

constexpr Descriptor kMdl62{
    .ioClockPerUs = 10,
    .caps = kFamilyCaps | kShutter,
    .limit = {.clock = 100'000'000, .columnsPerClock = 4, .lineOverhead = 0, .frameOverhead = 3116},
    .roi = RoiShape::Grid,
    .hasGain = true};
constexpr Descriptor kMdl63{
    .ioClockPerUs = 42,
    .caps = kCdsCaps,
    .limit = {.clock = 420'000'000, .columnsPerClock = 8, .lineOverhead = 32, .frameOverhead = 643},
    .hasCds = true};
constexpr Descriptor kMdl64{
    .ioClockPerUs = 42,
    .caps = kCdsCaps | kShutter,
    .limit = {.clock = 420'000'000, .columnsPerClock = 8, .lineOverhead = 37, .frameOverhead = 699},
    .hasCds = true,
    .takesDarkFrames = true};
constexpr Descriptor kMdl65{
    .ioClockPerUs = 30,
    .caps = kCdsCaps,
    .limit = {.clock = 300'000'000, .columnsPerClock = 4, .lineOverhead = 32, .frameOverhead = 643},
    .hasCds = true,
    .fanWords = kFourFanSpeeds};
constexpr Descriptor kMdl68{
    .ioClockPerUs = 40,
    .caps = kCdsCaps,
    .limit = {.clock = 400'000'000, .columnsPerClock = 4, .lineOverhead = 32, .frameOverhead = 643},
    .timing = kFinerTiming,
    .hasCds = true,
    .hasVoltageBias = true,
    .bins = true};
constexpr Descriptor kMdl69{
    .ioClockPerUs = 18,
    .caps = kCdsCaps,
    .limit = {.clock = 90'000'000, .lines = 2, .columnsPerClock = 32, .lineOverhead = 11, .frameOverhead = 1100},
    .rowStep = 4,
    .hasCds = true};
constexpr Descriptor kMdl70{
    .ioClockPerUs = 20,
    .caps = kFamilyCaps,
    .limit = {.clock = 200'000'000, .columnsPerClock = 4, .lineOverhead = 0, .frameOverhead = 3116},
    .hasGain = true};
constexpr Descriptor kMdl71{
    .ioClockPerUs = 40,
    .caps = kCdsCaps,
    .limit = {.clock = 400'000'000, .columnsPerClock = 4, .lineOverhead = 17, .frameOverhead = 1000},
    .timing = kFinerTiming,
    .hasCds = true,
    .hasVoltageBias = true};

constexpr ModelTraits TraitsOf(const Descriptor& model) {
  // The binning member reads its version only after its calibration.
  return {.chipId = {.value = kChipId},
          .versionRegister = model.bins ? uint16_t{0} : kFpgaVersion,
          .hasFwLevel = false,
          .clockPerUs = model.ioClockPerUs,
          .lineLength = kLineLength,
          .caps = model.caps,
          .trailer = {.ticksPerUs = kTimeStampTicksPerUs},
          .cooler = kThirdCooler};
}

constexpr RoiRule kGrid{.xStep = 32, .yStep = 2, .minWidth = 160, .minHeight = 16};

/// Left edges on a grid of 16 and widths in steps of 32, rows on a grid of `rowStep`. A window of fewer than 1024
/// pixels grows to a height that depends on its width, towards the side with more room.
Rect AlignArea(const Rect& roi, Size frame, int32_t rowStep) {
  constexpr int32_t kLeftStep = 16;
  constexpr int32_t kWidthStep = 32;
  constexpr int32_t kSmallestArea = 1024;
  if (roi.IsNull()) return Rect::FromSize(frame);

  Rect window{std::min(std::max(roi.left, 0) / kLeftStep * kLeftStep, frame.width - kWidthStep),
              std::max(roi.top, 0) / rowStep * rowStep, roi.right, (roi.bottom + rowStep - 1) / rowStep * rowStep};
  if (window.Width() % kWidthStep != 0) window.right = window.left + (window.Width() / kWidthStep + 1) * kWidthStep;
  if (window.right > frame.width) {
    window.left -= window.right - frame.width;
    window.right = frame.width;
  }
  if (window.Height() * window.Width() >= kSmallestArea) return window;
  const int32_t rows = window.Width() < 64 ? 32 : window.Width() < 128 ? 16 : 8;
  if (frame.height - window.bottom > window.top) {
    window.bottom = window.top + rows;
  } else {
    window.top = window.bottom - rows;
  }
  return window;
}

class Driver final : public CooledDriver {
 public:
  Driver(const DriverArgs& args, const Descriptor& model)
      : CooledDriver(args, TraitsOf(model), kCooling), model_(model), window_(GetResolution()) {}

  HRESULT bFpgaVersion(uint16_t& version) override;
  HRESULT bSetExpoTime(uint32_t time) override;
  HRESULT bSetExpoGain(uint16_t gain) override;
  Rect bAdjustRoi(const Rect& roi) override;
  HRESULT bSwitchPixelFormat(PixelFormat previous) override;
  HRESULT bSetBandwidth(uint8_t percent, bool reapplyRate) override;
  uint32_t bGetMaxFrameRate() override;
  uint32_t bGetMinFrameRate() override { return kLowestRate; }

  HRESULT bSetTrigger(TriggerMode previous) override;
  HRESULT bTrigger(uint16_t count) override;
  HRESULT bSetSequencer(bool on) override;
  HRESULT bSetSequencerExpoTime(uint16_t index, uint32_t time) override {
    return bWriteHwBulk({{reg::kSequencerSlot, index}, {kStepExposureLow, time}, {kStepExposureHigh, time >> 16}});
  }

  HRESULT bSetFan(uint16_t speed) override;
  HRESULT bSetDenoise(uint8_t level) override { return bWriteHwBulk(DenoiseRegisters(kDenoise, level)); }
  HRESULT bSetAntiShutter(uint8_t mode) override { return Write(kAntiShutter, mode); }
  HRESULT bSetDefectHw(bool on) override { return Write(kDefectCorrection, on); }
  HRESULT bSetFpncHw(int32_t mode) override;
  HRESULT bSetMechanicalShutter(uint8_t mode) override {
    return model_.caps.Has(Capability::MechanicalShutter) ? Write(kMechanicalShutter, mode) : E_NOTIMPL;
  }
  HRESULT bSetCG(uint8_t mode) override { return model_.hasCds ? Write(kConversionGain, mode) : E_NOTIMPL; }
  HRESULT bSetCDS(uint8_t mode) override;
  HRESULT bSetVoltageBias(uint16_t bias) override {
    return model_.hasVoltageBias ? Write(kVoltageBias, bias) : E_NOTIMPL;
  }

  std::vector<const char*> bBinValues() override;
  std::vector<const char*> bBinMethods() override;
  HRESULT bSetBinning() override { return model_.bins ? Write(BinningMode()) : E_NOTIMPL; }

 private:
  HRESULT OnOpened() override;
  HRESULT InitSensor() override;
  HRESULT bSetRoi(const Rect& roi) override;
  void ReadTrailer(FrontBuffer& frame, std::span<const uint8_t> trailer) override;
  std::span<const FlashZone> FlashZones() const override;

  /// 1, 2 or 4.
  int32_t BinFactor() const;
  RegPair BinningMode() const;
  HRESULT WriteSampleForm();
  /// Writes the factory calibration, if the EEPROM has one, and gives its first word.
  std::optional<uint16_t> WriteCalibration(FirstFailure& result);
  HRESULT ApplyBinning();
  /// Crops a window of binned pixels.
  HRESULT ApplyRoi(Size window, int32_t left, int32_t top);
  HRESULT ApplyFrameTiming(Size window);
  HRESULT EnableTrigger(bool on);
  HRESULT Rearm();

  const Descriptor& model_;
  Size window_;
  std::atomic<uint16_t> version_{0};  ///< Of the binning member's FPGA.
};

HRESULT Driver::OnOpened() {
  if (!model_.bins) return S_OK;
  FirstFailure written;
  if (const auto bias = WriteCalibration(written);
      bias && *bias >= GetModel().voltageBiasMin && *bias <= GetModel().voltageBiasMax) {
    Host().SetVoltageBiasDefault(*bias);
  }
  uint16_t version = 0;
  RETURN_IF_FAILED(ReadRegister(kFpgaVersion, version));
  version_ = version;
  return written;
}

HRESULT Driver::bFpgaVersion(uint16_t& version) {
  if (!model_.bins) return CooledDriver::bFpgaVersion(version);
  version = version_;
  return S_OK;
}

std::optional<uint16_t> Driver::WriteCalibration(FirstFailure& result) {
  std::array<uint8_t, 2 * kCalibration.size()> record{};
  // Without the second read there is nothing to write: its zeros are no calibration.
  if (!ReadTaggedRecord(kCalibrationAddress, kCalibrationTag, record)) return std::nullopt;
  RegList words;
  for (size_t i = 0; i < kCalibration.size(); ++i) words.Add(kCalibration[i], record[2 * i] << 8 | record[2 * i + 1]);
  result += bWriteHwBulk(words);
  return static_cast<uint16_t>(record[0] << 8 | record[1]);
}

HRESULT Driver::InitSensor() {
  FirstFailure result;
  if (model_.hasGain) WriteCalibration(result);
  result += WriteSampleForm();
  result += model_.bins ? ApplyBinning() : ApplyRoi(GetResolution(), 0, 0);
  result += bFlush();
  // A trigger mode chosen before the start is armed now.
  result += EnableTrigger(!IsVideoMode());
  return result += Write(reg::kStreamEnable, 1);
}

HRESULT Driver::WriteSampleForm() {
  const PixelFormat format = Settings().pixelFormat;
  FirstFailure result;
  result += Write(reg::kDeepOutput, format != PixelFormat::Raw8);
  return result += Write(kSampleForm, format == PixelFormat::Raw14 ? kFourteenBits : kTwelveBitsPacked);
}

int32_t Driver::BinFactor() const {
  if (!model_.bins) return 1;
  const uint8_t index = GetHardwareBin().valueIndex;
  return index == 2 ? 4 : index + 1;
}

RegPair Driver::BinningMode() const {
  const HardwareBin bin = GetHardwareBin();
  return {kBinningMode, (bin.valueIndex == 2 ? kBinByFour : 0) | (bin.methodIndex != 0 ? kBinAdd : 0)};
}

std::vector<const char*> Driver::bBinValues() {
  if (!model_.bins) return {};
  return {"1x1", "2x2", "4x4"};
}

std::vector<const char*> Driver::bBinMethods() {
  if (!model_.bins) return {};
  return {"Average", "Add"};
}

// A new bin value is taken only here, at the start.
HRESULT Driver::ApplyBinning() {
  const bool binned = GetHardwareBin().valueIndex != 0;
  FirstFailure result;
  result += Write(kBinning, binned);
  result += Write(binned ? BinningMode() : RegPair{kBinningMode, 0});
  return result += ApplyRoi(GetBinSize(), 0, 0);
}

HRESULT Driver::ApplyRoi(Size window, int32_t left, int32_t top) {
  window_ = window;
  const int32_t k = BinFactor();
  FirstFailure result;
  result += bWriteHwBulk(kSecondCrop.Set(window.width * k, window.height * k, left * k, top * k));
  result += ApplyFrameTiming(window);
  return result += bFlush();
}

HRESULT Driver::ApplyFrameTiming(Size window) {
  const PixelFormat format = Settings().pixelFormat;
  const bool packed = format == PixelFormat::Raw12Pack;
  const auto pixels = static_cast<uint32_t>(window.Area());
  const uint32_t sampleBits = pixels * (packed ? 12 : Is16BitPipeline() ? 16 : 8);

  const uint32_t slot = sampleBits / 8 + kHeadroomBytes;
  FirstFailure result;
  result += WriteFrameMemory(Send::Triples, {slot, static_cast<uint16_t>(model_.timing.budget / slot - 1)});

  // Whole blocks, and a rest that a packed frame rounds up.
  const uint32_t bits = sampleBits + kTrailerBits;
  const uint32_t unit = model_.timing.restUnitBits;
  const uint32_t blocks = bits / kBlockBits;
  const uint32_t rest = bits % kBlockBits / unit + (packed && bits % unit != 0 ? 1 : 0);
  return result += bWriteHwBulk({{kFrameRest, rest}, {kFrameBlocks.low, blocks}, {kFrameBlocks.high, blocks >> 16}});
}

Rect Driver::bAdjustRoi(const Rect& roi) {
  const Size frame = GetBinSize();
  return model_.roi == RoiShape::Grid ? AlignRoi(roi, kGrid, frame) : AlignArea(roi, frame, model_.rowStep);
}

HRESULT Driver::bSetRoi(const Rect& roi) {
  const Rect window = WindowOf(roi);
  FirstFailure result;
  result += ApplyRoi(window.Extent(), window.left, window.top);
  return result += Host().SetPrecise(Settings().precise);
}

HRESULT Driver::bSwitchPixelFormat(PixelFormat /*previous*/) {
  const auto lock = Lock();
  FirstFailure result;
  result += bPause(true);
  result += WriteSampleForm();
  result += ApplyFrameTiming(window_);
  result += bFlush();
  result += Host().SetPrecise(Settings().precise);
  return result += bPause(false);
}

// The device works out its frame timing from these two.
HRESULT Driver::bSetExpoTime(uint32_t time) {
  const auto lock = Lock();
  FirstFailure result;
  result += Write(kFrameRate, std::min(Settings().precise, kHighestRate));
  result += Write(kExposure.low, time);
  return result += Write(kExposure.high, time >> 16);
}

HRESULT Driver::bSetExpoGain(uint16_t gain) {
  if (!model_.hasGain) return E_NOTIMPL;
  // 4.96 codes a percent.
  return Write(kAnalogGain, uint32_t{gain} * 496 / 100);
}

HRESULT Driver::bSetBandwidth(uint8_t /*percent*/, bool reapplyRate) {
  const auto lock = Lock();
  return reapplyRate ? Host().SetPrecise(Settings().precise) : S_OK;
}

uint32_t Driver::bGetMaxFrameRate() {
  const auto lock = Lock();
  const DeviceSettings settings = Settings();
  const auto width = static_cast<uint32_t>(window_.width);
  const auto height = static_cast<uint32_t>(window_.height);
  const auto k = static_cast<uint32_t>(BinFactor());
  const SensorLimit& limit = model_.limit;
  const uint32_t sensor =
      limit.clock /
      (limit.lines * (k * width / limit.columnsPerClock + limit.lineOverhead) * height * k + limit.frameOverhead);

  uint32_t bus = kBusBytes / (width * height);
  if (settings.pixelFormat == PixelFormat::Raw14) bus /= 2;
  if (settings.pixelFormat == PixelFormat::Raw12Pack) bus = 2 * bus / 3;
  return std::min(std::min(sensor, bus) * settings.bandwidth / 100, kHighestRate);
}

HRESULT Driver::EnableTrigger(bool on) {
  if (on) {
    RETURN_IF_FAILED(bFlush());
    return Write(reg::kTriggerArm, 1);
  }
  RETURN_IF_FAILED(Write(reg::kTriggerArm, 0));
  RETURN_IF_FAILED(bFlush());
  return Host().CallExpoTime();
}

HRESULT Driver::bSetTrigger(TriggerMode /*previous*/) {
  const auto lock = Lock();
  FirstFailure result;
  const auto succeeds = [&](HRESULT step) {
    result += step;
    return SUCCEEDED(step);
  };
  result += bPause(true);
  switch (GetTriggerMode()) {
    case TriggerMode::Video:
      if (succeeds(Write(reg::kTriggerArm, 0)) && succeeds(bFlush())) result += Host().CallExpoTime();
      result += Write(reg::kTriggerMix, 0);
      result += Write(reg::kSequencerEnable, 0);
      if (succeeds(Write(reg::kSequencerEnable, 0))) result += Host().CallExpoTime();
      break;
    case TriggerMode::Software:
      if (succeeds(bFlush())) result += Write(reg::kTriggerArm, 1);
      result += ArmTriggerSource();
      break;
    case TriggerMode::External:
      if (succeeds(bFlush())) result += Write(reg::kTriggerArm, 1);
      result += Write(reg::kTriggerMix, GetTriggerMix());
      result += ArmTriggerSource();
      break;
    default: break;
  }
  result += bFlush();
  Sleep(50);
  return result += bPause(false);
}

HRESULT Driver::bTrigger(uint16_t count) {
  const auto lock = Lock();
  return count == kTriggerCancel ? Rearm() : FireTrigger(Send::Triples, count);
}

// A burst that has begun ends only when the trigger is switched off.
HRESULT Driver::Rearm() {
  RETURN_IF_FAILED(bPause(true));
  RETURN_IF_FAILED(Write(reg::kTriggerArm, 0));
  RETURN_IF_FAILED(bFlush());
  RETURN_IF_FAILED(Host().CallExpoTime());
  Sleep(10);
  RETURN_IF_FAILED(bFlush());
  RETURN_IF_FAILED(Write(reg::kTriggerArm, 1));
  RETURN_IF_FAILED(bFlush());
  RETURN_IF_FAILED(bPause(false));
  Sleep(10);
  return S_OK;
}

HRESULT Driver::bSetSequencer(bool on) {
  const auto lock = Lock();
  RETURN_IF_FAILED(Write(reg::kSequencerEnable, on));
  // The sequencer leaves the exposure of its last step behind.
  return on ? S_OK : Host().CallExpoTime();
}

HRESULT Driver::bSetFan(uint16_t speed) {
  const auto lock = Lock();
  const CoolerMap& cooler = traits_.cooler;
  Sleep(kCoolerPauseMs);
  FirstFailure result;
  if (speed != 0) {
    result += Write(cooler.fanOn, 0);
    if (!model_.fanWords.empty()) {
      result += Write(kFanSpeed, model_.fanWords[std::min<size_t>(speed, model_.fanWords.size()) - 1]);
    }
    return result;
  }
  // The cooler must not run without the fan.
  sensorEnabled_ = false;
  result += Write(cooler.gate, 0);
  return result +=
         WriteRegTable({WaitMs(kCoolerPauseMs), {cooler.fanOff, 0}, WaitMs(kCoolerPauseMs), {cooler.tecOff, 0}});
}

HRESULT Driver::bSetFpncHw(int32_t mode) {
  const bool dark = model_.takesDarkFrames;
  RegList writes;
  switch (mode) {
    case kFpncTake:
      if (dark) writes.Add(kFpncFromStore, 1);
      writes.Add(kFpncCapture, 1);
      break;
    case kFpncOff: writes.Add(kFpncOn, 0); break;
    case kFpncStored:
      if (dark) writes.Add(kFpncLevel, 0);
      writes.Add(kFpncFromStore, 1).Add(kFpncOn, 1);
      break;
    default:
      if (dark && mode == kFpncTakeDark) {
        writes.Add(kFpncLevel, 0x1000).Add(kFpncFromStore, 0).Add(kFpncDarkFrame, 1);
      } else {
        writes.Add(kFpncLevel, static_cast<uint32_t>(mode)).Add(kFpncFromStore, 0).Add(kFpncOn, 1);
      }
      break;
  }
  return WriteRegTable(writes);
}

HRESULT Driver::bSetCDS(uint8_t mode) {
  if (!model_.hasCds) return E_NOTIMPL;
  if (mode == 0) return Write(kCdsOn, 0);
  FirstFailure result;
  result += Write(kCdsLevel, mode);
  return result += Write(kCdsOn, 1);
}

void Driver::ReadTrailer(FrontBuffer& frame, std::span<const uint8_t> trailer) {
  if (model_.takesDarkFrames && trailer.size() > kDarkMarkAt && trailer[kDarkMarkAt] != 0) {
    frame.info.flag |= ORVEX_FRAMEINFO_DEVICE_MARK;
  }
}

std::span<const CUsb::FlashZone> Driver::FlashZones() const {
  static constexpr FlashZone kZones[] = {{0, 0xF00000}, {0xF00000, 0x10000}, {0xF10000, 0x10000}};
  return kZones;
}

constexpr DriverEntry kModels[] = {
    {"Mdl62", MakeDriver<Driver, kMdl62>}, {"Mdl63", MakeDriver<Driver, kMdl63>}, {"Mdl64", MakeDriver<Driver, kMdl64>},
    {"Mdl65", MakeDriver<Driver, kMdl65>}, {"Mdl68", MakeDriver<Driver, kMdl68>}, {"Mdl69", MakeDriver<Driver, kMdl69>},
    {"Mdl70", MakeDriver<Driver, kMdl70>}, {"Mdl71", MakeDriver<Driver, kMdl71>},
};

}  // namespace
}  // namespace orvex::mdl62

std::span<const orvex::DriverEntry> orvex::Mdl62Family() { return mdl62::kModels; }
