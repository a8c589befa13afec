// Mdl45 to Mdl48: a rolling-shutter sensor of 6224 x 4168 pixels, which can bin by two and by three, in colour and in
// monochrome, on two boards.

#include <algorithm>

#include "sdk/base/log.h"
#include "sdk/base/model.h"
#include "sdk/models/common/sensor_timing.h"
#include "sdk/models/common/triggered_driver.h"
#include "sdk/models/families/families.h"
#include "sdk/models/families/mdl45_tables.h"
#include "sdk/usb/first_failure.h"

namespace orvex::mdl45 {
namespace {

// The sensor.
constexpr PortReg kStandby{0x1000, 0x00};
constexpr PortReg kReadoutMode{0x1000, 0x01};
constexpr PortReg kFirstRow{0x1000, 0x08};
constexpr PortReg kRows{0x1000, 0x0A};
constexpr PortReg kStartLine{0x1000, 0x18};
constexpr PortReg kConversionGain{0x1000, 0x2F};
constexpr PortReg kGain[] = {{0x1000, 0x30}, {0x1000, 0x32}};
constexpr PortReg kGainRange{0x1000, 0x4F};
constexpr PortReg kColumnCrop{0x1000, 0xA7};
constexpr PortReg kFirstColumn{0x1000, 0xA8};  ///< In sixteens.
constexpr PortReg kColumnCropMode{0x1001, 0xD8};
constexpr PortReg kColumns{0x1001, 0xDD};

constexpr Size kSensorSize{6224, 4168};
// Added to both the row count and the column count that the sensor is told to read, so it delivers
// more than the window and the FPGA crop can cut the edges away.
constexpr int32_t kWindowMargin = 40;
// Lines a frame needs beyond the window's height. The full 4168 rows give a shortest frame of 4224
// lines.
constexpr uint32_t kMarginLines = 56;
// Upper bound for a stretched frame. SteppedShutter::Place takes the step off it before adding the
// step back, so the 32-bit sum cannot wrap.
constexpr uint32_t kLongestFrame = 0xFFFFFFFD;
constexpr uint32_t kSlowestFrameLines = 32764;
constexpr uint16_t kFirstVersionRegister = 0xFEFF;
constexpr Reg32 kExposure{0xEC05, 0xEC06};
constexpr uint16_t kIspBayer = 1;
constexpr uint16_t kIspDemosaic = 1;

/// What differs between the resolutions.
struct Mode {
  uint8_t readoutMode;
  uint16_t fpgaMode;  ///< At full resolution, for 8-bit samples; 0 is for deep ones.
  int32_t binning;
  int32_t firstRow;
  // Divided by four before it goes to the crop registers, so it has to stay a multiple of four, as
  // 20, 8 and 4 are.
  int32_t skippedColumns;
  // The second board does not use the full-resolution value; FullSkippedRows() replaces it there.
  int32_t skippedRows;
  // Clock ticks for one line at full bandwidth, indexed by IsFastLink() and then
  // Is16BitPipeline(). Full resolution on SuperSpeed with deep samples gives 2496.
  uint32_t lineLength[2][2];  ///< On USB 2.0 and on SuperSpeed; for 8-bit and for deep samples.
};

// The values index kModes directly, so the order here and the order of its rows must change
// together.
enum ResolutionIndex : uint8_t { kFull, kHalf, kThird };
constexpr Mode kModes[] = {
    {0x00, 1, 1, 25, 20, 43, {{14400, 28800}, {1200, 2496}}},
    {0x05, 2, 2, 25, 8, 23, {{4712, 9424}, {906, 1200}}},
    {0x07, 3, 3, 27, 4, 23, {{2952, 5904}, {454, 780}}},
};

struct Board {
  uint16_t gate;  ///< 0xFFFF lets the sensor run freely.
  uint16_t mode;
  Reg32 vmax;
  uint16_t lineLength;
  uint16_t pacing;
  CropRegisters crop;
  // Also tells the boards apart in bTrigger, where Triples is kept and anything else becomes
  // Singles.
  Send send;  ///< Of exposure and gain.
  HaltBy haltBy;
};

constexpr Board kFirstBoard{0x0A00, 0x2000,     {0x4000, 0x5000}, 0x8000,
                            0xEC28, kFirstCrop, Send::Pairs,      HaltBy::FrameEngine};
constexpr Board kSecondBoard{0x0100, 0x0400,      {0x0500, 0x0600}, 0x0700,
                             0x1A00, kSecondCrop, Send::Triples,    HaltBy::Pause};

// Holds the board by reference, not by copy. SwitchResolution recognises the second board by its
// address, so a descriptor must refer to the shared constant itself.
struct Descriptor {
  ModelTraits traits;
  const Board& board;
  Send sendTables;
  // Compared with the current resolution in bAdjustRoi. Mdl48 sets it to kFull; the other three
  // keep kThird.
  ResolutionIndex fineRowsAt = kThird;  ///< Where a window may begin on any even row.
};

// The gate closes before the sensor goes to standby, the same order that SwitchResolution uses.
constexpr RegPair kStopFirstBoard[] = {{kFirstBoard.gate, 0}, kStandby.Set(1)};
constexpr RegPair kStopSecondBoard[] = {{kSecondBoard.gate, 0}, kStandby.Set(1)};

// Both boards expect the same chip ID but read it from different registers. A version register of
// 0 makes bFpgaVersion read kFirstVersionRegister instead.
constexpr ModelTraits Traits(bool secondBoard, Capabilities caps, uint16_t versionRegister = 0) {
  return {.chipId = {.reg = secondBoard ? uint16_t{0xFF00} : uint16_t{0xFFFF}, .value = 0x1291},
          .versionRegister = versionRegister,
          .clockPerUs = 72,
          .lineLength = 1200,
          .caps = caps,
          .trailer = {.ticksPerUs = 104.727},
          .roi = {.minWidth = secondBoard ? 128 : 32},
          .realtime = secondBoard ? RealtimeBy::BufferFrames : RealtimeBy::Flag,
          .stop = secondBoard ? kStopSecondBoard : kStopFirstBoard};
}

using enum Capability;
constexpr Descriptor kMdl45{Traits(false, {Reload, HostLut}), kFirstBoard, Send::Singles};
constexpr Descriptor kMdl47{Traits(false, {Reload}), kFirstBoard, Send::Pairs};
constexpr Descriptor kMdl46{Traits(true, {Reload, TriggerMix, HostLut, Sequencer, Uart}), kSecondBoard, Send::Triples};
constexpr Descriptor kMdl48{Traits(true, {Reload, TriggerMix, Sequencer, Uart}, 0xFE00), kSecondBoard, Send::Triples,
                            kFull};

/// A gain as the sensor takes it.
struct GainCode {
  uint16_t code;
  uint8_t range;
  uint8_t boost;  ///< Shares its register with the conversion gain.

  // The code is 4095 minus 409500 over the percentage, and anything below 100 counts as 100. So
  // 100 gives code 0 in range 0, 200 gives 2048 in range 2, and 800 gives 3584 in range 4 with the
  // boost bit. The largest input, 65535, gives 4089, which still fits in 12 bits.
  static constexpr GainCode Of(uint16_t percent) {
    const auto code = static_cast<uint16_t>(4095 - 409500 / std::max<uint16_t>(percent, 100));
    // Reached from 794 percent, where the division gives 515 and the code is exactly 3580. Range 2
    // begins at 200 percent.
    if (code >= 3580) return {code, 4, 0x10};
    return {code, code >= 2043 ? uint8_t{2} : uint8_t{0}, 0};
  }
};

/// An exposure in a sensor whose start line counts in steps of one line or of two.
struct SteppedShutter {
  uint32_t lines;
  uint32_t vmax;
  // Counted in steps, not lines; StartLine() converts it. The exposure runs from that line to the
  // end of the frame.
  uint32_t startStep;
  uint32_t step;
  // True when the exposure did not fit in the requested frame and the frame was lengthened for it.
  bool stretched;

  static constexpr SteppedShutter Place(uint32_t wanted, uint32_t vmax, uint32_t step) {
    const uint32_t lines = std::max(wanted, step);
    // The sum is taken in 64 bits because a very long exposure plus the step could wrap. The
    // strict comparison guarantees a start step of at least 1.
    if (uint64_t{lines} + step < vmax) return {lines, vmax, (vmax - lines) / step, step, false};
    return {lines, std::min(lines, kLongestFrame - step) + step, 1, step, true};
  }
  constexpr uint32_t StartLine() const { return startStep * step; }
};

// Joins a table with kCommonTable and sorts the rows by address and then by the high byte of the
// value. A row {0x1002, 0x14F0} sorts as 0x100214. The sort is not stable, so two rows with the
// same key may come out in either order and nothing may depend on which is written last.
RegList MergedByAddress(std::span<const RegPair> table, bool lowNoise) {
  std::vector<RegPair> rows(table.begin(), table.end());
  const auto place = [](const RegPair& row) { return row.address << 8 | row.value >> 8; };
  // The low-noise row takes the place of the common row with the same key instead of being added,
  // so that place is not written twice with different values.
  for (const RegPair& row : kCommonTable)
    rows.push_back(lowNoise && place(row) == place(kLowNoiseRow) ? kLowNoiseRow : row);
  std::ranges::sort(rows, {}, place);
  return RegList(rows);
}

/// What both boards share.
class Driver : public TriggeredDriver {
 public:
  Driver(const DriverArgs& args, const Descriptor& own)
      : TriggeredDriver(args, own.traits, own.board.haltBy), own_(own), board_(own.board) {}

  // The same code goes to both gain registers. The conversion gain is written again with it
  // because the boost bit lives in that register: at 800 percent it becomes 0x10, or 0x11 when
  // PlCgIsLcg() is false.
  HRESULT bSetExpoGain(uint16_t gain) override {
    const GainCode gainCode = GainCode::Of(gain);
    RegList list;
    for (const PortReg& copy : kGain) list.Add(copy, gainCode.code, 12);
    list.Add(kConversionGain.Set(gainCode.boost | !PlCgIsLcg())).Add(kGainRange.Set(gainCode.range));
    return Write(board_.send, list);
  }

  // Works out the boost again from the stored gain, since writing the mode bit alone would clear
  // it.
  HRESULT bSetCG(uint8_t mode) override {
    return Write(kConversionGain.Set(GainCode::Of(Settings().expoGain).boost | (mode != 0)));
  }

  // Refreshes vmaxMin_, baseLineLength_ and lineLength_, on which the frame rate limits and the
  // exposure are built. Changes of window, sample format or resolution therefore end here or pass
  // through here. A failed write does not stop the later steps, so the fields are updated even
  // then.
  HRESULT bSetBandwidth(uint8_t percent, bool reapplyRate) override {
    constexpr uint16_t kPacingByLinkAndDepth[2][2] = {{6000, 24000}, {500, 2000}};
    const auto lock = Lock();
    vmaxMin_ = window_.Height() + kMarginLines;
    FirstFailure result;
    result += WriteFrameTiming();
    // The line at full bandwidth is kept apart from the slowed one, because bGetMinFrameRate must
    // not vary with the percentage.
    baseLineLength_ = BaseLineLength();
    lineLength_ = LineLengthAt(baseLineLength_, percent);
    result += WriteRegTable(
        {{board_.lineLength, lineLength_}, {board_.pacing, kPacingByLinkAndDepth[IsFastLink()][Is16BitPipeline()]}});
    if (reapplyRate) result += Host().SetPrecise(Settings().precise);
    return result;
  }

  // FrameReciprocal turns lines into a rate here and a rate into lines in PlaceExposure; the same
  // product of rate, line length and lines links them.
  uint32_t bGetMaxFrameRate() override {
    const auto lock = Lock();
    return FrameReciprocal(ClkPerUs(), lineLength_, vmaxMin_);
  }

  uint32_t bGetMinFrameRate() override {
    const auto lock = Lock();
    return FrameReciprocal(ClkPerUs(), baseLineLength_, kSlowestFrameLines) + 1;
  }

  Rect bAdjustRoi(const Rect& roi) override {
    RoiRule rule = traits_.roi;
    if (Resolution() == own_.fineRowsAt) rule.yStep = 2;
    return AlignRoi(roi, rule, GetBinSize());
  }

  HRESULT bFpgaVersion(uint16_t& version) override {
    return traits_.versionRegister != 0 ? SensorDriver::bFpgaVersion(version)
                                        : ReadRegister(kFirstVersionRegister, version);
  }

  // The stream is enabled last, and only if the trigger mode and, outside video, the trigger
  // source were written without failure.
  HRESULT bStartStream() override {
    const auto lock = Lock();
    RETURN_IF_FAILED(WriteTriggerMode(!IsVideoMode()));
    if (!IsVideoMode()) RETURN_IF_FAILED(ArmTriggerSource());
    return Write(reg::kStreamEnable, 1);
  }

  // Every step runs even if an earlier one fails, so a stream that was halted still reaches
  // Resume().
  HRESULT bSetTrigger(TriggerMode /*previous*/) override {
    const auto lock = Lock();
    FirstFailure result;
    result += Halt();
    Sleep(10);
    result += WriteTriggerMode(!IsVideoMode());
    result += OnTriggerChanged();
    result += bFlush();
    result += Resume();
    Sleep(10);
    return result;
  }

  HRESULT bTrigger(uint16_t count) override {
    const auto lock = Lock();
    return TriggerOrRunFreely(count, board_.send == Send::Triples ? Send::Triples : Send::Singles, {});
  }

  // The new index is set first because the tables, the window and the line length are all looked
  // up by the current resolution. The gate stays at 0 until the end, and the window is reset to
  // the whole frame, so an earlier ROI does not survive the switch.
  HRESULT SwitchResolution(uint8_t resolution, bool still, bool /*raw*/) override {
    const auto lock = Lock();
    const bool needsStandby = &board_ == &kSecondBoard;
    Host().SetResolutionIndex(resolution);
    FirstFailure result;
    result += Write(board_.gate, 0);
    if (needsStandby) result += Write(kStandby.Set(1));
    result += bFlush();
    result += WriteModeTables(Rect::FromSize(GetResolution()));
    if (needsStandby) result += Write(kStandby.Set(0));
    // For a still the chosen rate is not reapplied, since the branch below sets the exposure with
    // a rate of its own.
    result += bSetBandwidth(Settings().bandwidth, !still);
    if (still) {
      // A still is taken as fast as its resolution allows, and the chosen rate is left for the video.
      stillRate_ = std::max(bGetMaxFrameRate(), 1U);
      result += Host().CallExpoTime();
      // Zero makes Rate() return the chosen rate again. That is also why the still's rate is
      // raised to at least 1.
      stillRate_ = 0;
    }
    return result += Write(board_.gate, kTriggerContinuous);
  }

 protected:
  /// Programs the sensor for the current resolution and depth.
  virtual HRESULT WriteMode() = 0;
  virtual RegList WindowWrites() const = 0;
  // Runs on each window change and again from bSetBandwidth, so it must depend only on the current
  // window and format.
  virtual HRESULT WriteFrameTiming() = 0;
  virtual HRESULT OnTriggerChanged() = 0;
  virtual uint32_t BaseLineLength() const { return CurrentMode().lineLength[IsFastLink()][Is16BitPipeline()]; }
  // Passed to SteppedShutter::Place. A wrong step would put the start line at half or twice its
  // intended position.
  virtual uint32_t ShutterStep() const { return Resolution() == kHalf ? 1 : 2; }

  bool IsColour() const { return !GetModel().IsMono(); }
  const Mode& CurrentMode() const { return kModes[Resolution()]; }
  /// The sensor counts columns from the right.
  int32_t ColumnsAfterWindow() const { return GetResolution().width - window_.right; }
  uint32_t Rate() { return stillRate_ != 0 ? stillRate_ : Precise(); }

  HRESULT FinishStart() {
    RETURN_IF_FAILED(WriteModeTables(Rect::FromSize(GetResolution())));
    Sleep(10);
    return IsColour() ? bIspSetup(kIspBayer, kIspDemosaic) : S_OK;
  }

  // Sets the mode before the window, because a window is expressed through the row offset and
  // binning of that mode.
  HRESULT WriteModeTables(const Rect& window) {
    FirstFailure result;
    result += WriteMode();
    return result += WriteRoi(window);
  }

  /// The full-resolution tables depend on the depth. The window that was set stays.
  HRESULT RewriteModeForFormat() { return Resolution() == kFull ? WriteModeTables(window_) : S_OK; }

  RegList ReducedMode() const {
    return RegList{kReadoutMode.Set(CurrentMode().readoutMode)}.Append(MergedByAddress(kReducedTable, false));
  }

  // The top is given in binned rows and scaled back to sensor rows: at a third of the resolution,
  // 100 becomes 100 * 3 + 27 = 327. The row count is not scaled.
  RegList SensorRows() const {
    const Mode& mode = CurrentMode();
    return RegList()
        .Add(kFirstRow, window_.top * mode.binning + mode.firstRow, 14)
        .Add(kRows, window_.Height() + kWindowMargin, 14);
  }

  /// The window, where the sensor cuts the rows and the FPGA the columns.
  RegList RowsAndCrop() const {
    // Columns go to the FPGA in fours. The whole frame at full resolution gives a width of 6224 /
    // 4 = 1556 and an offset of (0 + 20) / 4 = 5.
    const Mode& mode = CurrentMode();
    return SensorRows().Append(board_.crop.Set(window_.Width() / 4, window_.Height(),
                                               (ColumnsAfterWindow() + mode.skippedColumns) / 4, mode.skippedRows));
  }

  // The frame length follows from the rate, but is never below vmaxMin_. Only an exposure that
  // does not fit makes it longer, which lowers the real frame rate.
  SteppedShutter PlaceExposure(uint32_t time) {
    const uint32_t rate = Rate();
    uint32_t vmax = std::max(FrameReciprocal(ClkPerUs(), lineLength_, rate), vmaxMin_);
    // Rounds an odd length up, 4225 to 4226, so that a step of two lines divides the frame evenly.
    vmax += vmax % 2;
    LOG_DEBUG("bSetExpoTime", "vmax = %u, precise = %u, initlength = %u", vmax, rate, lineLength_);
    return SteppedShutter::Place(ExposureLines(time, ClkPerUs(), lineLength_), vmax, ShutterStep());
  }

  RegList FrameWrites(const SteppedShutter& shutter) const {
    return RegList().Add(board_.vmax, shutter.vmax).Add(kExposure, lineLength_ * (shutter.vmax - shutter.StartLine()));
  }

  const Descriptor& own_;
  const Board& board_;
  Rect window_ = Rect::FromSize(kSensorSize);
  uint32_t vmaxMin_ = kSensorSize.height + kMarginLines;

 private:
  HRESULT WriteRoi(const Rect& window) {
    // Stored before anything is written, because WriteFrameTiming() and WindowWrites() both read
    // window_.
    window_ = window;
    FirstFailure result;
    result += WriteFrameTiming();
    return result += Write(own_.sendTables, WindowWrites());
  }

  // The bandwidth step afterwards is what brings vmaxMin_ in line with the new height and
  // reapplies the rate.
  HRESULT bSetRoi(const Rect& roi) override {
    FirstFailure result;
    result += WriteRoi(WindowOf(roi));
    return result += bSetBandwidth(Settings().bandwidth, true);
  }

  // The order depends on the direction. Going to triggered mode, the gate is closed before the
  // flush; going to video, the flush comes first and only then is the gate opened.
  HRESULT WriteTriggerMode(bool on) override {
    if (on) RETURN_IF_FAILED(Write(board_.gate, 0));
    RETURN_IF_FAILED(bFlush());
    if (!on) RETURN_IF_FAILED(Write(board_.gate, kTriggerContinuous));
    return Write(reg::kTriggerArm, on);
  }

  // The exposure is timed for the length of a burst.
  HRESULT SetBurstCounter(uint16_t count) override {
    // The new count has to be in place first, since the exposure code reads it back through
    // BurstCounter().
    RETURN_IF_FAILED(CIoUsb::SetBurstCounter(count));
    return Host().CallExpoTime();
  }

  uint32_t baseLineLength_ = traits_.lineLength;
  uint32_t stillRate_ = 0;
};

/// Mdl45 and Mdl47.
class FirstBoardDriver final : public Driver {
 public:
  using Driver::Driver;

  HRESULT bSetExpoTime(uint32_t time) override {
    constexpr Reg32 kStartTicks{0xEC42, 0xEC43};
    constexpr Reg48 kBurstTicks{0xEC24, {0xEC29, 0xEC25}};
    const auto lock = Lock();
    const SteppedShutter shutter = PlaceExposure(time);
    // The burst lasts its count of frames plus one shortest frame. Three frames of 4224 lines at
    // 1200 ticks give (3 * 4224 + 4224) * 1200 = 20275200 ticks. The count is widened to 64 bits
    // first, so long bursts do not overflow.
    return bWriteRegBulk(
        RegList()
            .Add(kStartLine, shutter.startStep, 15)
            .Append(FrameWrites(shutter))
            .Add(kStartTicks, lineLength_ * shutter.StartLine())
            .Append(kBurstTicks.Set((uint64_t{BurstCounter()} * shutter.vmax + vmaxMin_) * lineLength_)));
  }

  // Ends with the bandwidth because both the line length and the pacing depend on the sample
  // depth.
  HRESULT bSetPixelFormat(bool /*deep*/) override {
    const auto lock = Lock();
    FirstFailure result;
    result += RewriteModeForFormat();
    result += WriteDeepOutput();
    result += WriteFrameTiming();
    return result += bSetBandwidth(Settings().bandwidth, true);
  }

 private:
  HRESULT InitSensor() override {
    constexpr RegPair kPowerUp{0x0300, 2};
    // The wait sits in the same list, between the power-up write and the start table, so the table
    // is not sent until 100 ms have passed.
    RETURN_IF_FAILED(WriteRegTable(RegList{kPowerUp, WaitMs(100)}.Append(kStartTable)));
    RETURN_IF_FAILED(WriteDeepOutput());
    return FinishStart();
  }

  // Reduced resolutions need one merged list. Full resolution resets the readout mode, then writes
  // the table for the depth with its FPGA mode (0 for deep, 1 for 8-bit), and last the common
  // rows.
  HRESULT WriteMode() override {
    const Send how = own_.sendTables;
    const RegPair mode{board_.mode, CurrentMode().fpgaMode};
    if (Resolution() != kFull) return Write(how, RegList{mode}.Append(ReducedMode()));
    RETURN_IF_FAILED(Write(kReadoutMode.Set(0)));
    RETURN_IF_FAILED(Write(
        how, Is16BitPipeline() ? RegList{{board_.mode, 0}}.Append(kDeepTable) : RegList{mode}.Append(k8BitTable)));
    return Write(how, RegList(kCommonTable));
  }

  RegList WindowWrites() const override { return RowsAndCrop(); }

  HRESULT WriteFrameTiming() override {
    // No frame of this sensor has more packets than the low half holds.
    constexpr uint16_t kPackedLine = 0x5A00;
    constexpr Reg32 kFramePackets{0x5E00, 0x5C00};
    return WriteRegTable(
        LinePacking(window_.Extent(), Is16BitPipeline(), kPackedLine, kFramePackets.low).Add(kFramePackets.high, 0));
  }

  HRESULT OnTriggerChanged() override { return GetTriggerMode() == TriggerMode::Software ? ArmTriggerSource() : S_OK; }
};

/// Mdl46 and Mdl48.
class SecondBoardDriver final : public Driver {
 public:
  using Driver::Driver;

  HRESULT bSetExpoTime(uint32_t time) override {
    constexpr Reg32 kTriggeredLines{0x1F0A, 0x1F0B};
    constexpr uint16_t kFirstMonoVersionWithLines = 0x429;
    const auto lock = Lock();
    const SteppedShutter shutter = PlaceExposure(time);
    // Colour models have the triggered-lines register regardless of version, monochrome ones only
    // from this FPGA version on. Without it, a triggered frame is timed like a video frame.
    const bool hasLines = IsColour() || FpgaVersion() >= kFirstMonoVersionWithLines;

    RegList sensor;
    // Stays at 1 for a single triggered frame and for a stretched one, as both begin exposing at
    // the start of the frame.
    uint32_t startLine = 1;
    if (hasLines && !IsVideoMode() && BurstCounter() == 1) {
      // A single triggered frame is only as long as its exposure, which begins at once.
      sensor.Add(kTriggeredLines, shutter.lines + shutter.lines % 2 + 8).Add(kStartLine, 2, 15);
    } else {
      if (hasLines) sensor.Add(kTriggeredLines, shutter.vmax);
      sensor.Add(kStartLine, shutter.startStep, 15);
      // Counted in lines and not rounded to the shutter step, unlike the start line given to the
      // sensor.
      if (!shutter.stretched) startLine = shutter.vmax - shutter.lines;
    }
    FirstFailure result;
    result += bWriteHwBulk(sensor);
    return result += bWriteHwBulk(FrameWrites(shutter)
                                      .Add(reg::kExpoStartLine, lineLength_ * startLine)
                                      .Append(kReadoutTicks.Set((window_.Height() + kMarginLines) * lineLength_)));
  }

  // The slot is selected first, and the registers after it apply to that slot. The frame length
  // comes from the rate alone, without the vmaxMin_ floor or the even rounding that PlaceExposure
  // applies.
  HRESULT bSetSequencerExpoTime(uint16_t index, uint32_t time) override {
    constexpr Reg32 kStepStartTicks{0xEC40, 0xEC41};
    constexpr Reg48 kStepExposure{0xEC44, {0xEC45, 0xEC46}};
    constexpr uint16_t kStepStartLine = 0xEC48;
    constexpr Reg32 kStepVmax{0xEC49, 0xEC4A};
    const auto lock = Lock();
    const auto shutter = SteppedShutter::Place(ExposureLines(time, ClkPerUs(), lineLength_),
                                               FrameReciprocal(ClkPerUs(), lineLength_, Rate()), ShutterStep());
    return bWriteHwBulk(RegList{{reg::kSequencerSlot, index}}
                            .Append(kStepExposure.Set(Ticks(time)))
                            .Add(kStepStartLine, shutter.startStep)
                            .Add(kStepVmax, shutter.vmax)
                            .Add(kStepStartTicks, lineLength_ * shutter.startStep));
  }

  HRESULT bSetSequencerExpoGain(uint16_t index, uint16_t gain) override {
    constexpr uint16_t kStepGainRange = 0xEC42;
    constexpr uint16_t kStepGain = 0xEC43;
    const auto [code, range, boost] = GainCode::Of(gain);
    // Range and boost share one register: 800 percent gives 4 << 8 | 0x10 = 0x410, and its code
    // 3584 is written as 3585.
    return bWriteHwBulk({{reg::kSequencerSlot, index}, {kStepGainRange, range << 8 | boost}, {kStepGain, code + 1}});
  }

  // The argument is ignored and the stored setting decides. Low noise changes the sensor table,
  // the number of skipped rows and the line length, so all three are renewed; at reduced
  // resolutions it has no effect.
  HRESULT bSetLowNoise(bool /*apply*/) override {
    const auto lock = Lock();
    if (Resolution() != kFull) return S_OK;
    RETURN_IF_FAILED(WriteFullResList(Is16BitPipeline()));
    RETURN_IF_FAILED(Write(board_.crop.y, FullSkippedRows()));
    return bSetBandwidth(Settings().bandwidth, true);
  }

  // Even a change within the same depth needs the full sequence here, because packed and unpacked
  // samples are read from the sensor differently.
  HRESULT bSwitchPixelFormat(PixelFormat /*previous*/) override { return bSetPixelFormat(Is16BitPipeline()); }

  HRESULT bSetPixelFormat(bool /*deep*/) override {
    const auto lock = Lock();
    FirstFailure result;
    result += RewriteModeForFormat();
    result += WriteDepth();
    result += WriteFrameTiming();
    if (!IsColour() && !IsVideoMode()) result += FlushOneFrame();
    return result += bSetBandwidth(Settings().bandwidth, true);
  }

 private:
  bool IsPacked12() const { return Settings().pixelFormat == PixelFormat::Raw12Pack; }
  /// Packed samples are read from the sensor as 8-bit ones are.
  bool Reads16Bits() const { return Is16BitPipeline() && !IsPacked12(); }
  int32_t FullSkippedRows() const { return Settings().lowNoise ? 43 : 45; }

  HRESULT InitSensor() override {
    constexpr RegPair kPowerUp{0x1F08, 2};
    RETURN_IF_FAILED(WriteRegTable({kPowerUp, WaitMs(100)}));
    RETURN_IF_FAILED(bWriteHwBulk(RegList(kStartTable)));
    RETURN_IF_FAILED(WriteDepth());
    return FinishStart();
  }

  HRESULT WriteDepth() {
    constexpr uint16_t kSampleBytes = 0x1F02;
    RETURN_IF_FAILED(WriteDeepOutput());
    return IsColour() ? Write(kSampleBytes, Reads16Bits() ? 2 : 1) : S_OK;
  }

  // The mode register is 0 only for full resolution with 16-bit reads. Packed 12-bit samples use
  // the 8-bit mode and table.
  HRESULT WriteMode() override {
    RETURN_IF_FAILED(Write(board_.mode, Resolution() == kFull && Reads16Bits() ? 0 : CurrentMode().fpgaMode));
    if (Resolution() == kFull) return WriteFullResList(Reads16Bits());
    // The table of the smallest resolution begins with a write to the first board's mode register.
    RegList list = Resolution() == kThird ? RegList{{kFirstBoard.mode, 2}} : RegList{};
    return bWriteHwBulk(list.Append(ReducedMode()));
  }

  HRESULT WriteFullResList(bool deep) {
    const bool lowNoise = Settings().lowNoise;
    const auto table = deep ? std::span<const RegPair>(kDeepTable) : k8BitTable;
    return bWriteHwBulk(RegList{kReadoutMode.Set(lowNoise)}.Append(MergedByAddress(table, lowNoise)));
  }

  // At full resolution this board has the sensor cut the columns too.
  RegList WindowWrites() const override {
    // Sensor column cropping is switched off explicitly, as it may still be on from full
    // resolution. The FPGA then cuts the columns.
    if (Resolution() != kFull) return RegList{kColumnCrop.Set(0), kColumnCropMode.Set(0)}.Append(RowsAndCrop());
    // The sensor drops the columns after the window in sixteens, so 320 of them are written as 20.
    // The FPGA only removes the fixed 20 columns of the mode, as 20 / 4 = 5.
    return RegList{kColumnCrop.Set(1), kColumnCropMode.Set(4)}
        .Append(SensorRows())
        .Add(kFirstColumn, ColumnsAfterWindow() / 16, 9)
        .Add(kColumns, window_.Width() + kWindowMargin, 15)
        .Append(board_.crop.Set(window_.Width() / 4, window_.Height(), CurrentMode().skippedColumns / 4,
                                FullSkippedRows()));
  }

  HRESULT WriteFrameTiming() override {
    // Packed 12-bit samples take one and a half times the 8-bit size. The same count goes to the
    // frame memory and to the packing, which must agree.
    const uint32_t bytes =
        IsPacked12() ? FrameBytes(window_.Extent(), false) * 3 / 2 : FrameBytes(window_.Extent(), Is16BitPipeline());
    RETURN_IF_FAILED(WriteFrameMemory(Send::Triples, FrameMemory::InBytes(bytes)));
    return bWriteHwBulk(FramePacking(bytes));
  }

  uint32_t BaseLineLength() const override {
    // On USB 2.0 and on SuperSpeed, by resolution.
    constexpr uint32_t kPackedLine[2][3] = {{21600, 9424, 5904}, {1800, 906, 548}};
    // Tested first, because a packed format can also count as a 16-bit pipeline and would
    // otherwise get the longer deep line.
    if (IsPacked12()) return kPackedLine[IsFastLink()][Resolution()];
    if (IsFastLink() && Resolution() == kFull && Is16BitPipeline()) return Settings().lowNoise ? 5000 : 2500;
    if (IsFastLink() && Resolution() == kThird && IsColour() && !Is16BitPipeline()) return 460;
    return Driver::BaseLineLength();
  }

  // Low noise at full resolution counts single lines; the base class would give 2 there.
  uint32_t ShutterStep() const override {
    return Resolution() == kFull && Settings().lowNoise ? 1 : Driver::ShutterStep();
  }

  HRESULT OnTriggerChanged() override {
    if (!IsVideoMode()) return SelectTriggerInput();
    RETURN_IF_FAILED(ClearTriggerExtras());
    return IsColour() ? Host().CallExpoBoth() : S_OK;
  }

  /// The first triggered frame in a new format is not sound.
  HRESULT FlushOneFrame() {
    constexpr uint32_t kShortExposure = 100;
    FirstFailure result;
    result += WriteTriggerSource(kSoftwareTriggerSource);
    result += bSetExpoTime(kShortExposure);
    // One frame is triggered with a burst count of 1, and the configured count is put back in the
    // same list.
    result += bWriteHwBulk(RegList{{reg::kBurstCount, 1}}.Append(kTriggerPulse).Add(reg::kBurstCount, BurstCounter()));
    Sleep(IsFastLink() ? 50 : 300);
    result += bFlush();
    // Restores the real exposure after the short one used for the discarded frame.
    result += Host().CallExpoBoth();
    if (GetTriggerSource() != kSoftwareTriggerSource) result += ArmTriggerSource();
    return result;
  }
};

// The driver class and the descriptor must belong to the same board, since each class also writes
// register addresses of its own that the descriptor does not carry.
constexpr DriverEntry kModels[] = {
    {"Mdl45", MakeDriver<FirstBoardDriver, kMdl45>},
    {"Mdl46", MakeDriver<SecondBoardDriver, kMdl46>},
    {"Mdl47", MakeDriver<FirstBoardDriver, kMdl47>},
    {"Mdl48", MakeDriver<SecondBoardDriver, kMdl48>},
};

}  // namespace
}  // namespace orvex::mdl45

std::span<const orvex::DriverEntry> orvex::Mdl45Family() { return mdl45::kModels; }
