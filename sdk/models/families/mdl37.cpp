// Mdl37 to Mdl40: one global-shutter sensor of 2448 x 2048 pixels, which can bin to 1216 x 1018, on two boards.

#include "sdk/base/log.h"
#include "sdk/base/model.h"
#include "sdk/models/common/global_shutter_driver.h"
#include "sdk/models/families/families.h"
#include "sdk/models/families/mdl37_tables.h"
#include "sdk/usb/first_failure.h"

namespace orvex::mdl37 {
namespace {

// Runs one sensor on two FPGA boards, with a descriptor for each variant that carries the board,
// the filters and the writes that start the stream. Resolution 0 reads the full sensor and any
// other the binned one, and the matching Mode gives the register values and line lengths.
// WriteRoi() stores window_ and readoutLines_ and then has the frame timing written;
// bSetExpoTime() relies on both having been done. Differences between the boards are settled by
// IsFirstBoard() where registers or units differ.
constexpr PortReg kTriggerEnable{0x1002, 0x0B};
constexpr PortReg kReadoutMode{0x1002, 0x0D};
constexpr PortReg kFastTrigger{0x1002, 0xAE};

constexpr Size kSensorSize{2448, 2048};
// Added to the window that the sensor reads, so a full picture is read as 2468 x 2058. The FPGA
// crops the surplus away.
constexpr Size kWindowMargin{20, 10};
/// Microseconds that the sensor adds to every exposure.
constexpr uint32_t kExposureOffset = 14;
constexpr ShutterRule kShutterRule{.margin = 15, .earliestLine = 10, .maxVmax = 0xFFFFF};

/// What differs between the full and the binned readout.
struct Mode {
  uint8_t windowEnable;
  uint8_t readoutMode;
  // Holds for 8-bit and deep samples alike. Only the slow length is doubled for deep ones.
  uint32_t fastLineLength;
  uint32_t slowLineLength;  ///< On USB 2.0, for 8-bit samples.
};

constexpr Mode kFull{kWindowInBothAxes, 0x00, 996, 5200};
constexpr Mode kBinned{0x00, 0x11, 792, 2600};

// Lines that a frame needs at least, and lines that are read out. The binned sensor always reads its whole area.
constexpr uint32_t kFrameMarginLines = 46;
// Larger than the frame margin: a full picture needs a frame of 2094 lines but counts 2108 lines
// of readout in the wait time.
constexpr uint32_t kReadoutMarginLines = 60;
constexpr uint32_t kBinnedFrameLines = 1070;
constexpr uint32_t kBinnedReadoutLines = 1080;

constexpr uint16_t kIspBayer = 4;
constexpr uint16_t kIspDemosaic = 2;

// The first board.
constexpr uint32_t kHeadroomWords = 2056;
// Sent behind the line length by AfterLineLength(), and only to the first board.
constexpr uint16_t kFastPacing = 900;
constexpr uint16_t kSlowPacing = 9000;

struct Descriptor {
  GlobalShutterModel base;
  // Added to the crop's origin in WriteRoi(). The columns are in pixels there and are divided by
  // four together with the window's left edge.
  Size skipped;  ///< Columns and rows before the first of the picture.
  std::span<const RegPair> enableStream;
};

constexpr uint16_t kChipId = 0x264A;
constexpr RoiRule kRoiRule{.yStep = 1};
constexpr CancelSteps kCancel{.armed = 0, .resetsBurst = true};

constexpr LaterCaps kLaterCaps[] = {{0x500, kFilterCaps}};
// Written in this order as the last step of LeaveStandby(), when the sensor is already running.
constexpr RegPair kEnableStream[] = {{reg::kStreamEnable, 1}, {0x1F01, 1}, {0x1F02, 0}};

// The variants on this board differ only in their denoise map, so everything else is fixed here.
constexpr Descriptor OnSecondBoard(const DenoiseMap& denoise) {
  return {{.chipId = kChipId,
           .sensor = kMdl35SensorMap,
           .board = kSecondBoard,
           .send = Send::Pairs,
           .clearsStepGainHigh = true,
           .roi = kRoiRule,
           .cancel = kCancel,
           .temperature = 0x111E,
           .filters = Filters{.sharpenDivisor = 3, .denoise = denoise},
           .laterCaps = kLaterCaps},
          {4, 10},
          kEnableStream};
}

constexpr Descriptor kMdl37 = OnSecondBoard(Filters{}.denoise);
// LeaveStandby() looks at the end of the denoise map and writes a control register for maps that
// have one.
constexpr Descriptor kMdl39And40 = OnSecondBoard(kDenoiseWithControl);

constexpr Filters kMdl38Filters{
    .sharpen = {0x4A00, 0x4C00},
    .sharpenDivisor = 3,
    .denoise = {{0xA000, 0x4600, 0x4800, 0x5200, 0x5400, 0x5600, 0x5800, 0x5A00, 0xC000, 0xC200,
                 0xC400, 0xC600, 0xC800, 0xCA00, 0xCC00, 0xCE00, 0xD000, 0xD200, 0x8200, 0x8400,
                 0x8600, 0xDA00, 0xDC00, 0xDE00, 0xF000, 0x8800, 0x8A00, 0x8C00},
                0x9400},
};
constexpr RegPair kEnableMdl38Stream[] = {{0x4200, 14}, {reg::kStreamEnable, 1}};
// Takes the other path wherever IsFirstBoard() is asked: its own exposure and wait registers,
// memory counted in words, pacing, and a pixel format that is set without halting.
constexpr Descriptor kMdl38{{.chipId = kChipId,
                             .sensor = kMdl35SensorMap,
                             .board = kFirstBoard,
                             .send = Send::Singles,
                             .roi = kRoiRule,
                             .cancel = kCancel,
                             .temperature = 0x301E,
                             .filters = kMdl38Filters,
                             .caps = kTriggerBoardCaps | kFilterCaps,
                             .roundClockFrom = kNoVersion},
                            {0, 6},
                            kEnableMdl38Stream};

class Driver final : public GlobalShutterDriver {
 public:
  Driver(const DriverArgs& args, const Descriptor& own)
      : GlobalShutterDriver(args, own.base,
                            {.window = kSensorSize,
                             .lineLength = kFull.fastLineLength,
                             .vmaxMin = kSensorSize.height + kFrameMarginLines,
                             .readoutLines = kSensorSize.height + kReadoutMarginLines,
                             .startLine = kShutterRule.earliestLine}),
        own_(own) {}

  HRESULT bSetExpoTime(uint32_t time) override;
  HRESULT bSetPixelFormat(bool deep) override;

 private:
  HRESULT InitSensor() override;
  HRESULT WriteRoi(const Rect& window) override;
  HRESULT WriteTriggerMode(bool on) override;
  TimingLimits Limits() const override;
  RegList AfterLineLength() const override;
  FrameMemory LayOutMemory(uint32_t frameBytes) const override;
  // Stops at 0 instead of wrapping: 100 gives 86, and 10 gives 0.
  uint32_t TimedPart(uint32_t time) const override { return time - std::min(time, kExposureOffset); }

  // Compares addresses, not contents, so a descriptor has to name kFirstBoard itself. An equal
  // copy would count as the second board.
  bool IsFirstBoard() const { return &board_ == &kFirstBoard; }
  bool IsBinned() const { return Resolution() != 0; }
  const Mode& CurrentMode() const { return IsBinned() ? kBinned : kFull; }

  HRESULT WriteModeTables();
  HRESULT LeaveStandby();

  // Only a reference is kept, so the descriptor must outlive the driver. Those in kModels are
  // constants that last as long as the program.
  const Descriptor& own_;
};

// The sensor stays in standby from the first write until LeaveStandby(), after the mode and the
// window are set. Any failure returns at once and leaves the stream off.
HRESULT Driver::InitSensor() {
  RETURN_IF_FAILED(WriteRegTable({WaitMs(50), kSensorStandby.Set(1)}));
  RETURN_IF_FAILED(WriteDeepOutput());
  // The wait lies inside the list, so the start table follows the new clock settings only after a
  // pause of 10 ms.
  RETURN_IF_FAILED(Write(model_.send, RegList(kClockTable).Wait(10).Append(kStartTable)));
  RETURN_IF_FAILED(Write(model_.send, RegList(kReadoutTable)));
  RETURN_IF_FAILED(WriteModeTables());
  RETURN_IF_FAILED(LeaveStandby());
  if (!IsVideoMode()) {
    RETURN_IF_FAILED(WriteTriggerMode(true));
    RETURN_IF_FAILED(ArmTriggerSource());
  }
  return bFlush();
}

// The mode registers come first and the window after them, since WriteRoi() lays out its crop for
// the mode that is in force. The window is always reset to the whole picture of the resolution.
HRESULT Driver::WriteModeTables() {
  const Mode& mode = CurrentMode();
  RETURN_IF_FAILED(WriteRegTable(
      {{board_.mode, IsBinned()}, sensor_.windowEnable.Set(mode.windowEnable), kReadoutMode.Set(mode.readoutMode)}));
  return WriteRoi(Rect::FromSize(GetResolution()));
}

HRESULT Driver::LeaveStandby() {
  // The sensor gets 25 ms to wake before its master stop is lifted.
  RETURN_IF_FAILED(WriteRegTable({kSensorStandby.Set(0), WaitMs(25), sensor_.masterStop.Set(0)}));
  if (const DenoiseMap& denoise = model_.filters->denoise; denoise.last == DenoiseMap::Last::Control) {
    RETURN_IF_FAILED(Write(denoise.lastRegister, CalcBilateral(0).control));
  }
  if (GetModel().Has(ModelFlag::Isp)) RETURN_IF_FAILED(bIspSetup(kIspBayer, kIspDemosaic));
  return WriteRegTable(RegList(own_.enableStream));
}

HRESULT Driver::WriteRoi(const Rect& window) {
  window_ = window.Extent();
  readoutLines_ = IsBinned() ? kBinnedReadoutLines : window_.height + kReadoutMarginLines;

  // At full resolution the sensor crops, counting rows from the bottom. Binned, it reads everything and the FPGA crops.
  RegList list;
  // Binned, the FPGA crop is the window itself. At full resolution the sensor has already cut it,
  // so only the size is kept and the origin becomes 0.
  Rect crop = window;
  if (!IsBinned()) {
    // Rows 100 to 1500 of the picture start at sensor row 2048 - 1500 = 548.
    list = SensorWindow(window.left, kSensorSize.height - window.bottom,
                        {window_.width + kWindowMargin.width, window_.height + kWindowMargin.height});
    crop = Rect::FromSize(window_);
  }
  // Columns count in fours. A binned window at (200, 50) starts at column (200 + 4) / 4 = 51 and
  // row 60 on the second board, and at column 50 and row 56 on the first.
  list.Append(board_.crop.Set(crop.Width() / 4, crop.Height(), (crop.left + own_.skipped.width) / 4,
                              crop.top + own_.skipped.height));

  FirstFailure result;
  result += Write(model_.send, list);
  result += WriteFrameTiming();
  return result += bFlush();
}

// The first board counts its frame memory in words and gets some headroom on top, the second
// counts in bytes.
FrameMemory Driver::LayOutMemory(uint32_t frameBytes) const {
  return IsFirstBoard() ? FrameMemory::InWords(frameBytes, kHeadroomWords) : FrameMemory::InBytes(frameBytes);
}

// With the full window this gives 2048 + 46 = 2094 lines. On USB 2.0 deep samples double the line,
// from 5200 to 10400 at full resolution and from 2600 to 5200 binned.
Driver::TimingLimits Driver::Limits() const {
  const Mode& mode = CurrentMode();
  return {IsBinned() ? kBinnedFrameLines : window_.height + kFrameMarginLines,
          IsFastLink() ? mode.fastLineLength : mode.slowLineLength * (Is16BitPipeline() ? 2 : 1)};
}

// The second board has no pacing to set here and gets an empty list.
RegList Driver::AfterLineLength() const {
  return IsFirstBoard() ? RegList{{kPacing, IsFastLink() ? kFastPacing : kSlowPacing}} : RegList{};
}

HRESULT Driver::bSetExpoTime(uint32_t time) {
  const auto lock = Lock();
  const uint32_t precise = Precise();
  const uint32_t vmax = FrameLines(precise);
  LOG_DEBUG("bSetExpoTime", "vmax = %u, precise = %u, initlength = %u, loopperiod = %u", vmax, precise, lineLength_,
            LoopPeriod(precise));
  // Only the part that the sensor does not add by itself is placed in the frame: a time of 1000 is
  // timed as 986, and the FPGA is told of the 14 separately.
  shutter_ = PlaceShutter(LinesOf(TimedPart(time)), vmax, kShutterRule);

  RETURN_IF_FAILED(WriteAtOnce(Held(ShutterWrites())
                                   .Add(IsFirstBoard() ? kExposure : kWideExposure, Ticks(TimedPart(time)))
                                   .Add(reg::kExposureOffset, Ticks(kExposureOffset))
                                   .Add(IsFirstBoard() ? kWaitTime : kWideWaitTime, LinesToTicks(readoutLines_))
                                   .Add(reg::kLoopPeriod, LoopPeriod(precise))
                                   .Add(reg::kExpoStartLine, shutter_.startLine)));
  // Comes after the exposure has been written, and is left out if that write fails.
  return RewriteStrobeDelays();
}

HRESULT Driver::bSetPixelFormat(bool deep) {
  // Only the second board is halted around the change of format. Its steps are collected, so
  // Resume() runs even if the change fails.
  if (IsFirstBoard()) return GlobalShutterDriver::bSetPixelFormat(deep);
  const auto lock = Lock();
  FirstFailure result;
  result += Halt();
  result += GlobalShutterDriver::bSetPixelFormat(deep);
  return result += Resume();
}

HRESULT Driver::WriteTriggerMode(bool on) {
  // The trigger bits change while the sensor is stopped and in standby. If this list fails, the
  // master stop is not lifted and the trigger is not armed.
  RETURN_IF_FAILED(Write(model_.send, {sensor_.masterStop.Set(1), kSensorStandby.Set(1), kTriggerEnable.Set(on),
                                       kFastTrigger.Set(on), kSensorStandby.Set(0), WaitMs(5)}));
  return WriteRegTable({sensor_.masterStop.Set(0), {reg::kTriggerArm, on}});
}

// Mdl39 and Mdl40 run on the same descriptor, so a change to it reaches both.
constexpr DriverEntry kModels[] = {
    {"Mdl37", MakeDriver<Driver, kMdl37>},
    {"Mdl38", MakeDriver<Driver, kMdl38>},
    {"Mdl39", MakeDriver<Driver, kMdl39And40>},
    {"Mdl40", MakeDriver<Driver, kMdl39And40>},
};

}  // namespace
}  // namespace orvex::mdl37

std::span<const orvex::DriverEntry> orvex::Mdl37Family() { return mdl37::kModels; }
