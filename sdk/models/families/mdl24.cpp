// Mdl24 and Mdl59: a colour sensor of 3840 x 2160 pixels that keeps its own timing and can bin by two, behind two
// generations of image processor.

#include "sdk/base/implcfg.h"
#include "sdk/base/model.h"
#include "sdk/models/common/board.h"
#include "sdk/models/common/sensor_timing.h"
#include "sdk/models/families/families.h"
#include "sdk/models/families/mdl24_tables.h"
#include "sdk/usb/first_failure.h"
#include "sdk/usb/registers.h"

namespace orvex::mdl24 {
namespace {

// The sensor.
constexpr uint16_t kStandby = 0x3000;
constexpr uint16_t kHold = 0x3001;
constexpr uint16_t kMasterStop = 0x3002;
constexpr uint16_t kInputClock = 0x3014;
constexpr uint16_t kDataRate = 0x3015;
constexpr uint16_t kReverseColumns = 0x3020;
constexpr uint16_t kReverseRows = 0x3021;
constexpr uint16_t kVmax = 0x3028;
constexpr uint16_t kLineLength = 0x302C;
constexpr uint16_t kConversionGain = 0x3030;
constexpr uint16_t kWindowX = 0x303C;
constexpr uint16_t kWindowWidth = 0x303E;
constexpr uint16_t kWindowY = 0x3044;
constexpr uint16_t kWindowHeight = 0x3046;
constexpr uint16_t kStartLine = 0x3050;
constexpr uint16_t kGain = 0x306C;
constexpr uint16_t kBlackLevel = 0x30DC;

constexpr Size kSensorSize{3840, 2160};
constexpr double kClock = 74.25;
constexpr uint32_t kFrameMargin = 90;
// Frame lengths are written with 20 bits, at most 0xFFFFF. This is that limit less the shutter
// margin of 8, so the longest exposure let through, 0xFFFF6 lines, still fits with its margin.
constexpr uint32_t kTooManyLines = 0xFFFF7;
// Keeps the line length within its 16-bit register. It takes effect for the slowest level on a
// slow link with deep pixels, where 2 * 32800 = 65600 would overflow.
constexpr uint32_t kLongestLine = 0xFFFE;
constexpr ShutterRule kShutterRule{.margin = 8, .earliestLine = 8};

/// Line lengths by speed level.
using ByLevel = std::array<uint32_t, 5>;
// Used for levels of 5 and above, which the tables do not cover.
constexpr uint32_t kLineBeyondLevels = 500;
constexpr ByLevel kSlowLines{32800, 16400, 11000, 8200, 7300};
constexpr ByLevel kSlowBinnedLines{14824, 7412, 3706, 2470, 2174};

// Line lengths for a fast link. Only full resolution has separate lengths for deep pixels; binned
// lines are the same for both depths.
struct FastLines {
  ByLevel full;
  ByLevel fullDeep;
  ByLevel binned;
};

constexpr FastLines kMdl24Lines{
    {3280, 1640, 1100, 820, 730}, {6560, 3280, 2200, 1640, 1460}, {1652, 1092, 826, 650, 546}};
constexpr FastLines kMdl59Lines{
    {3280, 1640, 620, 520, 376}, {6560, 3280, 2200, 1640, 550}, {1652, 1092, 826, 650, 550}};
// Differs from kMdl59Lines only at full resolution without deep pixels, and there only from level
// 2 up.
constexpr FastLines kMdl59Usb30Lines{{3280, 1640, 936, 728, 620}, kMdl59Lines.fullDeep, kMdl59Lines.binned};

RegList Held(const RegList& writes) { return RegList().Sensor(kHold, 1).Append(writes).Sensor(kHold, 0); }
// Master stop comes before standby. Both RunSensor methods undo the two in reverse order, standby
// first.
RegList SensorStop() { return RegList().Sensor(kMasterStop, 1).Sensor(kStandby, 1); }

RegList SensorWindow(int32_t x, int32_t y, Size size) {
  return RegList()
      .Sensor(kWindowX, x, 13)
      .Sensor(kWindowWidth, size.width, 13)
      .Sensor(kWindowY, y, 13)
      .Sensor(kWindowHeight, size.height, 13);
}

// Holds the line length, shutter, gain and black level for both models. A derived class chooses
// through `send` how the timing and gain writes are sent, and reports through SensorRows() how
// many rows its way of cropping makes the sensor read.
class Driver : public SensorDriver {
 public:
  HRESULT bSetExpoTime(uint32_t time) override;
  HRESULT bSetExpoGain(uint16_t gain) override;
  // The register has 10 bits. Outside the 16-bit pipeline 255 is written as 1020; in it the level
  // loses its two lowest bits, so 4000 is written as 1000.
  HRESULT bSetBlackLevel(uint16_t level) override {
    return WriteRegTable(RegList().Sensor(kBlackLevel, Is16BitPipeline() ? level >> 2 : level << 2, 10));
  }

 protected:
  Driver(const DriverArgs& args, const ModelTraits& traits, Send send) : SensorDriver(args, traits), send_(send) {}

  /// The rows that the sensor reads for the current window.
  virtual uint32_t SensorRows() const = 0;

  bool IsBinned() const { return Resolution() != 0; }
  HRESULT WriteLineLength(uint16_t level, const FastLines& fast);
  HRESULT ApplySpeed() { return Host().tSetSpeed(Settings().speed, true); }

  // Size of the current window in output pixels, after binning. The bSetRoi paths set it before
  // they apply the speed, because the frame length is derived from it.
  Size window_ = kSensorSize;

 private:
  const Send send_;
};

HRESULT Driver::WriteLineLength(uint16_t level, const FastLines& fast) {
  const bool deep = Is16BitPipeline();
  const ByLevel& onUsb3 = IsBinned() ? fast.binned : deep ? fast.fullDeep : fast.full;
  const ByLevel& lengths = IsFastLink() ? onUsb3 : IsBinned() ? kSlowBinnedLines : kSlowLines;
  const uint32_t length = level < lengths.size() ? lengths[level] : kLineBeyondLevels;
  // The slow tables have no deep version, so deep pixels double the length here: level 4 at full
  // resolution gives 14600. The fast tables already account for depth. The result stays in
  // lineLength_, which bSetExpoTime needs to turn time into lines.
  lineLength_ = std::min(deep && !IsFastLink() ? 2 * length : length, kLongestLine);
  return Write(send_, Held(RegList().Sensor(kLineLength, lineLength_, 16)));
}

HRESULT Driver::bSetExpoTime(uint32_t time) {
  const auto lock = Lock();
  // Even the shortest time exposes for two lines.
  uint32_t lines = std::max(ExposureLines(time, kClock, lineLength_), 2U);
  // What does not fit the frame-length register is counted in longer lines.
  uint32_t length = lineLength_;
  // Halving the lines while doubling their length keeps the exposure time, apart from an odd line
  // lost in the division: 2,000,000 lines of 1100 become 1,000,000 of 2200. lineLength_ itself is
  // not changed, so the next exposure starts from the length of the speed level.
  for (; lines >= kTooManyLines; lines /= 2) length *= 2;
  const Shutter shutter = PlaceShutter(lines, SensorRows() + kFrameMargin, kShutterRule);
  // All three values share one hold, since they only make sense together. The line length is
  // written every time, which also restores the normal one after a long exposure.
  return Write(send_, Held(RegList()
                               .Sensor(kStartLine, shutter.startLine, 20)
                               .Sensor(kVmax, shutter.vmax, 20)
                               .Sensor(kLineLength, length, 16)));
}

HRESULT Driver::bSetExpoGain(uint16_t gain) {
  constexpr double kHighConversionFloor = 1.67;
  constexpr double kStepsPerDecade = 20 / 0.3;
  // One step is 0.3 dB. When PlCgIsLcg() is true, a gain of 100 gives 0 and 200 gives 20.07,
  // written as 20. Lower gains turn negative, and a gain of 0 gives minus infinity, so the value
  // is clamped before it is cast to unsigned.
  const double steps = std::log10((PlCgIsLcg() ? 1.0 : kHighConversionFloor) * 0.01 * gain) * kStepsPerDecade;
  return Write(send_, Held(RegList().Sensor(kGain, static_cast<uint32_t>(std::max(steps, 0.0)), 11)));
}

// Sends its writes as Singles. The sensor crops at full resolution and the FPGA when binned, which
// is why the window rule, the rows read and bSetRoi each distinguish the two cases.
class Mdl24Driver final : public Driver {
 public:
  Mdl24Driver(const DriverArgs& args, const ModelTraits& traits) : Driver(args, traits, Send::Singles) {}

  HRESULT SwitchResolution(uint8_t resolution, bool still, bool raw) override;
  HRESULT bSetSpeed(uint16_t level) override;
  HRESULT bSetCG(uint8_t mode) override;
  HRESULT bSetPixelFormat(bool deep) override;
  HRESULT bGetTemperature(int16_t& temperature) override;
  Rect bAdjustRoi(const Rect& roi) override {
    // The step of 4 goes with bSetRoi, which divides the left edge by 4 when binned and would drop
    // a remainder.
    constexpr RoiRule kBinnedRoi{.xStep = 4, .yStep = 4, .minWidth = 4, .minHeight = 4};
    return AlignRoi(roi, IsBinned() ? kBinnedRoi : traits_.roi, GetResolution());
  }

 private:
  HRESULT InitSensor() override;
  void StopSensor() override { WriteRegTable(SensorStop().Wait(20)); }
  HRESULT bSetRoi(const Rect& roi) override;
  // When binned, the sensor still reads its full height and the FPGA crops, so a smaller region
  // does not shorten the frame.
  uint32_t SensorRows() const override { return IsBinned() ? kSensorSize.height : window_.height; }

  // The sensor's reversal is used only for both flips together, a half turn. A single flip leaves
  // the sensor in its normal orientation.
  bool IsTurned() const { return Config().hFlip && Config().vFlip; }
  HRESULT ApplyReadoutMode();
  HRESULT RunSensor() { return WriteRegTable(RegList().Sensor(kStandby, 0).Wait(20).Sensor(kMasterStop, 0)); }
};

HRESULT Mdl24Driver::InitSensor() {
  RegList list;
  list.Wait(100).Sensor(kInputClock, 0).Sensor(kDataRate, 3).AppendSensor(kMdl24StartTable);
  // Columns are reversed in the normal orientation and read straight in the turned one. bSetRoi
  // mirrors the window's x to match, so the two must change together.
  list.Add(reg::kDeepOutput, Is16BitPipeline()).Sensor(kReverseColumns, !IsTurned());
  if (IsTurned()) list.Sensor(kReverseRows, 1);
  RETURN_IF_FAILED(WriteRegTable(list));
  // Mode, window and speed are written while the sensor has yet to be released by RunSensor, and
  // the stream is enabled last.
  RETURN_IF_FAILED(ApplyReadoutMode());
  RETURN_IF_FAILED(RunSensor());
  RETURN_IF_FAILED(bIspSetup(board::kIspBayer, board::kIspFineDemosaic));
  return Write(reg::kStreamEnable, 1);
}

HRESULT Mdl24Driver::ApplyReadoutMode() {
  RETURN_IF_FAILED(WriteRegTable(RegList{{board::kOlderMode, IsBinned()}}.Append(Mdl24ModeTable(IsBinned()))));
  return bSetRoi({});
}

HRESULT Mdl24Driver::SwitchResolution(uint8_t resolution, bool /*still*/, bool /*raw*/) {
  const auto lock = Lock();
  // Everything below asks IsBinned(), so the index has to change first.
  Host().SetResolutionIndex(resolution);
  FirstFailure result;
  result += WriteRegTable(SensorStop().Wait(20));
  result += ApplyReadoutMode();
  Sleep(25);
  // The sensor is started again even if a step above failed, so a failed switch does not by itself
  // leave it stopped.
  return result += RunSensor();
}

// At full resolution the sensor crops, before it reverses columns or rows. Binned, the FPGA crops.
HRESULT Mdl24Driver::bSetRoi(const Rect& roi) {
  constexpr int32_t kMargin = 48;
  const Rect window = WindowOf(roi);
  window_ = window.Extent();
  // An example without the turn: a 1024 x 800 window at left 256, top 200 gives x = 3840 - 1280 =
  // 2560 and y = 200. With the turn it gives x = 256 and y = 2160 - 1000 = 1160.
  const int32_t x = IsTurned() ? window.left : kSensorSize.width - window.right;
  const int32_t y = IsTurned() ? kSensorSize.height - window.bottom : window.top;
  // When binned, only the FPGA crop is written: left 400 and top 100 become 101 and 118. At full
  // resolution the sensor reads 48 columns and rows more than asked for, and the FPGA cuts the
  // result to window_.
  RETURN_IF_FAILED(WriteRegTable(IsBinned() ? board::OlderCrop(window_, window.left / 4 + 1, window.top + 18)
                                            : SensorWindow(x, y, {window_.width + kMargin, window_.height + kMargin})
                                                  .Append(board::OlderCrop(window_, 11, 34))));
  // Applied last, since the frame length follows from the rows of the window set above.
  return ApplySpeed();
}

HRESULT Mdl24Driver::bSetSpeed(uint16_t level) {
  const auto lock = Lock();
  return WriteLineLength(level, kMdl24Lines);
}

HRESULT Mdl24Driver::bSetCG(uint8_t mode) {
  const auto lock = Lock();
  RETURN_IF_FAILED(WriteSensor(kConversionGain, mode != 0));
  // bSetExpoGain computes its steps according to PlCgIsLcg(), so the gain has to be applied again
  // after the conversion gain changes.
  return Host().CallExpoGain();
}

HRESULT Mdl24Driver::bSetPixelFormat(bool deep) {
  const auto lock = Lock();
  RETURN_IF_FAILED(Write(reg::kDeepOutput, deep));
  // Line lengths differ by depth, so the speed level is applied again.
  return ApplySpeed();
}

HRESULT Mdl24Driver::bGetTemperature(int16_t& temperature) {
  constexpr uint8_t kBoardTemperatureRequest = 0x28;
  uint16_t word = 0;
  // On failure `temperature` keeps its old value, and the caller gets E_FAIL whatever the cause.
  if (FAILED(QueryWord(kBoardTemperatureRequest, 0, 0, word))) return E_FAIL;
  // The reading sits in the upper 11 bits and is signed, so the cast has to come before the shift.
  // 0x1900 gives 200 eighths, which is 250 tenths. 0xFF00 gives -8 eighths, which is -10 tenths.
  const int eighths = static_cast<int16_t>(word) >> 5;
  temperature = static_cast<int16_t>(eighths * 10 / 8);
  return S_OK;
}

// Sends its writes as Triples. The sensor crops in both modes, and the frame memory is laid out by
// frame size, so changes of window, mode or depth are made with the frames held.
class Mdl59Driver final : public Driver {
 public:
  Mdl59Driver(const DriverArgs& args, const ModelTraits& traits) : Driver(args, traits, Send::Triples) {}

  HRESULT SwitchResolution(uint8_t resolution, bool still, bool raw) override;
  HRESULT bSetSpeed(uint16_t level) override;
  HRESULT bSetCG(uint8_t mode) override;
  HRESULT bSetPixelFormat(bool deep) override;

 private:
  HRESULT InitSensor() override;
  void StopSensor() override { bWriteHwBulk(SensorStop()); }
  HRESULT bSetRoi(const Rect& roi) override;
  // The sensor window shrinks with the region in both modes, and a binned row takes two sensor
  // rows.
  uint32_t SensorRows() const override { return window_.height * (IsBinned() ? 2 : 1); }

  HRESULT WriteModeTable();
  HRESULT WriteWindow(const Rect& window);
  HRESULT WriteFrameLayout();
  HRESULT RunSensor() { return bWriteHwBulk(RegList().Sensor(kStandby, 0).Sensor(kMasterStop, 0)); }
  HRESULT HoldFrames() { return WriteRegTable({{reg::kFifoHold, 1}, WaitMs(1)}); }
  HRESULT ReleaseFrames();
};

HRESULT Mdl59Driver::InitSensor() {
  RETURN_IF_FAILED(bWriteHwBulk(SensorStop()));
  RETURN_IF_FAILED(bWriteHwBulk(RegList().Sensor(kInputClock, 0)));
  // The start table belongs here; see mdl24_tables.h.
  RETURN_IF_FAILED(WriteDeepOutput());
  // Also writes the window, the frame layout and the speed. No hold is taken here, because the
  // stream is enabled only at the end.
  RETURN_IF_FAILED(WriteModeTable());
  RETURN_IF_FAILED(RunSensor());
  RETURN_IF_FAILED(bIspSetup(board::kIspBayer, board::kIspDemosaic));
  return Write(reg::kStreamEnable, 1);
}

HRESULT Mdl59Driver::WriteModeTable() {
  RETURN_IF_FAILED(bWriteHwBulk(Mdl59ModeTable(IsBinned(), Is16BitPipeline()).Add(board::kMode, IsBinned())));
  return WriteWindow(WindowOf({}));
}

// The sensor crops, in its own pixels and with a margin. Its columns count from the right.
HRESULT Mdl59Driver::WriteWindow(const Rect& window) {
  window_ = window.Extent();
  const int32_t scale = IsBinned() ? 2 : 1;
  // The extra pixels are added before scaling. The whole picture reads 3856 x 2208 at full
  // resolution and, from 1920 x 1080 binned, 3872 x 2176. The FPGA crop then brings it down to
  // window_.
  const Size read{(window_.width + 16) * scale, (window_.height + (IsBinned() ? 8 : 48)) * scale};
  RETURN_IF_FAILED(WriteFrameLayout());
  // Binned, a window with its right edge at 1000 and its top at 50 starts at x = 3840 - 2000 =
  // 1840 and y = 100.
  RETURN_IF_FAILED(bWriteHwBulk(SensorWindow(kSensorSize.width - window.right * scale, window.top * scale, read)
                                    .Append(board::Crop(window_, 2, IsBinned() ? 10 : 22))));
  return ApplySpeed();
}

HRESULT Mdl59Driver::WriteFrameLayout() {
  // The size depends on both window and depth, so window_ has to be current before this runs.
  const uint32_t bytes = FrameBytes(window_, Is16BitPipeline());
  RETURN_IF_FAILED(WriteFrameMemory(Send::Triples, FrameMemory::InBytes(bytes)));
  return bWriteHwBulk(board::Packing{.unit = 64}.Registers(bytes));
}

HRESULT Mdl59Driver::ReleaseFrames() {
  FirstFailure result;
  // The flush happens while the hold is still on, and only then are frames let through.
  result += VenFlush();
  return result += Write(reg::kFifoHold, 0);
}

HRESULT Mdl59Driver::bSetRoi(const Rect& roi) {
  FirstFailure result;
  result += HoldFrames();
  result += WriteWindow(WindowOf(roi));
  // Runs even if the window failed, so that an error does not leave the frames held.
  return result += ReleaseFrames();
}

HRESULT Mdl59Driver::SwitchResolution(uint8_t resolution, bool /*still*/, bool /*raw*/) {
  const auto lock = Lock();
  FirstFailure result;
  result += HoldFrames();
  Host().SetResolutionIndex(resolution);
  result += bWriteHwBulk(SensorStop());
  result += WriteModeTable();
  result += RunSensor();
  return result += ReleaseFrames();
}

HRESULT Mdl59Driver::bSetSpeed(uint16_t level) {
  const auto lock = Lock();
  // The frame layout is written here too, because bSetPixelFormat does not write it itself and
  // goes through ApplySpeed after a change of depth.
  RETURN_IF_FAILED(WriteFrameLayout());
  return WriteLineLength(level,
                         GetModel().Has(ModelFlag::Usb32OverUsb30 | ModelFlag::Usb30) ? kMdl59Usb30Lines : kMdl59Lines);
}

HRESULT Mdl59Driver::bSetCG(uint8_t mode) {
  const auto lock = Lock();
  FirstFailure result;
  // The conversion gain is switched with the sensor in standby. The next write ends standby even
  // if this one failed, and the gain is applied last.
  result += WriteRegTable(RegList().Sensor(kStandby, 1).Sensor(kConversionGain, mode != 0));
  result += WriteSensor(kStandby, 0);
  return result += Host().CallExpoGain();
}

HRESULT Mdl59Driver::bSetPixelFormat(bool deep) {
  const auto lock = Lock();
  FirstFailure result;
  result += HoldFrames();
  // Only full resolution has a separate depth table. It is written before the FPGA's output depth
  // changes, and the frames stay held throughout.
  if (!IsBinned()) result += bWriteHwBulk(Mdl59DepthTable(deep));
  result += Write(reg::kDeepOutput, deep);
  result += ApplySpeed();
  return result += ReleaseFrames();
}

constexpr ModelTraits kMdl24{.chipId = {.reg = 0xFFFF, .value = 0x585C},
                             .versionRegister = 0xFEFF,
                             .hasIo = false,
                             .lineLength = 1000,
                             .trailer = {.length = 60, .sequenceAt = 40, .clockAt = 48, .ticksPerUs = 102.86},
                             .roi = {.xStep = 16, .yStep = 4, .minWidth = 256, .minHeight = 372},
                             .realtime = RealtimeBy::Flag};

constexpr ModelTraits kMdl59{.chipId = {.reg = 0},
                             .versionRegister = 0xFEFF,
                             .hasFwLevel = false,
                             .hasIo = false,
                             .lineLength = 1000,
                             .trailer = {.length = 64, .ticksPerUs = 200},
                             .roi = {.xStep = 64, .yStep = 4, .minWidth = 256, .minHeight = 32}};

constexpr DriverEntry kModels[] = {
    {"Mdl24", MakeDriver<Mdl24Driver, kMdl24>},
    {"Mdl59", MakeDriver<Mdl59Driver, kMdl59>},
};

}  // namespace
}  // namespace orvex::mdl24

// The span refers to a static constexpr array, so it never dangles and passes no ownership.
std::span<const orvex::DriverEntry> orvex::Mdl24Family() { return mdl24::kModels; }
