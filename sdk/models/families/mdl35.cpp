// Mdl35 and Mdl36: a global-shutter colour sensor of 4096 x 3000 pixels. Mdl36 also makes pictures of 6000 lines, out
// of two frames each.

#include "sdk/base/model.h"
#include "sdk/models/common/global_shutter_driver.h"
#include "sdk/models/families/families.h"
#include "sdk/models/families/mdl35_tables.h"
#include "sdk/usb/first_failure.h"

namespace orvex::mdl35 {
namespace {

// Runs one sensor for two models whose descriptors differ only in the list of modes. The
// resolution index picks a Mode, and the Mode decides the register tables, which chip crops the
// picture and how long lines and frames must be. WriteRoi() leaves the window and its readout
// lines in window_ and readoutLines_, which Limits() and bSetExpoTime() read later, so a window
// has to be written before an exposure is worked out. A new trigger mode is set between Halt() and
// Resume(), and a new resolution goes through Remode().
constexpr PortReg kTriggerEnable{0x1002, 0x0B};
constexpr PortReg kReadoutMode{0x1002, 0x0D};
constexpr uint8_t kBinnedReadout = 0x11;
constexpr PortReg kSecondStartLine{0x1002, 0x90};
constexpr PortReg kBlackLevel{0x1004, 0x08};
constexpr uint32_t kLargestBlackLevel = 5000;  ///< Times the gain in percent.

constexpr uint16_t kReduceColumns = 0x0D00;
constexpr uint16_t kReduceRows = 0x0E00;
constexpr uint16_t kIspBayer = 4;
constexpr uint16_t kIspDemosaic = 2;

constexpr Size kSensorSize{4096, 3000};
constexpr Size kWindowMargin{16, 8};
constexpr int32_t kSkippedRows = 11;
constexpr ShutterRule kShutterRule{.margin = 8, .earliestLine = 8};
constexpr uint32_t kMarginLines = 42;
constexpr uint32_t kGuardLines = 11;
// The binned sensor always reads its whole area.
constexpr uint32_t kBinnedFrameLines = 1538;
// Goes into the FPGA's wait time, while kBinnedFrameLines bounds the sensor's frame. Both replace
// sums with the window's height, because a smaller window does not shorten a binned readout.
constexpr uint32_t kBinnedReadoutLines = 1558;

// Microseconds that the sensor adds to an exposure, and that are taken off a step of the sequencer.
constexpr uint32_t kExposureOffset = 14;
// Used by TimedPart() only. bSetExpoTime() splits off kExposureOffset instead.
constexpr uint32_t kStepOffset = 3;
constexpr uint32_t kPrimingExposure = 50;

/// The value is what the FPGA is told.
enum class Mode : uint8_t { Full = 0, Half = 1, Double = 2, Quarter = 3 };

struct Descriptor {
  std::span<const Mode> modes;  ///< By resolution.
};

// The order is the order of the resolution indexes. Double has to stay in front: CanDouble() looks
// only at the first entry, and kMdl35 drops exactly that one.
constexpr Mode kAllModes[] = {Mode::Double, Mode::Full, Mode::Half, Mode::Quarter};
// Without the first entry, index 0 is Full, 1 is Half and 2 is Quarter. For Mdl36 the same modes
// sit one index higher.
constexpr Descriptor kMdl35{std::span(kAllModes).subspan<1>()};
constexpr Descriptor kMdl36{kAllModes};

using enum Capability;
constexpr LaterCaps kLaterCaps[] = {{0x1000, kFilterCaps}};
constexpr GlobalShutterModel kCamera{
    .chipId = 0x304B,
    .sensor = kMdl35SensorMap,
    .board = kSecondBoard,
    .send = Send::Triples,
    .hasFwLevel = false,
    .cancel = {.halted = 20, .free = 50, .armed = 0, .resumed = 20, .resetsBurst = true},
    .temperature = 0x111E,
    .filters = Filters{},
    .caps = {Reload, TriggerMix, Sequencer, Uart},
    .laterCaps = kLaterCaps,
    .framePackingFrom = 0,
};

class Driver final : public GlobalShutterDriver {
 public:
  // The starting values describe a full single frame, with 3000 + 42 = 3042 lines of readout. They
  // hold until WriteRoi() stores those of the real mode.
  Driver(const DriverArgs& args, const Descriptor& own)
      : GlobalShutterDriver(args, kCamera,
                            {.window = kSensorSize,
                             .lineLength = 842,
                             .vmaxMin = 4216,
                             .readoutLines = kSensorSize.height + kMarginLines,
                             .startLine = 10}),
        modes_(own.modes) {}

  HRESULT bSetExpoTime(uint32_t time) override;
  HRESULT bSetExpoGain(uint16_t gain) override;
  HRESULT bSetBlackLevel(uint16_t level) override;
  // A doubled picture uses up two sensor frames, so the rate of pictures is half that of frames,
  // rounded down: 15 frames give 7 pictures.
  uint32_t bGetMaxFrameRate() override { return GlobalShutterDriver::bGetMaxFrameRate() / FramesPerPicture(); }
  HRESULT bSetTrigger(TriggerMode previous) override;
  HRESULT SwitchResolution(uint8_t resolution, bool still, bool raw) override;
  std::vector<int16_t> bIspOffset() override { return {-1, -1, -1, -1, 0, 0}; }

 private:
  HRESULT InitSensor() override;
  HRESULT WriteRoi(const Rect& window) override;
  HRESULT WriteTriggerMode(bool on) override;
  TimingLimits Limits() const override;
  // Never returns 0: a time of 1000 gives 997, and 3 or less gives 1. The comparison also keeps
  // the unsigned subtraction from wrapping.
  uint32_t TimedPart(uint32_t time) const override { return time > kStepOffset ? time - kStepOffset : 1; }

  // The index is not checked here, so Resolution() must stay below the number of modes of the
  // model.
  Mode CurrentMode() const { return modes_[Resolution()]; }
  // In both modes the sensor itself bins. Quarter differs in that the FPGA then reduces columns
  // and rows once more.
  bool IsBinned() const { return CurrentMode() == Mode::Half || CurrentMode() == Mode::Quarter; }
  bool CanDouble() const { return modes_.front() == Mode::Double; }
  int32_t FramesPerPicture() const { return CurrentMode() == Mode::Double ? 2 : 1; }

  HRESULT WriteModeTables();

  const std::span<const Mode> modes_;
};

// The tables are written while the sensor is in standby, and it is let go only after the mode and
// the window are in place. The first failure ends the sequence, so a sensor that took only part of
// its tables is not started.
HRESULT Driver::InitSensor() {
  RETURN_IF_FAILED(WriteRegTable({WaitMs(20), kSensorStandby.Set(1)}));
  RETURN_IF_FAILED(WriteDeepOutput());
  RETURN_IF_FAILED(bWriteHwBulk(RegList(kClockTable)));
  RETURN_IF_FAILED(bWriteHwBulk(RegList(kStartTable)));
  RETURN_IF_FAILED(bWriteHwBulk(RegList(kReadoutTable)));
  RETURN_IF_FAILED(WriteModeTables());
  RETURN_IF_FAILED(bWriteHwBulk(
      {kSensorStandby.Set(0), WaitMs(20), sensor_.masterStop.Set(0), {reg::kStreamEnable, 1}, {kStrobeEnable, 1}}));
  RETURN_IF_FAILED(bIspSetup(kIspBayer, kIspDemosaic));
  // The sensor is first started as for video. Only then is it switched to triggered running, and
  // the trigger source is armed last.
  if (!IsVideoMode()) {
    Sleep(40);
    RETURN_IF_FAILED(WriteTriggerMode(true));
    RETURN_IF_FAILED(Write(reg::kTriggerMix, GetTriggerMix()));
    RETURN_IF_FAILED(ArmTriggerSource());
  }
  return bFlush();
}

HRESULT Driver::WriteModeTables() {
  const Mode mode = CurrentMode();
  RegList list = mode == Mode::Double ? RegList(kDoubleFrameTable) : RegList();
  list.Add(kReadoutMode.Set(IsBinned() ? kBinnedReadout : 0))
      .Add(sensor_.windowEnable.Set(IsBinned() ? 0 : kWindowInBothAxes))
      .Add(board_.mode, static_cast<uint8_t>(mode))
      .Add(kReduceColumns, mode == Mode::Quarter)
      .Add(kReduceRows, mode == Mode::Quarter);

  // Unlike in InitSensor(), a failed step does not stop the ones after it.
  FirstFailure result;
  result += bWriteHwBulk(list);
  result += WriteRoi(Rect::FromSize(GetResolution()));
  // Outside Double this is the only write that brings back kSingleFrameTable, so a Mdl36 that
  // leaves Double depends on it. In Double the table was already at the head of the list above and
  // is sent again after the window.
  if (CanDouble()) result += WriteRegTable(RegList(mode == Mode::Double ? kDoubleFrameTable : kSingleFrameTable));
  return result;
}

HRESULT Driver::WriteRoi(const Rect& window) {
  // Stored before the timing is written, because Limits() works from window_.
  window_ = window.Extent();
  readoutLines_ = IsBinned() ? kBinnedReadoutLines : window_.height + kMarginLines;

  RegList list;
  if (IsBinned()) {
    // The FPGA crops the binned frame, before it reduces it further.
    const int32_t scale = CurrentMode() == Mode::Quarter ? 2 : 1;
    // Widths and columns count in fours, rows singly. In Quarter a window of 512 x 300 at (256,
    // 100) becomes a crop 256 wide and 600 high at column 129 and row 211.
    list = board_.crop.Set(window_.width * scale / 4, window_.height * scale, window.left * scale / 4 + 1,
                           window.top * scale + kSkippedRows);
  } else {
    // Both frames of a doubled picture use the same sensor window, so top and height are halved. A
    // picture of 4096 x 6000 reads 3000 rows, and with the margin the sensor window is 4112 x
    // 3008.
    const int32_t rows = window_.height / FramesPerPicture();
    list = SensorWindow(window.left, window.top / FramesPerPicture(),
                        {window_.width + kWindowMargin.width, rows + kWindowMargin.height});
    // The sensor has already moved to the window, so the crop starts at a fixed place whatever
    // left and top are.
    list.Append(board_.crop.Set(window_.width / 4, rows, 2, kSkippedRows));
  }

  FirstFailure result;
  result += bWriteHwBulk(list);
  result += WriteFrameTiming();
  result += bSetBandwidth(Settings().bandwidth, false);
  return result += bFlush();
}

// The first index is the link, the second the sample depth: deep samples on USB 2.0 take a full
// line of 18264, 8-bit ones on SuperSpeed 1041. A doubled picture of 6000 lines still needs only
// 3000 + 42 lines for each frame.
Driver::TimingLimits Driver::Limits() const {
  // On USB 2.0 and on SuperSpeed; for 8-bit and for deep samples.
  constexpr uint32_t kFullLine[2][2] = {{9132, 18264}, {1041, 1595}};
  constexpr uint32_t kBinnedLine[2][2] = {{4404, 8808}, {1041, 1041}};
  if (IsBinned()) return {kBinnedFrameLines, kBinnedLine[IsFastLink()][Is16BitPipeline()]};
  return {window_.height / FramesPerPicture() + kMarginLines, kFullLine[IsFastLink()][Is16BitPipeline()]};
}

HRESULT Driver::bSetExpoTime(uint32_t time) {
  const auto lock = Lock();
  // The two parts add up to the time asked for: 100 splits into 86 and 14, and 10 into 1 and 9.
  // Raising a time of 0 to 1 first keeps the offset from wrapping around.
  const uint32_t offset = time >= kExposureOffset ? kExposureOffset : std::max(time, 1U) - 1;
  // In Double the sensor has to run at twice the rate of the pictures, so the frame length is
  // worked out for that rate.
  shutter_ = PlaceShutter(LinesOf(time - offset), FrameLines(Precise() * FramesPerPicture()), kShutterRule);

  RegList shutter = ShutterWrites();
  // A Mdl36 gets the second start line in every mode, with the same value as the first.
  if (CanDouble()) shutter.Add(kSecondStartLine, shutter_.startLine, 24);
  return bWriteHwBulk(Held(shutter)
                          .Add(kWideExposure, Ticks(time - offset))
                          .Add(reg::kExposureOffset, Ticks(offset))
                          .Add(kWideWaitTime, WaitTime(LinesToTicks(readoutLines_), LinesToTicks(kGuardLines), time))
                          .Add(reg::kExpoStartLine, shutter_.startLine));
}

// The black level is amplified with the picture, so it goes with every gain.
HRESULT Driver::bSetExpoGain(uint16_t gain) {
  const auto lock = Lock();
  FirstFailure result;
  result += bSetBlackLevel(Settings().blackLevel);
  return result += GlobalShutterDriver::bSetExpoGain(gain);
}

HRESULT Driver::bSetBlackLevel(uint16_t level) {
  // The gain comes from Settings(), not from the caller. The product is formed in 32 bits and
  // capped before it is narrowed: gain 300 with level 20 is 6000 and becomes 5000.
  const auto amplified = static_cast<uint16_t>(std::min(uint32_t{Settings().expoGain} * level, kLargestBlackLevel));
  return bWriteHwBulk(Held(RegList().Add(kBlackLevel, DecibelTenths(amplified), 9)));
}

// The enable bit changes only while the sensor is stopped and in standby. The 5 ms let it wake
// before the master stop is lifted, and the FPGA's arm bit follows last.
HRESULT Driver::WriteTriggerMode(bool on) {
  return bWriteHwBulk({kSensorStandby.Set(1),
                       sensor_.masterStop.Set(1),
                       kTriggerEnable.Set(on),
                       kSensorStandby.Set(0),
                       WaitMs(5),
                       sensor_.masterStop.Set(0),
                       {reg::kTriggerArm, on}});
}

HRESULT Driver::bSetTrigger(TriggerMode /*previous*/) {
  const auto lock = Lock();
  FirstFailure result;
  // The steps are collected rather than returned from, so Resume() is reached even when one of
  // them fails.
  result += Halt();
  Sleep(30);
  if (IsVideoMode()) {
    result += bFlush();
    Sleep(10);
    result += ClearTriggerExtras();
    result += Host().CallExpoBoth();
    result += WriteTriggerMode(false);
    return result += Resume();
  }

  // An external input would leave the priming pulse without effect, so the software source is
  // selected for it and ArmTriggerSource() sets the real one afterwards.
  const bool external = GetTriggerMode() != TriggerMode::Software;
  result += WriteTriggerMode(true);
  result += SelectTriggerInput();
  if (external) result += WriteTriggerSource(kSoftwareTriggerSource);
  // The burst count is 1 for the single priming pulse and goes back to BurstCounter() right behind
  // it. The host's exposure is set again only after this.
  result += Prime(kPrimingExposure,
                  RegList{{reg::kBurstCount, 1}}.Append(kTriggerPulse).Add(reg::kBurstCount, BurstCounter()));
  Sleep(20);
  result += Host().CallExpoBoth();
  if (external) result += ArmTriggerSource();
  result += bFlush();
  Sleep(20);
  return result += Resume();
}

HRESULT Driver::SwitchResolution(uint8_t resolution, bool still, bool raw) {
  const auto lock = Lock();
  FirstFailure result;
  // WriteModeTables() takes the mode from Resolution(), so it is handed over as a callback to run
  // during the change, not called here beforehand.
  result += Remode(
      resolution, [this] { return WriteModeTables(); }, [this] { return Host().CallExpoBoth(); });
  // A still has the ISP on unless it is raw. Video goes by the configured setting.
  result += bIspEn(still ? !raw : IsIspConfiguredOn());
  return result += bFlush();
}

// Each entry ties a name to the one Driver class with its own descriptor, so a further model needs
// a descriptor and a row here.
constexpr DriverEntry kModels[] = {{"Mdl35", MakeDriver<Driver, kMdl35>}, {"Mdl36", MakeDriver<Driver, kMdl36>}};

}  // namespace
}  // namespace orvex::mdl35

std::span<const orvex::DriverEntry> orvex::Mdl35Family() { return mdl35::kModels; }
