// Mdl31 to Mdl34: a global-shutter sensor of 3200 x 2200 pixels, which can bin to 1584 x 1100, in colour and in
// monochrome, on two boards.

#include "sdk/base/log.h"
#include "sdk/base/model.h"
#include "sdk/models/common/global_shutter_driver.h"
#include "sdk/models/families/families.h"
#include "sdk/models/families/mdl25_tables.h"
#include "sdk/usb/first_failure.h"

namespace orvex::mdl31 {
namespace {

// Drives four camera models through a shared Driver base and one subclass for each of two boards.
// The base picks the full or the binned Mode from the current resolution and builds tables,
// window, timing limits and exposure writes from it. Each subclass's InitSensor calls WriteTables,
// which ends in WriteRoi, and then wakes the sensor. An exposure first places the shutter in
// shutter_ and then builds its writes from it, so that order must be kept. Trigger modes are
// primed with a software pulse in bStartStream before the chosen source is armed.
constexpr uint16_t kChipId = 0x428A;
constexpr Size kSensorSize{3200, 2200};
// Read beyond the window at full resolution, and cropped away by the FPGA: 3200 x 2200 is read as
// 3216 x 2208.
constexpr Size kWindowMargin{16, 8};
constexpr int32_t kSkippedColumns = 8;
constexpr PortReg kWindowMode{0x1003, 0x05};
/// Microseconds that the sensor adds to every exposure.
constexpr uint32_t kExposureOffset = 5;
constexpr uint32_t kShutterMargin = 12;
constexpr uint32_t kPrimingExposure = 100;

// Lines beyond the window: of a frame, of a readout, and of a frame under the loop trigger.
constexpr uint32_t kFrameMarginLines = 56;
// Used for the trigger wait of an exposure, whereas the loop margin below goes into readoutLines_.
// A full window gives 2260 and 2300 lines.
constexpr uint32_t kReadoutMarginLines = 60;
constexpr uint32_t kLoopMarginLines = 100;
/// The binned sensor always reads its whole area.
constexpr uint32_t kBinnedFrameLines = 1156;

/// What differs between the full and the binned readout.
struct Mode {
  std::span<const RegPair> table;
  int32_t skippedRows;
  // Besides limiting the shutter, this decides on the second board whether an exposure still fits
  // into the frame.
  uint32_t earliestLine;
  uint32_t guardLines;        ///< The least time between two triggered exposures.
  uint32_t lineLength[2][2];  ///< On USB 2.0 and on SuperSpeed; for 8-bit and for deep samples.
};

// The last braces are indexed by link, then by depth: deep samples on USB 2.0 take 13160, 8-bit
// samples on SuperSpeed 640.
constexpr Mode kFull{kFullModeTable, 20, 12, 17, {{6580, 13160}, {640, 1280}}};
// Deep samples double the line length on USB 2.0, but on SuperSpeed it goes from 480 to 632, so it
// can't be computed from the 8-bit value.
constexpr Mode kBinned{kBinnedModeTable, 16, 14, 19, {{3568, 7136}, {480, 632}}};

constexpr uint16_t kIspBayer = 4;
constexpr uint16_t kIspDemosaic = 2;
constexpr uint16_t kIspGammaEnable = 0xFA00;

/// From this version the first board counts its memory in bytes, and is told the readout mode.
constexpr uint16_t kReworkedVersion = 0x700;
constexpr uint32_t kEarlyHeadroomWords = 2056;

using enum Capability;
constexpr LaterCaps kFirstCaps[] = {{0x108, {Reload}}, {0x200, {TriggerMix, Sequencer, Uart}}};
constexpr LaterCaps kSecondColourCaps[] = {{0xA00, kFilterCaps}};

// One description serves two models. Colour is asked of the model at run time, not read from here.
constexpr GlobalShutterModel kMdl31And33{
    .chipId = kChipId,
    .sensor = kMdl25SensorMap,
    .board = kFirstBoard,
    .send = Send::Singles,
    .sendStrobe = std::nullopt,
    .temperature = 0x3E8A,
    .caps = {},
    .laterCaps = kFirstCaps,
    .frameMemoryFrom = 0x206,
    .roundClockFrom = kReworkedVersion,
};

constexpr GlobalShutterModel kMdl32{
    .chipId = kChipId,
    .sensor = kMdl25SensorMap,
    .board = kSecondBoard,
    .send = Send::Triples,
    .clock = kDerivedSensorClock,
    .cancel = {.free = 10, .armed = 10, .resetsBurst = true},
    .temperature = 0x128A,
    .filters = Filters{},
    .caps = kTriggerBoardCaps | Capabilities{HostLut},
    .laterCaps = kSecondColourCaps,
    .framePackingFrom = 0xA00,
};

constexpr GlobalShutterModel kMdl34{
    .chipId = kChipId,
    .sensor = kMdl25SensorMap,
    .board = kSecondBoard,
    .send = Send::Triples,
    .clock = kDerivedSensorClock,
    .temperature = 0x128A,
};

/// What both boards share.
class Driver : public GlobalShutterDriver {
 public:
  // The starting values describe the full, unbinned sensor: at least 2200 + 56 = 2256 lines a
  // frame and 2300 a readout. WriteRoi replaces them, also when the camera opens binned.
  Driver(const DriverArgs& args, const GlobalShutterModel& model)
      : GlobalShutterDriver(args, model,
                            {.window = kSensorSize,
                             .lineLength = 640,
                             .vmaxMin = kSensorSize.height + kFrameMarginLines,
                             .readoutLines = kSensorSize.height + kLoopMarginLines,
                             .startLine = kFull.earliestLine}) {}

 protected:
  HRESULT WriteRoi(const Rect& window) override;
  // A smaller window shortens the frame at full resolution, but not when binned, where the sensor
  // still reads its whole area and 1156 lines stay the least.
  TimingLimits Limits() const override {
    return {IsBinned() ? kBinnedFrameLines : window_.height + kFrameMarginLines,
            CurrentMode().lineLength[IsFastLink()][Is16BitPipeline()]};
  }
  // Stops at zero instead of wrapping: 100 becomes 95, and anything up to 5 becomes 0.
  uint32_t TimedPart(uint32_t time) const override { return time - std::min(time, kExposureOffset); }

  bool IsColour() const { return !GetModel().IsMono(); }
  bool IsBinned() const { return Resolution() != 0; }
  // Looked up on each call, so a change of resolution takes effect without any stored copy to
  // refresh.
  const Mode& CurrentMode() const { return IsBinned() ? kBinned : kFull; }
  ShutterRule Rule() const { return {.margin = kShutterMargin, .earliestLine = CurrentMode().earliestLine}; }

  /// Everything up to the point where the sensor leaves standby.
  HRESULT WriteTables(const RegList& start, bool tellsMode);
  /// The writes of an exposure that both boards take. The next may begin when `readoutLines` have been read.
  RegList ExposureWrites(uint32_t time, uint32_t readoutLines) const;
  HRESULT ArmAndPrime();
};

// The order is start, clock, readout with sample depth, mode, window. WriteRoi comes last and
// covers the whole current resolution, so an earlier region is not restored here.
HRESULT Driver::WriteTables(const RegList& start, bool tellsMode) {
  RETURN_IF_FAILED(Write(model_.send, start));
  RETURN_IF_FAILED(Write(model_.send, RegList(kClockTable)));
  RETURN_IF_FAILED(WriteDepthAndTable(RegList(kReadoutTable)));
  RegList mode = Held(RegList(CurrentMode().table));
  // Added after the held rows, so the FPGA learns of the binning in the same write as the sensor's
  // mode table.
  if (tellsMode) mode.Add(board_.mode, IsBinned());
  RETURN_IF_FAILED(Write(model_.send, mode));
  return WriteRoi(Rect::FromSize(GetResolution()));
}

// At full resolution the sensor crops, counting rows from the bottom. Binned, it reads everything and the FPGA crops.
HRESULT Driver::WriteRoi(const Rect& window) {
  // Set before WriteFrameTiming, since Limits takes the window height from here.
  window_ = window.Extent();
  readoutLines_ = window_.height + kLoopMarginLines;

  RegList list{sensor_.windowEnable.Set(IsBinned() ? 0 : kWindowInBothAxes)};
  Rect crop = window;
  // The sensor's own windowing is switched off, and crop stays the requested window with its
  // offset.
  if (IsBinned()) {
    list.Add(kWindowMode.Set(0));
  } else {
    const Size read{window_.width + kWindowMargin.width, window_.height + kWindowMargin.height};
    // A window whose bottom edge is at row 1200 starts at sensor row 2200 - 1200 = 1000; the full
    // window starts at 0.
    list.Append(SensorWindow(window.left, kSensorSize.height - window.bottom, read));
    // The sensor has already applied the offset, so the FPGA must not apply it a second time.
    crop = Rect::FromSize(window_);
  }
  // Widths and columns go out in units of four pixels. The full window gives 800, 2200, 2 and 20.
  // A binned window at column 100 starts at (100 + 8) / 4 = 27.
  list.Append(board_.crop.Set(crop.Width() / 4, crop.Height(), (crop.left + kSkippedColumns) / 4,
                              crop.top + CurrentMode().skippedRows));

  FirstFailure result;
  result += Write(model_.send, list);
  result += WriteFrameTiming();
  if (HasFrameMemory()) result += bFlush();
  return result;
}

// Callers must have set shutter_ for the same exposure. The time is split into the part that is
// counted and the fixed offset of 5.
RegList Driver::ExposureWrites(uint32_t time, uint32_t readoutLines) const {
  return Held(ShutterWrites())
      .Add(kExposure, Ticks(TimedPart(time)))
      .Add(reg::kExposureOffset, Ticks(kExposureOffset))
      .Add(kWaitTime, WaitTime(LinesToTicks(readoutLines), LinesToTicks(CurrentMode().guardLines), time));
}

// The software source is selected first, so that the priming pulse and not the user's input starts
// the exposure. The user's source is armed last.
HRESULT Driver::ArmAndPrime() {
  RETURN_IF_FAILED(WriteTriggerMode(true));
  RETURN_IF_FAILED(WriteTriggerSource(kSoftwareTriggerSource));
  RETURN_IF_FAILED(Prime(kPrimingExposure, RegList(kTriggerPulse)));
  RETURN_IF_FAILED(Host().CallExpoBoth());
  RETURN_IF_FAILED(ArmTriggerSource());
  Sleep(5);
  return S_OK;
}

/// Mdl31 and Mdl33.
class FirstBoardDriver final : public Driver {
 public:
  using Driver::Driver;

  HRESULT bSetExpoTime(uint32_t time) override {
    const auto lock = Lock();
    const uint32_t precise = Precise();
    const uint32_t vmax = FrameLines(precise);
    LOG_DEBUG("bSetExpoTime", "vmax = %u, precise = %u, initlength = %u", vmax, precise, lineLength_);
    shutter_ = PlaceShutter(LinesOf(TimedPart(time)), vmax, Rule());
    // Passes the shorter readout of height + 60 lines instead of readoutLines_, which has the loop
    // margin of 100.
    return WriteAtOnce(ExposureWrites(time, window_.height + kReadoutMarginLines));
  }

  // The stream is enabled after priming, in video and trigger mode alike. InitSensor leaves it
  // untouched on this board.
  HRESULT bStartStream() override {
    const auto lock = Lock();
    if (!IsVideoMode()) RETURN_IF_FAILED(ArmAndPrime());
    RETURN_IF_FAILED(Write(reg::kStreamEnable, 1));
    return bFlush();
  }

  // Results are collected, so Resume is still reached after a failed step and the camera isn't
  // left halted by an early return. The trigger mode is written just when it changes; going from
  // one trigger mode to another selects the input alone.
  HRESULT bSetTrigger(TriggerMode previous) override {
    const auto lock = Lock();
    FirstFailure result;
    result += Halt();
    Sleep(10);
    if (IsVideoMode()) {
      result += WriteTriggerMode(false);
      result += ClearTriggerExtras();
      result += Host().CallExpoBoth();
    } else {
      if (previous == TriggerMode::Video) result += WriteTriggerMode(true);
      result += SelectTriggerInput();
    }
    result += bFlush();
    result += Resume();
    Sleep(10);
    return result;
  }

 private:
  bool IsReworked() const { return FpgaVersion() >= kReworkedVersion; }

  HRESULT InitSensor() override {
    RETURN_IF_FAILED(WriteTables(RegList(kStartTable), IsReworked()));
    RETURN_IF_FAILED(WriteRegTable({kSensorStandby.Set(0), WaitMs(25), sensor_.masterStop.Set(0)}));
    return IsColour() ? bIspSetup(kIspBayer, kIspDemosaic) : S_OK;
  }

  // The headroom in words is needed before version 0x700 alone; from there on the size is given in
  // bytes.
  FrameMemory LayOutMemory(uint32_t frameBytes) const override {
    return IsReworked() ? FrameMemory::InBytes(frameBytes) : FrameMemory::InWords(frameBytes, kEarlyHeadroomWords);
  }

  RegList AfterLineLength() const override {
    // Indexed by link, then by depth: USB 2.0 takes 2000 or 4000, the fast link 40 or 1000.
    constexpr uint16_t kPacingByLinkAndDepth[2][2] = {{2000, 4000}, {40, 1000}};
    return {{kPacing, kPacingByLinkAndDepth[IsFastLink()][Is16BitPipeline()]}};
  }
};

/// Mdl32 and Mdl34.
class SecondBoardDriver final : public Driver {
 public:
  using Driver::Driver;

  HRESULT bSetExpoTime(uint32_t time) override {
    const auto lock = Lock();
    const uint32_t precise = Precise();
    const uint32_t vmax = FrameLines(precise);
    LOG_DEBUG("bSetExpoTime", "vmax = %u, precise = %u, initlength = %u, timeclk2fpga = %u, loopperiod = %u", vmax,
              precise, lineLength_, static_cast<uint32_t>(Ticks(TimedPart(time))), LoopPeriod(precise));
    // Unlike the first board's, this exposure never starts before the mode's earliest line.
    const uint32_t lines = LinesOf(TimedPart(time));
    // With a frame of 2256 lines and an earliest line of 12, an exposure of 2243 lines passes the
    // frame length, since 2255 < 2256. One of 2244 lines no longer fits and passes 0.
    shutter_ = PlaceShutter(lines, lines + CurrentMode().earliestLine < vmax ? vmax : 0, Rule());
    // In colour the next exposure waits for the whole frame; in monochrome for the window and 60
    // lines.
    return WriteAtOnce(ExposureWrites(time, IsColour() ? vmax : window_.height + kReadoutMarginLines)
                           .Add(reg::kLoopPeriod, LoopPeriod(precise))
                           .Append(StrobeWrites()));
  }

  // Monochrome models have their stream enabled at the end of InitSensor, so just the colour ones
  // enable it here, after priming.
  HRESULT bStartStream() override {
    const auto lock = Lock();
    if (!IsVideoMode()) RETURN_IF_FAILED(ArmAndPrime());
    // The tone curve of this camera runs on the host.
    if (IsColour()) RETURN_IF_FAILED(WriteRegTable({{kIspGammaEnable, 0}, {reg::kStreamEnable, 1}}));
    return bFlush();
  }

  // Going to video in colour takes its own path; all other changes go to SwitchTrigger, before the
  // lock is taken. The call of bSetExpoTime takes the lock again on the same thread, so Lock must
  // allow nesting. It sets the short priming exposure before trigger mode is left.
  HRESULT bSetTrigger(TriggerMode previous) override {
    if (!IsVideoMode() || !IsColour()) return SwitchTrigger(previous == TriggerMode::Video);
    const auto lock = Lock();
    FirstFailure result;
    result += Halt();
    Sleep(10);
    result += ClearTriggerExtras();
    result += bSetExpoTime(kPrimingExposure);
    result += WriteTriggerMode(false);
    Sleep(10);
    result += Host().CallExpoBoth();
    result += bFlush();
    return result += Resume();
  }

  HRESULT bSwitchPixelFormat(PixelFormat /*previous*/) override { return SwitchDepth(DepthCode()); }
  HRESULT SwitchResolution(uint8_t /*resolution*/, bool still, bool /*raw*/) override {
    return IsColour() ? BypassIspForStill(still) : S_OK;
  }
  std::vector<int16_t> bIspOffset() override {
    return IsColour() ? std::vector<int16_t>{0, -2} : std::vector<int16_t>{};
  }

 private:
  /// On the variant of Mdl34 that also has 10-bit samples.
  uint16_t DepthCode() const {
    const PixelFormat format = Settings().pixelFormat;
    // The codes are 0, 1 and 3; 2 is not used. Every format other than Raw8 and Raw10 gets 3.
    return format == PixelFormat::Raw8 ? 0 : format == PixelFormat::Raw10 ? 1 : 3;
  }

  HRESULT InitSensor() override {
    RETURN_IF_FAILED(WriteTables(RegList{WaitMs(10)}.Append(kStartTable), true));
    const RegPair run = sensor_.masterStop.Set(0);
    if (IsColour()) {
      // The stream stays off here, which lets the image processor be set up first; bStartStream
      // enables it.
      RETURN_IF_FAILED(WriteRegTable({kSensorStandby.Set(0), WaitMs(25), {kStrobeEnable, 1}, run}));
      return bIspSetup(kIspBayer, kIspDemosaic);
    }
    // The tables have asked for deep samples, which on this variant means ten bits.
    if (GetModel().Has(ModelFlag::Raw10) && DepthCode() > 1) RETURN_IF_FAILED(Write(reg::kDeepOutput, DepthCode()));
    // Monochrome needs no image processor, so wake-up, strobe and stream go out in one bulk write.
    return bWriteHwBulk({kSensorStandby.Set(0), WaitMs(25), run, {kStrobeEnable, 1}, {reg::kStreamEnable, 1}});
  }

  // Waits 10 ms before the switch and again after arming, then releases the master stop, all in
  // one bulk write.
  HRESULT WriteTriggerMode(bool on) override {
    return bWriteHwBulk(RegList{WaitMs(10)}
                            .Append(TriggerSwitch(on))
                            .Add(reg::kTriggerArm, on)
                            .Wait(10)
                            .Add(sensor_.masterStop.Set(0)));
  }
};

// Mdl31 and Mdl33 share both driver and description. A new model needs a row here to be offered by
// Mdl31Family.
constexpr DriverEntry kModels[] = {
    {"Mdl31", MakeDriver<FirstBoardDriver, kMdl31And33>},
    {"Mdl32", MakeDriver<SecondBoardDriver, kMdl32>},
    {"Mdl33", MakeDriver<FirstBoardDriver, kMdl31And33>},
    {"Mdl34", MakeDriver<SecondBoardDriver, kMdl34>},
};

}  // namespace
}  // namespace orvex::mdl31

std::span<const orvex::DriverEntry> orvex::Mdl31Family() { return mdl31::kModels; }
