// Mdl22 and Mdl23: a colour sensor of 3072 x 2048 pixels behind an image processor, which can bin by two. The first
// has speed levels, the second a bandwidth and a precise frame rate.

#include "sdk/models/common/board.h"
#include "sdk/models/common/denoise.h"
#include "sdk/models/common/sensor_timing.h"
#include "sdk/models/families/families.h"
#include "sdk/models/families/mdl22_tables.h"
#include "sdk/usb/first_failure.h"
#include "sdk/usb/registers.h"

namespace orvex::mdl22 {
namespace {

// The sensor.
constexpr uint16_t kHold = 0x3007;
constexpr uint16_t kStop = 0x3009;
constexpr uint16_t kBlackLevel = 0x3015;
constexpr uint16_t kGain = 0x301F;
constexpr uint16_t kStartLine = 0x3034;
constexpr uint16_t kWindowX = 0x319C;
constexpr uint16_t kWindowWidth = 0x319E;
constexpr uint16_t kWindowY = 0x31A0;
constexpr uint16_t kWindowHeight = 0x31A2;
constexpr uint16_t kCropColumns = 0x31A4;
constexpr uint16_t kCropRows = 0x31A5;

// The FPGA.
constexpr uint16_t kRgbOutput = 0x1F01;
constexpr uint16_t kBinned = 0xAA00;
constexpr uint16_t kAveraging = 0xAC00;

constexpr double kClock = 43.2;
constexpr uint32_t kIdleLineLength = 1020;
constexpr ShutterRule kShutterRule{.margin = 8, .earliestLine = 8, .maxVmax = UINT32_MAX};
constexpr uint16_t kFirstLargeBlockVersion = 0x0500;
constexpr RoiRule kBinnedRoi{.xStep = 16, .yStep = 2, .minWidth = 176, .minHeight = 160};

// Both models share these traits and differ only in `caps`. The function has to stay constexpr,
// because its results serve as template arguments of MakeDriver.
constexpr ModelTraits Traits(Capabilities caps) {
  return {.chipId = {.reg = 0xFFFF, .value = 0x230B},
          .versionRegister = 0xFEFF,
          .hasIo = false,
          .lineLength = kIdleLineLength,
          .caps = caps,
          .roi = {.xStep = 16, .yStep = 2, .minWidth = 368, .minHeight = 320},
          .realtime = RealtimeBy::Flag};
}

// Wraps the writes between setting and clearing the hold register. Whatever a caller adds to the
// returned list comes after the release, as the frame length does in bSetExpoTime.
RegList Held(const RegList& writes) { return RegList().Sensor(kHold, 1).Append(writes).Sensor(kHold, 0); }

// Holds what both models share: start and stop, crop, shutter and gain. The derived classes supply
// the shortest frame, the window sequence and the timing through the three pure virtual methods,
// which the shared code calls back: StartSensor, for one, reaches WriteWindow through
// ApplyReadoutMode.
class Driver : public SensorDriver {
 public:
  Driver(const DriverArgs& args, const ModelTraits& traits) : SensorDriver(args, traits) {}

  HRESULT bSetExpoTime(uint32_t time) override;
  HRESULT bSetExpoGain(uint16_t gain) override;
  HRESULT bSetPixelFormat(bool deep) override;
  // The register has 12 bits. Outside the 16-bit pipeline the level is scaled by 16, so 10 is
  // written as 160 and 255 as 4080, which still fits.
  HRESULT bSetBlackLevel(uint16_t level) override {
    return WriteRegTable(RegList().Sensor(kBlackLevel, Is16BitPipeline() ? level : level << 4, 12));
  }
  Rect bAdjustRoi(const Rect& roi) override {
    return AlignRoi(roi, IsBinned() ? kBinnedRoi : traits_.roi, GetResolution());
  }

 protected:
  // The fewest lines that a frame may last. bSetExpoTime hands it to PlaceShutter along with the
  // exposure, so it must match the current window and line length.
  virtual uint32_t FrameLines() = 0;
  // An implementation has to call WriteCrop before anything that depends on the size, since
  // WriteCrop is what updates window_.
  virtual HRESULT WriteWindow(const Rect& window) = 0;
  /// Chooses the line length again, and with it the exposure.
  virtual HRESULT ApplyTiming() = 0;

  void StopSensor() override;

  bool IsBinned() const { return Resolution() != 0; }
  // window_ counts output pixels, and a binned row takes two sensor rows: a binned height of 1024
  // means 2048 rows read.
  uint32_t SensorRows() const { return window_.height * (IsBinned() ? 2 : 1); }
  // The register passes through zero before it takes the new count, whatever it held before. A
  // count of 0 stops the requests.
  HRESULT FrameRequest(uint16_t count) {
    return WriteRegTable({{board::kOlderFrameFlow, 0}, {board::kOlderFrameFlow, count}});
  }
  /// From standstill to a sensor that runs. `mode` is what the FPGA is told meanwhile.
  HRESULT StartSensor(uint16_t mode);
  HRESULT StartFrames(uint16_t bayer, uint16_t demosaic);
  HRESULT ApplyReadoutMode();
  HRESULT WriteCrop(const Rect& window, int32_t skippedFours);
  HRESULT WriteLinePacking();
  HRESULT FinishFormatChange();

  // Size of the current window in output pixels, after binning. The packing and the frame length
  // are worked out from it, so it has to be set before either is written.
  Size window_{3072, 2048};
};

HRESULT Driver::StartSensor(uint16_t mode) {
  // The sensor is stopped before the FPGA mode changes and before the start table is loaded, with
  // a wait after each step.
  RETURN_IF_FAILED(WriteRegTable(
      RegList().Wait(50).Sensor(kStop, 1).Wait(20).Add(board::kOlderMode, mode).Wait(10).AppendSensor(kStartTable)));
  RETURN_IF_FAILED(WriteDeepOutput());
  RETURN_IF_FAILED(WriteRegTable(RegList().AppendSensor(kReadoutTable)));
  // Window and readout mode are written before the wake table, so the sensor wakes with its crop
  // already in place.
  RETURN_IF_FAILED(ApplyReadoutMode());
  return WriteRegTable(RegList().AppendSensor(kWakeTable));
}

HRESULT Driver::StartFrames(uint16_t bayer, uint16_t demosaic) {
  // The stream is enabled last, once the frame request and the image processor are set. A failure
  // in either leaves it untouched.
  RETURN_IF_FAILED(FrameRequest(board::kEndless));
  RETURN_IF_FAILED(bIspSetup(bayer, demosaic));
  return Write(reg::kStreamEnable, 1);
}

void Driver::StopSensor() {
  // Nothing is returned here, so a failed request does not keep the sensor from being told to
  // stop.
  FrameRequest(0);
  WriteRegTable(RegList().Sensor(kStop, 1).Wait(20));
}

HRESULT Driver::ApplyReadoutMode() {
  RegList list{{kBinned, IsBinned()}};
  // Averaging is written only when binned; at full resolution the register keeps its value.
  if (IsBinned()) list.Add(kAveraging, 1);
  RETURN_IF_FAILED(WriteRegTable(list));
  // The window is worked out from an empty rectangle, not from the one last given to bSetRoi.
  return WriteWindow(WindowOf({}));
}

// The sensor crops, in its own pixels and with a margin. Its rows count down from 4096.
HRESULT Driver::WriteCrop(const Rect& window, int32_t skippedFours) {
  // Set before the writes, because OlderCrop below and later the packing and frame length read it.
  window_ = window.Extent();
  const int32_t scale = IsBinned() ? 2 : 1;
  // Positions and sizes are scaled to sensor pixels. A binned window of 1536 x 1024 at left 16,
  // top 100 gives X 32, Y 4096 - 200 = 3896, width 3072 + 32 = 3104 and height 2048 + 16 = 2064.
  // The FPGA then cuts the margin away, down to window_.
  return WriteRegTable(RegList()
                           .Sensor(kCropRows, 1)
                           .Sensor(kCropColumns, 1)
                           .Sensor(kWindowX, window.left * scale, 16)
                           .Sensor(kWindowY, 4096 - window.top * scale, 16)
                           .Sensor(kWindowWidth, window_.width * scale + 32, 16)
                           .Sensor(kWindowHeight, window_.height * scale + 16, 16)
                           .Append(board::OlderCrop(window_, skippedFours, 20 / scale)));
}

// Depends on the window, the pixel depth and the FPGA version, so it has to run again after a
// change of window or depth.
HRESULT Driver::WriteLinePacking() {
  return WriteRegTable(
      board::OlderPacking(window_, Is16BitPipeline(), FpgaVersion() >= kFirstLargeBlockVersion ? 1024 : 512));
}

HRESULT Driver::bSetExpoTime(uint32_t time) {
  const auto lock = Lock();
  // The time becomes a number of lines of the current length, so the same time has to be placed
  // again whenever lineLength_ changes.
  const Shutter shutter = PlaceShutter(ExposureLines(time, kClock, lineLength_), FrameLines(), kShutterRule);
  // The start line goes to the sensor inside the hold, while the frame length is an FPGA register
  // and follows after the release.
  return WriteRegTable(
      Held(RegList().Sensor(kStartLine, shutter.startLine, 17)).Add(board::kOlderFrameLines, shutter.vmax));
}

HRESULT Driver::bSetExpoGain(uint16_t gain) {
  // The register counts tenths of a decibel: a gain of 200 gives 20 * log10(2.84) - 3 = 6.07 dB,
  // written as 60. Gains up to 100 end at 0. The clamp has to come before the cast, as a negative
  // double, or the minus infinity from a gain of 0, cannot be converted to an unsigned integer.
  const double tenthsDb = (20 * std::log10(gain * 0.0142) - 3.0) * 10;
  return WriteRegTable(Held(RegList().Sensor(kGain, static_cast<uint32_t>(std::max(tenthsDb, 0.0)), 9)));
}

HRESULT Driver::bSetPixelFormat(bool /*deep*/) {
  const auto lock = Lock();
  RETURN_IF_FAILED(WriteDeepOutput());
  return FinishFormatChange();
}

// Common end of a format change. The timing comes first because line length and packing depend on
// the format; the flushes follow. Each step runs even if an earlier one failed.
HRESULT Driver::FinishFormatChange() {
  FirstFailure result;
  result += ApplyTiming();
  result += VenFlush();
  Sleep(30);
  result += bFlush();
  Sleep(5);
  return result;
}

// Takes its line length from a table by speed level. The frame is as long as the rows read plus a
// fixed margin, and grows only when the exposure needs it.
class Mdl22Driver final : public Driver {
 public:
  using Driver::Driver;

  HRESULT SwitchResolution(uint8_t resolution, bool /*still*/, bool /*raw*/) override {
    const auto lock = Lock();
    // Has to come before the readout mode, which asks IsBinned() and so depends on the new index.
    Host().SetResolutionIndex(resolution);
    FirstFailure result;
    result += FrameRequest(0);
    result += WriteRegTable({{board::kOlderMode, resolution}, WaitMs(10)});
    result += ApplyReadoutMode();
    // Frames are requested again even if a step above failed, and the failure is still returned.
    return result += FrameRequest(board::kEndless);
  }

  HRESULT bSetSpeed(uint16_t level) override {
    using ByLevel = std::array<uint32_t, 3>;
    constexpr ByLevel kFast{1020, 516, 344};
    constexpr ByLevel kSlow{10000, 5000, 3000};
    constexpr ByLevel kSlowBinned{2560, 1248, 748};
    const auto lock = Lock();
    const ByLevel& lengths = IsFastLink() ? kFast : IsBinned() ? kSlowBinned : kSlow;
    // Sixteen-bit pixels take twice the line: level 1 on a fast link gives 516, or 1032 in the
    // 16-bit pipeline. Levels from 3 up fall back to 1020 on either link, before the same
    // doubling.
    lineLength_ = (level < lengths.size() ? lengths[level] : kIdleLineLength) * (Is16BitPipeline() ? 2 : 1);
    RETURN_IF_FAILED(WriteLinePacking());
    return Write(board::kOlderLineLength, lineLength_);
  }

 private:
  static constexpr uint16_t kIspBayer = 2;
  static constexpr uint32_t kFrameMargin = 80;

  HRESULT InitSensor() override {
    RETURN_IF_FAILED(StartSensor(Resolution()));
    return StartFrames(kIspBayer, board::kIspDemosaic);
  }
  HRESULT bSetRoi(const Rect& roi) override { return WriteWindow(WindowOf(roi)); }
  uint32_t FrameLines() override { return SensorRows() + kFrameMargin; }
  HRESULT ApplyTiming() override { return Host().tSetSpeed(Settings().speed, true); }

  HRESULT WriteWindow(const Rect& window) override {
    // The crop updates window_, which the packing and the frame length need, so the timing is
    // applied after it. bSetRoi therefore needs no timing call of its own.
    RETURN_IF_FAILED(WriteCrop(window, IsBinned() ? 1 : 2));
    return ApplyTiming();
  }
};

constexpr DenoiseMap kDenoise{
    {0x3000, 0x9100, 0x9200, 0x9300, 0x9400, 0x9500, 0x9600, 0x9700, 0x9800, 0x9900, 0x9A00, 0x9B00, 0x9C00, 0x9D00,
     0x9E00, 0x9F00, 0xC300, 0xC100, 0xC200, 0xB300, 0xC400, 0xB500, 0xC600, 0xB700, 0xB800, 0xB900, 0xBA00, 0xBB00},
    0xC500};

// Takes its line length from a bandwidth percentage and stretches the frame to reach the precise
// rate. vmaxMin_ and baseLineLength_ carry the limits from bSetBandwidth to the frame rate
// queries.
class Mdl23Driver final : public Driver {
 public:
  using Driver::Driver;

  HRESULT SwitchResolution(uint8_t resolution, bool still, bool raw) override;
  HRESULT bSetBandwidth(uint8_t percent, bool reapplyRate) override;
  uint32_t bGetMaxFrameRate() override;
  uint32_t bGetMinFrameRate() override;
  HRESULT bSwitchPixelFormat(PixelFormat previous) override;
  HRESULT bSetSharpen(int strength, int radius, int threshold) override;
  HRESULT bSetDenoise(uint8_t level) override { return bWriteRegBulk(DenoiseRegisters(kDenoise, level)); }

 private:
  static constexpr uint32_t kFrameMargin = 60;
  static constexpr uint32_t kLongestFrame = 131'070;
  // Sent to the FPGA only while the sensor starts. InitSensor then replaces it with the real
  // resolution.
  static constexpr uint16_t kStartingMode = 2;
  static constexpr uint16_t kFirstFineSharpenVersion = 0x0607;
  static constexpr uint16_t kFirstFrameMemoryVersion = 0x0608;

  HRESULT InitSensor() override;
  HRESULT bSetRoi(const Rect& roi) override;
  // FrameReciprocal turns a rate into lines here, and lines into a rate in the two frame rate
  // queries. The larger value wins, so a high rate cannot make the frame shorter than its rows
  // need.
  uint32_t FrameLines() override { return std::max(FrameReciprocal(kClock, lineLength_, Precise()), vmaxMin_); }
  HRESULT WriteWindow(const Rect& window) override;
  HRESULT ApplyTiming() override { return bSetBandwidth(Settings().bandwidth, true); }

  bool IsRgb() const { return Settings().pixelFormat == PixelFormat::Rgb888; }
  HRESULT WritePacketLayout();

  // Shortest frame in lines for the current window: 2108 at full height. bSetBandwidth renews it.
  uint32_t vmaxMin_ = 2048 + kFrameMargin;
  // Line length before the bandwidth percentage is applied, kept so that the lowest frame rate
  // does not move with the bandwidth.
  uint32_t baseLineLength_ = kIdleLineLength;
};

HRESULT Mdl23Driver::InitSensor() {
  RETURN_IF_FAILED(StartSensor(kStartingMode));
  RETURN_IF_FAILED(WriteRegTable({{kRgbOutput, IsRgb()}, {board::kOlderMode, Resolution()}}));
  return StartFrames(board::kIspBayer, board::kIspFineDemosaic);
}

HRESULT Mdl23Driver::SwitchResolution(uint8_t resolution, bool /*still*/, bool /*raw*/) {
  const auto lock = Lock();
  Host().SetResolutionIndex(resolution);
  FirstFailure result;
  result += FrameRequest(0);
  Sleep(10);
  result += ApplyReadoutMode();
  result += Write(board::kOlderMode, resolution);
  return result += FrameRequest(board::kEndless);
}

HRESULT Mdl23Driver::bSetRoi(const Rect& roi) {
  FirstFailure result;
  result += WriteWindow(WindowOf(roi));
  // Unlike in Mdl22Driver, WriteWindow leaves the timing alone, so the new height reaches vmaxMin_
  // only through this call.
  return result += ApplyTiming();
}

HRESULT Mdl23Driver::WriteWindow(const Rect& window) {
  RETURN_IF_FAILED(WriteCrop(window, 0));
  RETURN_IF_FAILED(WritePacketLayout());
  return bFlush();
}

HRESULT Mdl23Driver::WritePacketLayout() {
  if (FpgaVersion() < kFirstFrameMemoryVersion) return WriteLinePacking();
  // The usual registers of the frame memory and the packer, gathered on one page.
  const auto onPage = [](uint16_t usual) { return static_cast<uint16_t>(0x1F00 | usual >> 8); };
  const uint32_t bytes = CalcFrameSize(Settings().pixelFormat, window_.width, window_.height);
  // onPage moves the high byte of an address to the low byte of page 0x1F00, so 0x1200 would
  // become 0x1F12. Low bytes are dropped, so registers that share a high byte would collide.
  RETURN_IF_FAILED(bWriteRegBulk(board::Relocated(FrameMemory::InBytes(bytes).Registers(GetRealtime()), onPage)));
  return WriteRegTable(board::Relocated(board::Packing{.restShift = 8}.Registers(bytes), onPage));
}

HRESULT Mdl23Driver::bSetBandwidth(uint8_t percent, bool reapplyRate) {
  const auto lock = Lock();
  vmaxMin_ = SensorRows() + kFrameMargin;
  // Wider pixels need proportionally longer lines: on a slow link at full resolution, three bytes
  // per pixel turn 3000 into 9000.
  baseLineLength_ = (IsFastLink() ? 340 : IsBinned() ? 748 : 3000) * BytesPerPixel(Settings().pixelFormat);
  lineLength_ = LineLengthAt(baseLineLength_, percent);
  FirstFailure result;
  result += WritePacketLayout();
  result += Write(board::kOlderLineLength, lineLength_);
  // After a change of line length the same rate takes another number of lines, so the precise rate
  // is set again unless the caller declines.
  if (reapplyRate) result += Host().SetPrecise(Settings().precise);
  return result;
}

uint32_t Mdl23Driver::bGetMaxFrameRate() {
  const auto lock = Lock();
  return FrameReciprocal(kClock, lineLength_, vmaxMin_);
}

uint32_t Mdl23Driver::bGetMinFrameRate() {
  const auto lock = Lock();
  // The result is a whole number, and adding one keeps the reported minimum above the rate
  // computed for the longest frame.
  return FrameReciprocal(kClock, baseLineLength_, kLongestFrame) + 1;
}

HRESULT Mdl23Driver::bSwitchPixelFormat(PixelFormat /*previous*/) {
  const auto lock = Lock();
  // Both registers are written whatever the previous format was, and before the timing, which
  // depends on the bytes per pixel.
  RETURN_IF_FAILED(WriteRegTable({{reg::kDeepOutput, Is16BitPipeline()}, {kRgbOutput, IsRgb()}}));
  return FinishFormatChange();
}

HRESULT Mdl23Driver::bSetSharpen(int strength, int /*radius*/, int /*threshold*/) {
  // Older FPGA versions take a coarser scale. The division drops the remainder: 100 becomes 6, and
  // strengths below 15 become 0.
  const int level = FpgaVersion() >= kFirstFineSharpenVersion ? strength : strength / 15;
  return WriteRegTable({{0xBC00, level}, {0xBD00, level}});
}

constexpr ModelTraits kMdl22 = Traits({});
constexpr ModelTraits kMdl23 = Traits(kFilterCaps);

constexpr DriverEntry kModels[] = {
    {"Mdl22", MakeDriver<Mdl22Driver, kMdl22>},
    {"Mdl23", MakeDriver<Mdl23Driver, kMdl23>},
};

}  // namespace
}  // namespace orvex::mdl22

// The span points at a constexpr array with static storage, so it stays valid for the whole run
// and the caller frees nothing.
std::span<const orvex::DriverEntry> orvex::Mdl22Family() { return mdl22::kModels; }
