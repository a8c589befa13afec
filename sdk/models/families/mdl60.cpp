// Mdl60 and Mdl61: two colour sensors of twenty megapixels, which can bin by two and by three, on one board with an
// image processor.

#include "sdk/base/log.h"
#include "sdk/models/common/board.h"
#include "sdk/models/common/sensor_timing.h"
#include "sdk/models/families/families.h"
#include "sdk/models/families/mdl60_tables.h"
#include "sdk/usb/first_failure.h"
#include "sdk/usb/registers.h"

namespace orvex::mdl60 {
namespace {

// Drives two sensors on a shared board by turning a window, a speed, an exposure and a gain into
// register lists. BoardDriver keeps the window size and sizes the frame memory from it, and the
// two final classes add each sensor's own start, window and shutter arithmetic. A new mode goes
// from the board's mode register to the sensor's table, then to the window, then to the line
// length. Exposure counts in lineLength_ and window_, so those have to be current before it is
// computed. The constants at the end tie each class to its traits and stop list, and Mdl60Family
// hands them out.
constexpr double kClock = 72;
// Both sensors have this register at the same address but take different values: Mdl61 gets 0 and
// 1, while Mdl60 also gets 0x80 and 0x82 on power-up and 0x0B on stop.
constexpr PortReg kStandby{0x1000, 0x00};
constexpr PortReg kClockStop{0x1000, 0x01};

// Holds the trailer, the clock and the smallest window for both models, so a change in here
// reaches both. What differs between them comes in as a parameter.
constexpr ModelTraits Traits(uint16_t chipId, uint32_t lineLength, Capabilities caps, int32_t xStep,
                             std::span<const RegPair> stop) {
  return {.chipId = {.value = chipId},
          .versionRegister = 0xFEFF,
          .clockPerUs = kClock,
          .lineLength = lineLength,
          .caps = caps,
          .trailer = {.length = 64, .ticksPerUs = 297},
          .roi = {.xStep = xStep, .yStep = 4, .minWidth = 128, .minHeight = 32},
          .stop = stop};
}

/// The board exists only with SuperSpeed, so there is no timing for USB 2.0.
class BoardDriver : public SensorDriver {
 public:
  // The window starts as the full resolution, so window_ has a usable size before the first
  // WriteWindow.
  BoardDriver(const DriverArgs& args, const ModelTraits& traits)
      : SensorDriver(args, traits), window_(GetResolution()) {}

 protected:
  // Depends on window_ and on the sample depth, so it has to run again after either of them
  // changes.
  HRESULT WriteFrameTiming() {
    const uint32_t bytes = FrameBytes(window_, Is16BitPipeline());
    RETURN_IF_FAILED(WriteFrameMemory(Send::Triples, FrameMemory::InBytes(bytes)));
    return bWriteHwBulk(FramePacking(bytes));
  }

  // Every hold needs a ReleaseFrames after it, or the FIFO stays held. The wait follows the hold
  // in the same table.
  HRESULT HoldFrames(uint16_t waitMs) { return WriteRegTable({{reg::kFifoHold, 1}, WaitMs(waitMs)}); }

  // Flushes while the FIFO is still held, then lets it go. The hold is lifted even if the flush
  // fails.
  HRESULT ReleaseFrames() {
    FirstFailure result;
    result += VenFlush();
    return result += Write(reg::kFifoHold, 0);
  }

  // In pixels of the current mode, after binning. After construction only the WriteWindow methods
  // change it; frame memory, shutter and frame rates are worked out from it.
  Size window_;
};

// Runs freely or not at all: board::kFrameFlow is either 0 or kEndless here. Window start, shutter
// and gain go to both sensor pages with equal values, so a new setting of that kind has to loop
// over kPages too.
class Mdl60Driver final : public BoardDriver {
 public:
  using BoardDriver::BoardDriver;

  HRESULT SwitchResolution(uint8_t resolution, bool still, bool raw) override;
  HRESULT bSetExpoTime(uint32_t time) override;
  HRESULT bSetExpoGain(uint16_t gain) override;
  HRESULT bSetSpeed(uint16_t level) override;
  HRESULT bSetPixelFormat(bool deep) override;
  // Scales the level by four in opposite directions: 10 is written as 40 in the shallow pipeline,
  // and 40 as 10 in the 16-bit one.
  HRESULT bSetBlackLevel(uint16_t level) override {
    return Write(kBlackLevel.Set(Is16BitPipeline() ? level >> 2 : level << 2));
  }

 private:
  static constexpr PortReg kLineLength{0x1000, 0x10};
  static constexpr PortReg kGainRange{0x1000, 0x98};
  static constexpr PortReg kBlackLevel{0x1001, 0x3E};
  static constexpr PortReg kPowerStep{0x1004, 0xEB};
  // The sensor has two halves, each with a page of these.
  static constexpr uint16_t kPages[] = {0x1001, 0x1002};
  static constexpr uint8_t kStartLine = 0x20;
  static constexpr uint8_t kWindowStart = 0x4E;
  static constexpr uint8_t kRowsLeftOut = 0x50;
  static constexpr uint8_t kGain = 0x7E;

  // One row for each resolution index, in the order full, two by two, three by three. Resolution()
  // is used as the index without a check, so it must stay below 3.
  struct Mode {
    int32_t rows;          ///< That the sensor has.
    int32_t startStep;     ///< Rows in one unit of the window's start.
    int32_t leftOutStep;   ///< And in one unit of the rows left out.
    int32_t skippedFours;  ///< Of columns.
    int32_t skippedRows;
    // The window height is divided by this to get the lines of a frame, before frameMargin is
    // added.
    uint32_t rowsAtOnce;
    uint32_t frameMargin;
  };
  static constexpr Mode kModes[] = {
      {3672, 8, 8, 29, 0x25, 2, 56}, {1836, 4, 4, 14, 0x11, 1, 56}, {1227, 4, 4, 11, 0x12, 1, 786}};

  HRESULT InitSensor() override;
  void StopSensor() override { bWriteHwBulk(RegList(traits_.stop)); }
  HRESULT bSetRoi(const Rect& roi) override;

  bool IsThreeByThree() const { return Resolution() == 2; }
  HRESULT PowerUp();
  HRESULT WriteModeTable();
  HRESULT WriteWindow(const Rect& window);
  HRESULT ApplySpeed() { return Host().tSetSpeed(Settings().speed, true); }
  HRESULT StopFrames();
  HRESULT RunFrames();
};

// Frame flow is 0 during the whole setup and becomes endless only in the last write, so a step
// that fails returns with the flow still off.
HRESULT Mdl60Driver::InitSensor() {
  RETURN_IF_FAILED(Write(board::kFrameFlow, 0));
  RETURN_IF_FAILED(PowerUp());
  RETURN_IF_FAILED(WriteDeepOutput());
  RETURN_IF_FAILED(WriteModeTable());
  RETURN_IF_FAILED(bIspSetup(board::kIspBayer, board::kIspDemosaic));
  return WriteRegTable({WaitMs(10), {board::kFrameFlow, board::kEndless}});
}

// Leaves kStandby at 0x80. WriteModeTable clears it once the tables and the window are in, so this
// has to come first.
HRESULT Mdl60Driver::PowerUp() {
  return WriteRegTable({kPowerStep.Set(0x0F), kStandby.Set(0x82), WaitMs(10), kPowerStep.Set(0), WaitMs(1),
                        kStandby.Set(0x80), WaitMs(7)});
}

// Leaves the sensor running.
HRESULT Mdl60Driver::WriteModeTable() {
  RETURN_IF_FAILED(Write(board::kMode, Resolution()));
  RETURN_IF_FAILED(bWriteHwBulk(IsThreeByThree() ? RegList(kMdl60ThreeByThreeTable) : RegList(kMdl60ModeTable)));
  // The window is made from an empty rectangle, so a region set earlier does not outlive a change
  // of mode.
  RETURN_IF_FAILED(WriteWindow(WindowOf({})));
  return WriteRegTable({WaitMs(1), kStandby.Set(0), kClockStop.Set(0), {reg::kStreamEnable, 1}});
}

HRESULT Mdl60Driver::WriteWindow(const Rect& window) {
  // Must come before WriteFrameTiming, which takes the frame's bytes from window_.
  window_ = window.Extent();
  const Mode& mode = kModes[Resolution()];
  RegList list;
  for (const uint16_t page : kPages) {
    // In the full mode, a window at row 80 with 1000 rows starts at 80 / 8 = 10 and leaves out
    // (3672 - 1000) / 8 = 334.
    list.Add(PortReg{page, kWindowStart}, window.top / mode.startStep, 12)
        .Add(PortReg{page, kRowsLeftOut}, (mode.rows - window_.height) / mode.leftOutStep, 12);
  }
  RETURN_IF_FAILED(WriteFrameTiming());
  // The crop counts columns in fours: a left edge of 64 in the full mode gives 64 / 4 + 29 = 45.
  RETURN_IF_FAILED(
      bWriteHwBulk(list.Append(board::Crop(window_, window.left / 4 + mode.skippedFours, mode.skippedRows))));
  return ApplySpeed();
}

HRESULT Mdl60Driver::StopFrames() {
  RETURN_IF_FAILED(HoldFrames(1));
  return Write(board::kFrameFlow, 0);
}

// Undoes StopFrames. Both steps run even if the first one fails, so the flow is not left at 0 for
// that reason.
HRESULT Mdl60Driver::RunFrames() {
  FirstFailure result;
  result += ReleaseFrames();
  return result += WriteRegTable({WaitMs(10), {board::kFrameFlow, board::kEndless}});
}

// Each step runs whatever the earlier ones returned, so a window that fails to write still ends
// with RunFrames.
HRESULT Mdl60Driver::bSetRoi(const Rect& roi) {
  FirstFailure result;
  result += StopFrames();
  result += WriteWindow(WindowOf(roi));
  // WriteWindow returns before its own ApplySpeed when one of its writes fails; this call applies
  // the speed in that case too.
  result += ApplySpeed();
  return result += RunFrames();
}

HRESULT Mdl60Driver::bSetPixelFormat(bool /*deep*/) {
  const auto lock = Lock();
  FirstFailure result;
  result += StopFrames();
  result += WriteDeepOutput();
  // Line lengths depend on the depth, so the speed is applied again: level 0 has lines of 2000 in
  // the shallow pipeline and 4000 in the 16-bit one.
  result += ApplySpeed();
  return result += RunFrames();
}

HRESULT Mdl60Driver::SwitchResolution(uint8_t resolution, bool /*still*/, bool /*raw*/) {
  const auto lock = Lock();
  FirstFailure result;
  result += StopFrames();
  // Comes before the tables, since WriteModeTable, WriteWindow and the speed choose their values
  // by Resolution().
  Host().SetResolutionIndex(resolution);
  result += PowerUp();
  result += WriteModeTable();
  return result += RunFrames();
}

HRESULT Mdl60Driver::bSetSpeed(uint16_t level) {
  using ByLevel = std::array<uint32_t, 4>;
  constexpr ByLevel kLines{2000, 1600, 795, 795};
  constexpr ByLevel kDeepLines{4000, 3200, 1600, 795};
  constexpr ByLevel kThreeByThreeLines{600, 400, 300, 795};
  constexpr uint32_t kThreeByThreeSensorLine = 784;

  const auto lock = Lock();
  // Three by three wins over depth, so its lengths hold for both pipelines. A level past the end
  // takes the last entry: 9 is treated as 3.
  const ByLevel& lengths = IsThreeByThree() ? kThreeByThreeLines : Is16BitPipeline() ? kDeepLines : kLines;
  lineLength_ = lengths[std::min<size_t>(level, lengths.size() - 1)];
  RETURN_IF_FAILED(WriteFrameTiming());
  // Board and sensor get the same line length except in three by three, where the sensor stays at
  // 784 and only the board follows the level.
  return bWriteHwBulk(RegList{{board::kLineLength, lineLength_}}.Add(
      kLineLength, IsThreeByThree() ? kThreeByThreeSensorLine : lineLength_, 12));
}

HRESULT Mdl60Driver::bSetExpoTime(uint32_t time) {
  const auto lock = Lock();
  const Mode& mode = kModes[Resolution()];
  // The exposure is at least 4 lines. The frame length is the window's lines plus the margin: 1000
  // rows give 1000 / 2 + 56 = 556 in the full mode, but 1000 + 786 = 1786 in three by three.
  const Shutter shutter = PlaceShutter(std::max(ExposureLines(time, kClock, lineLength_), 4U),
                                       window_.height / mode.rowsAtOnce + mode.frameMargin,
                                       {.margin = 15, .earliestLine = 15, .maxVmax = UINT32_MAX});
  RegList list;
  for (const uint16_t page : kPages) list.Add(PortReg{page, kStartLine}, shutter.startLine, 16);
  return bWriteHwBulk(list.Add(board::kFrameLines, shutter.vmax));
}

HRESULT Mdl60Driver::bSetExpoGain(uint16_t gain) {
  constexpr uint32_t kHighRange = 1324;
  const auto lock = Lock();
  // Gain 100 gives 204800 / 123 = 1665 and so code 383, in the range chosen by 0xE7. The code
  // passes 1324 at gain 260, where it is 1325 and the range register gets 0.
  const uint32_t code = 2048 - 204'800 / (gain + 23U);
  RETURN_IF_FAILED(Write(kGainRange.Set(code < kHighRange ? 0xE7 : 0)));
  RegList list;
  for (const uint16_t page : kPages) list.Add(PortReg{page, kGain}, code, 12);
  return bWriteHwBulk(list);
}

// Derives its timing from a bandwidth and a frame rate, where Mdl60Driver uses speed levels.
// board::kFrameFlow also serves as the trigger: 0 holds frames back, a count lets that many go,
// kEndless runs freely.
class Mdl61Driver final : public BoardDriver {
 public:
  using BoardDriver::BoardDriver;

  HRESULT bStartStream() override;
  HRESULT SwitchResolution(uint8_t resolution, bool still, bool raw) override;
  HRESULT bSetExpoTime(uint32_t time) override;
  HRESULT bSetExpoGain(uint16_t gain) override;
  HRESULT bSetBandwidth(uint8_t percent, bool reapplyRate) override;
  uint32_t bGetMaxFrameRate() override;
  uint32_t bGetMinFrameRate() override;
  HRESULT bSetPixelFormat(bool deep) override;
  HRESULT bSetTrigger(TriggerMode previous) override;
  HRESULT bTrigger(uint16_t count) override;
  HRESULT bSetBlackLevel(uint16_t level) override {
    return WriteRegTable(RegList().Add(kBlackLevel, Is16BitPipeline() ? level : level << 4, 11));
  }

  // Public because kMdl61Stop, outside the class, needs it.
  static constexpr PortReg kOutputEnable{0x1000, 0x02};

 private:
  static constexpr PortReg kReadoutMode{0x1000, 0x03};
  static constexpr PortReg kStartLine{0x1000, 0x0E};
  static constexpr PortReg kWindowStart{0x1000, 0x1C};
  static constexpr PortReg kWindowRows{0x1000, 0x1E};
  static constexpr PortReg kGain{0x1000, 0x26};
  static constexpr PortReg kSecondGain{0x1000, 0x28};
  static constexpr PortReg kBlackLevel{0x1000, 0x54};
  static constexpr uint32_t kFrameMargin = 180;
  static constexpr uint32_t kLongestFrame = 32'764;

  struct Mode {
    uint8_t readoutMode;
    int32_t firstRow;  ///< In the mode's own rows, as is `rowMargin`.
    int32_t rowMargin;
    // Added to the left edge before the division by 4, unlike the skippedFours of Mdl60Driver.
    int32_t skippedColumns;
    int32_t skippedRows;
    uint32_t line;
    uint32_t deepLine;
    // Exposures are whole multiples of this, and three of them make the shutter's margin and its
    // earliest line.
    uint32_t shutterStep;
  };
  static constexpr Mode kModes[] = {
      {0x0E, 86, 56, 64, 99, 370, 740, 4}, {0x03, 26, 44, 36, 65, 292, 600, 2}, {0x05, 18, 56, 24, 55, 200, 400, 4}};

  HRESULT InitSensor() override;
  HRESULT bSetRoi(const Rect& roi) override;
  HRESULT SetBurstCounter(uint16_t count) override;

  HRESULT WriteModeTable(bool reapplyRate);
  HRESULT WriteWindow(const Rect& window, bool reapplyRate);
  HRESULT WriteExposure(uint32_t time, uint32_t rate);
  HRESULT ArmTrigger(bool on);

  // Shortest frame in lines. bSetBandwidth replaces this first value with the window height plus
  // kFrameMargin, so 1000 rows give 1180.
  uint32_t vmaxMin_ = 4224;
  // Line length before the bandwidth is applied. The lowest frame rate uses it, and so does not
  // move with the bandwidth.
  uint32_t baseLineLength_ = traits_.lineLength;
};

// The output is enabled only after standby and clock stop are lifted and the clock table is
// written, with waits between.
HRESULT Mdl61Driver::InitSensor() {
  RETURN_IF_FAILED(WriteDeepOutput());
  RETURN_IF_FAILED(WriteModeTable(true));
  RETURN_IF_FAILED(WriteRegTable({kStandby.Set(0), WaitMs(1), kClockStop.Set(0), WaitMs(20)}));
  RETURN_IF_FAILED(bWriteHwBulk(RegList(kMdl61ClockTable)));
  RETURN_IF_FAILED(WriteRegTable({WaitMs(20), kOutputEnable.Set(1)}));
  return bIspSetup(board::kIspBayer, board::kIspDemosaic);
}

HRESULT Mdl61Driver::WriteModeTable(bool reapplyRate) {
  RETURN_IF_FAILED(Write(board::kMode, Resolution()));
  RETURN_IF_FAILED(bWriteHwBulk(RegList{kReadoutMode.Set(kModes[Resolution()].readoutMode)}.Append(kMdl61ModeTable)));
  return WriteWindow(WindowOf({}), reapplyRate);
}

HRESULT Mdl61Driver::WriteWindow(const Rect& window, bool reapplyRate) {
  window_ = window.Extent();
  const Mode& mode = kModes[Resolution()];
  const int32_t binning = Resolution() + 1;
  RETURN_IF_FAILED(WriteFrameTiming());
  // The start is scaled by the bin factor but the height is not. In two by two, a window at row
  // 100 with 1000 rows starts at (100 + 26) * 2 = 252 and reads 1000 + 44 rows; a left edge of 64
  // crops at (64 + 36) / 4 = 25.
  RETURN_IF_FAILED(
      bWriteHwBulk(RegList()
                       .Add(kWindowStart, (window.top + mode.firstRow) * binning, 12)
                       .Add(kWindowRows, window_.height + mode.rowMargin, 12)
                       .Append(board::Crop(window_, (window.left + mode.skippedColumns) / 4, mode.skippedRows))));
  return bSetBandwidth(Settings().bandwidth, reapplyRate);
}

// Recomputes everything that hangs on window, mode and depth, which is why the window, format and
// resolution changes end up here. The rate is set again only after the new line length and
// shortest frame are stored, because its limits come from them.
HRESULT Mdl61Driver::bSetBandwidth(uint8_t percent, bool reapplyRate) {
  const auto lock = Lock();
  const Mode& mode = kModes[Resolution()];
  const bool deep = Is16BitPipeline();
  vmaxMin_ = window_.height + kFrameMargin;
  baseLineLength_ = deep ? mode.deepLine : mode.line;
  lineLength_ = LineLengthAt(baseLineLength_, percent);
  FirstFailure result;
  result += WriteFrameTiming();
  result += WriteRegTable({{board::kLineLength, lineLength_}, {board::kPacing, deep ? 800 : 400}});
  if (reapplyRate) result += Host().SetPrecise(Settings().precise);
  return result;
}

uint32_t Mdl61Driver::bGetMaxFrameRate() {
  const auto lock = Lock();
  // The same helper works both ways: here a frame length gives a rate, and in WriteExposure a rate
  // gives a frame length.
  return FrameReciprocal(kClock, lineLength_, vmaxMin_);
}

uint32_t Mdl61Driver::bGetMinFrameRate() {
  const auto lock = Lock();
  // One more than the rate of the longest frame, so a frame at this rate does not exceed
  // kLongestFrame.
  return FrameReciprocal(kClock, baseLineLength_, kLongestFrame) + 1;
}

HRESULT Mdl61Driver::bSetRoi(const Rect& roi) {
  FirstFailure result;
  result += HoldFrames(1);
  result += WriteWindow(WindowOf(roi), true);
  result += bSetBandwidth(Settings().bandwidth, true);
  return result += ReleaseFrames();
}

// The depth picks between line and deepLine, 370 or 740 in the full mode, so the bandwidth has to
// be applied after the new depth is written.
HRESULT Mdl61Driver::bSetPixelFormat(bool /*deep*/) {
  const auto lock = Lock();
  FirstFailure result;
  result += HoldFrames(10);
  result += WriteDeepOutput();
  result += WriteFrameTiming();
  result += bSetBandwidth(Settings().bandwidth, true);
  return result += ReleaseFrames();
}

// A still is taken as fast as can be, and leaves the video's frame rate alone.
HRESULT Mdl61Driver::SwitchResolution(uint8_t resolution, bool still, bool /*raw*/) {
  const auto lock = Lock();
  Host().SetResolutionIndex(resolution);
  FirstFailure result;
  result += WriteRegTable({{board::kFrameFlow, 0}, kStandby.Set(1)});
  result += bFlush();
  result += WriteModeTable(!still);
  result += Write(kStandby.Set(0));
  result += bSetBandwidth(Settings().bandwidth, !still);
  // Needs the line length and shortest frame that bSetBandwidth has just stored for the new mode.
  // The rate passed on is never 0.
  if (still) result += WriteExposure(Settings().expoTime, std::max(bGetMaxFrameRate(), 1U));
  return result += Write(board::kFrameFlow, board::kEndless);
}

HRESULT Mdl61Driver::bSetExpoTime(uint32_t time) {
  const auto lock = Lock();
  return WriteExposure(time, Precise());
}

HRESULT Mdl61Driver::WriteExposure(uint32_t time, uint32_t rate) {
  // A rate too high for the window is held to the shortest frame. The next line makes the length
  // even, so 1181 becomes 1182.
  uint32_t vmax = std::max(FrameReciprocal(kClock, lineLength_, rate), vmaxMin_);
  vmax += vmax % 2;
  LOG_DEBUG("bSetExpoTime", "vmax = %u, precise = %u, initlength = %u", vmax, rate, lineLength_);
  const uint32_t step = kModes[Resolution()].shutterStep;
  // Rounds down to a whole step but never below one: with a step of 4, 10 lines become 8 and 3
  // become 4.
  const uint32_t lines = std::max(ExposureLines(time, kClock, lineLength_), step) / step * step;
  const Shutter shutter =
      PlaceShutter(lines, vmax, {.margin = 3 * step, .earliestLine = 3 * step, .maxVmax = 0xFFFFFFFD});
  return bWriteHwBulk(RegList().Add(kStartLine, shutter.startLine, 16).Add(board::kFrameLines, shutter.vmax));
}

HRESULT Mdl61Driver::bSetExpoGain(uint16_t gain) {
  // Gain 100 gives code 0, 200 gives 2047 - 1023 = 1024 and 400 gives 1536. Gains below 100 count
  // as 100, since a larger quotient would take the unsigned subtraction below zero.
  const uint32_t code = 2047 - 204'700 / std::max<uint32_t>(gain, 100);
  return bWriteHwBulk(RegList().Add(kGain, code, 12).Add(kSecondGain, code, 12));
}

// Armed means a flow of 0, so frames wait until bTrigger writes a count; disarmed means an endless
// flow.
HRESULT Mdl61Driver::ArmTrigger(bool on) {
  FirstFailure result;
  result += HoldFrames(10);
  result += Write(board::kFrameFlow, on ? 0 : board::kEndless);
  return result += ReleaseFrames();
}

HRESULT Mdl61Driver::bStartStream() {
  const auto lock = Lock();
  RETURN_IF_FAILED(ArmTrigger(!IsVideoMode()));
  return Write(reg::kStreamEnable, 1);
}

// Only a software trigger holds the sensor back.
HRESULT Mdl61Driver::bSetTrigger(TriggerMode /*previous*/) {
  const auto lock = Lock();
  const bool software = GetTriggerMode() == TriggerMode::Software;
  RETURN_IF_FAILED(ArmTrigger(software));
  return software ? ArmTriggerSource() : S_OK;
}

// The exposure is sent again after the counter changes, so bTrigger calls this while the flow is 0
// and writes the count last.
HRESULT Mdl61Driver::SetBurstCounter(uint16_t count) {
  RETURN_IF_FAILED(BoardDriver::SetBurstCounter(count));
  return Host().CallExpoTime();
}

HRESULT Mdl61Driver::bTrigger(uint16_t count) {
  const auto lock = Lock();
  if (count == kTriggerContinuous) return ArmTrigger(false);
  if (count != kTriggerCancel) {
    RETURN_IF_FAILED(WriteRegTable({{board::kFrameFlow, 0}, WaitMs(1)}));
    RETURN_IF_FAILED(SetBurstCounter(count));
    return Write(board::kFrameFlow, count);
  }

  FirstFailure result;
  result += HoldFrames(10);
  // The order matters: the flow goes to endless and then back to 0, so a cancelled trigger ends
  // armed again.
  for (const bool on : {false, true}) {
    result += ArmTrigger(on);
    Sleep(1);
  }
  result += ReleaseFrames();
  Sleep(10);
  return result;
}

// Traits takes a span over this array, so it needs static storage and has to be defined before
// kMdl60.
constexpr RegPair kMdl60Stop[] = {{board::kFrameFlow, 0}, kStandby.Set(0x0B), kClockStop.Set(0x20)};
// Takes the steps of InitSensor in reverse: output off, clock stopped, then standby.
constexpr RegPair kMdl61Stop[] = {
    {board::kFrameFlow, 0}, Mdl61Driver::kOutputEnable.Set(0), WaitMs(2), kClockStop.Set(1), {0x1000, 0x5A03},
    kStandby.Set(1)};

constexpr ModelTraits kMdl60 = Traits(0x383A, 1820, {Capability::Reload, Capability::HostLut}, 64, kMdl60Stop);
// The 1200 is only the first value of baseLineLength_, until bSetBandwidth puts in the mode's own
// length.
constexpr ModelTraits kMdl61 = Traits(
    0x472A, 1200, {Capability::Reload, Capability::TriggerMix, Capability::HostLut, Capability::Uart}, 16, kMdl61Stop);

constexpr DriverEntry kModels[] = {
    {"Mdl60", MakeDriver<Mdl60Driver, kMdl60>},
    {"Mdl61", MakeDriver<Mdl61Driver, kMdl61>},
};

}  // namespace
}  // namespace orvex::mdl60

// The span stays valid for the whole program, because kModels has static storage.
std::span<const orvex::DriverEntry> orvex::Mdl60Family() { return mdl60::kModels; }
