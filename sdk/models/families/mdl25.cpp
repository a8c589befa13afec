// Mdl25 to Mdl30: a global-shutter sensor of 1600 x 1100 pixels, in colour and in monochrome, on three revisions of
// one board.

#include "sdk/base/log.h"
#include "sdk/base/model.h"
#include "sdk/models/common/global_shutter_driver.h"
#include "sdk/models/families/families.h"
#include "sdk/models/families/mdl25_tables.h"
#include "sdk/usb/first_failure.h"

namespace orvex::mdl25 {
namespace {

// Drives six camera models with one Driver class. Each model is a constant Descriptor: a
// GlobalShutterModel for the base class plus a few values of its own. InitSensor writes the
// register tables, sets the window through WriteRoi and then takes the sensor out of standby, in
// that order. WriteRoi leaves the window and its readout length in window_ and readoutLines_, from
// which Limits and bSetExpoTime later derive frame length and trigger wait. Models with priming
// frames set up their trigger in bStartStream, the others at the end of InitSensor. Exposure and
// stream start run under the base class's lock.
constexpr uint16_t kChipId = 0x432A;
constexpr Size kSensorSize{1600, 1100};
/// Microseconds that the sensor adds to every exposure.
constexpr uint32_t kExposureOffset = 5;
constexpr ShutterRule kShutterRule{.margin = 12, .earliestLine = 12};
constexpr uint32_t kFrameMarginLines = 76;
// Added to the window height to get readoutLines_, from which the trigger wait is computed: 1100
// rows count as 1200 lines.
constexpr uint32_t kReadoutMarginLines = 100;
constexpr int32_t kWindowMarginRows = 8;
constexpr uint32_t kFastLineLength = 640;
constexpr uint32_t kSlowLineLength = 3320;  ///< On USB 2.0, for 8-bit samples.
constexpr uint32_t kPrimingExposure = 50;

/// The first FPGA of Mdl25 with the filters, and with another way to demosaic.
constexpr uint16_t kFilteringVersion = 0x400;

// The third revision crops one row earlier, and so has another mosaic.
constexpr uint16_t kIspBayer = 1;
constexpr uint16_t kThirdIspBayer = 4;
constexpr uint16_t kIspDemosaic = 1;
// Despite the name, the second revision uses this in colour too; see SetUpIsp.
constexpr uint16_t kEarlyIspDemosaic = 8;

enum class Revision : uint8_t { First, Second, Third };

struct Descriptor {
  GlobalShutterModel base;
  Revision revision;
  // Added to the crop width after its division by four, so 1 widens a 1600-pixel crop from 400
  // units to 401.
  int32_t extraCropWidth = 0;  ///< In fours.
  // The least time between two triggered exposures.
  uint32_t guardLines = 21;
  // The default copies the clock from base, so base must stay declared before this field. Mdl28
  // overrides it, and its guard time is then counted with another clock than its model's.
  double guardClock = base.clock;
  uint16_t primingFrames = 2;  ///< 0 where the trigger is armed with the start of the sensor, and not primed.
  bool switchesExposureMode = true;
};

using enum Capability;
// Each row gives an FPGA version and the capabilities that come with it. The filter row must stay
// last, because the monochrome list is cut from the first three rows.
constexpr LaterCaps kFirstColourCaps[] = {{0x108, {Reload}},
                                          {0x200, {TriggerMix, Sequencer, Uart}},
                                          {0x206, {LoopTrigger}},
                                          {kFilteringVersion, kFilterCaps}};
constexpr auto kFirstMonoCaps = std::span(kFirstColourCaps).first<3>();
constexpr LaterCaps kSecondCaps[] = {{0x300, kFilterCaps}};

constexpr Filters kFirstFilters{
    .sharpen = {0x4A00, 0x4C00},
    .sendSharpen = Send::Pairs,
    .sharpenDivisor = 3,
    .denoise = {{0xA000, 0x4600, 0x4800, 0xB600, 0xB800, 0xBA00, 0xBC00, 0xBE00, 0xC000, 0xC200,
                 0xC400, 0xC600, 0xC800, 0xCA00, 0xCC00, 0xCE00, 0xD000, 0xD200, 0x8200, 0x8400,
                 0x8600, 0xDA00, 0xDC00, 0xDE00, 0xF000, 0x8800, 0x8A00, 0x8C00},
                0x9400},
};

// Colour and monochrome differ in the filters, the version from which capabilities appear, the
// frame memory and the clock rounding. The explicit dynamic span is needed because the two lists
// have different types, an array of four and a span of fixed length three, and the conditional
// needs one common type.
constexpr GlobalShutterModel FirstRevision(bool colour) {
  return {.chipId = kChipId,
          .sensor = kMdl25SensorMap,
          .board = kFirstBoard,
          .send = Send::Pairs,
          .sendStrobe = Send::Pairs,
          .cancel = {.resetsBurst = true},
          .temperature = 0x3E8A,
          .filters = colour ? std::optional(kFirstFilters) : std::nullopt,
          .caps = {},
          .laterCaps = colour ? std::span<const LaterCaps>(kFirstColourCaps) : kFirstMonoCaps,
          .frameMemoryFrom = colour ? kNoVersion : 0x705,
          .roundClockFrom = colour ? kNoVersion : 0x700};
}

// Shared by Mdl26 and Mdl29, so nothing here can tell colour from monochrome. The driver asks the
// model for that at run time.
constexpr GlobalShutterModel kSecondRevision{
    .chipId = kChipId,
    .sensor = kMdl25SensorMap,
    .board = kSecondBoard,
    .send = Send::Pairs,
    .sendStrobe = Send::Pairs,
    .clock = kDerivedSensorClock,
    .cancel = {.resetsBurst = true},
    .temperature = 0x128A,
    .filters = Filters{.sendSharpen = Send::Pairs, .sharpenDivisor = 3, .denoise = kDenoiseWithControl},
    .laterCaps = kSecondCaps,
};

constexpr GlobalShutterModel kThirdRevision{
    .chipId = kChipId,
    .sensor = kMdl25SensorMap,
    .board = kSecondBoard,
    .send = Send::Triples,
    .clock = kDerivedSensorClock,
    .clearsStepGainHigh = true,
    .cancel = {.resetsBurst = true},
    .temperature = 0x128A,
    .framePackingFrom = 0x802,
};

// Zero priming frames has two effects: InitSensor arms the trigger itself, and bStartStream
// returns before doing anything.
constexpr Descriptor kMdl25{
    .base = FirstRevision(true), .revision = Revision::First, .extraCropWidth = 1, .primingFrames = 0};
constexpr Descriptor kMdl26{.base = kSecondRevision, .revision = Revision::Second, .extraCropWidth = 1};
constexpr Descriptor kMdl27{.base = kThirdRevision, .revision = Revision::Third};
constexpr Descriptor kMdl28{.base = FirstRevision(false),
                            .revision = Revision::First,
                            .extraCropWidth = 1,
                            .guardClock = kDerivedSensorClock,
                            .primingFrames = 3};
constexpr Descriptor kMdl29{.base = kSecondRevision, .revision = Revision::Second};
constexpr Descriptor kMdl30{
    .base = kThirdRevision, .revision = Revision::Third, .guardLines = 17, .switchesExposureMode = false};

class Driver final : public GlobalShutterDriver {
 public:
  // The timing given to the base class describes the full sensor, until WriteRoi replaces it. The
  // descriptor is kept by reference and must outlive the driver, which the namespace-scope
  // constants do.
  Driver(const DriverArgs& args, const Descriptor& own)
      : GlobalShutterDriver(args, own.base,
                            {.window = kSensorSize,
                             .lineLength = kFastLineLength,
                             .vmaxMin = 1172,
                             .readoutLines = kSensorSize.height + kReadoutMarginLines,
                             .startLine = kShutterRule.earliestLine}),
        own_(own) {}

  HRESULT bSetExpoTime(uint32_t time) override;
  HRESULT bStartStream() override;
  // The first two revisions pass true whatever the previous mode was; the third does so just when
  // it leaves video mode.
  HRESULT bSetTrigger(TriggerMode previous) override {
    return SwitchTrigger(own_.revision != Revision::Third || previous == TriggerMode::Video);
  }
  HRESULT SwitchResolution(uint8_t /*resolution*/, bool still, bool /*raw*/) override {
    return CanBypassIsp() ? BypassIspForStill(still) : S_OK;
  }
  // The parentheses matter: they ask for two elements of -1, or for none. Braces would make a list
  // of the count and -1.
  std::vector<int16_t> bIspOffset() override { return std::vector<int16_t>(CanBypassIsp() ? 2 : 0, -1); }

 private:
  HRESULT InitSensor() override;
  HRESULT WriteRoi(const Rect& window) override;
  HRESULT WriteTriggerMode(bool on) override;
  TimingLimits Limits() const override;
  RegList AfterLineLength() const override;
  // Subtracts the sensor's own share without wrapping below zero: 100 becomes 95, while 3 becomes
  // 0.
  uint32_t TimedPart(uint32_t time) const override { return time - std::min(time, kExposureOffset); }

  bool IsColour() const { return !GetModel().IsMono(); }
  bool CanBypassIsp() const { return IsColour() && own_.revision == Revision::Third; }
  bool IsFirstColour() const { return IsColour() && own_.revision == Revision::First; }

  HRESULT LeaveStandby();
  HRESULT SetUpIsp();

  const Descriptor& own_;
};

// The FPGA rows of kFirstIspTable go out with the readout table, on the first colour revision
// alone. The window is written while the sensor is still in standby.
HRESULT Driver::InitSensor() {
  RETURN_IF_FAILED(Write(model_.send, RegList(kStartTable)));
  RETURN_IF_FAILED(Write(model_.send, RegList(kClockTable)));
  RegList readout(kReadoutTable);
  if (IsFirstColour()) readout.Append(kFirstIspTable);
  RETURN_IF_FAILED(WriteDepthAndTable(readout));
  RETURN_IF_FAILED(Write(model_.send, Held(RegList(kModeTable))));
  RETURN_IF_FAILED(WriteRoi(Rect::FromSize(kSensorSize)));
  RETURN_IF_FAILED(LeaveStandby());
  if (IsVideoMode() || own_.primingFrames != 0) return S_OK;

  RETURN_IF_FAILED(WriteTriggerMode(true));
  RETURN_IF_FAILED(ArmTriggerSource());
  Sleep(5);
  return bFlush();
}

// Wakes the sensor, waits 25 ms and releases the master stop. In colour the image processor is
// configured before the stream is enabled, so that no frame is let through ahead of its settings.
// The monochrome paths differ in how the writes are grouped and in whether strobe or stream is
// enabled first.
HRESULT Driver::LeaveStandby() {
  const RegList wake{kSensorStandby.Set(0), WaitMs(25)};
  const RegPair run = sensor_.masterStop.Set(0);
  if (IsColour()) {
    RETURN_IF_FAILED(WriteRegTable(RegList(wake).Add(run)));
    RETURN_IF_FAILED(SetUpIsp());
    return WriteRegTable({{reg::kStreamEnable, 1}, {kStrobeEnable, 1}});
  }
  if (own_.revision == Revision::First) {
    RETURN_IF_FAILED(WriteRegTable(wake));
    return bWriteRegBulk({run, {reg::kStreamEnable, 1}, {kStrobeEnable, 1}});
  }
  return Write(TakesTriples() ? Send::Triples : Send::Singles,
               RegList(wake).Add(run).Add(kStrobeEnable, 1).Add(reg::kStreamEnable, 1));
}

HRESULT Driver::SetUpIsp() {
  if (own_.revision == Revision::Third) return bIspSetup(kThirdIspBayer, kIspDemosaic);
  // Version 0x3FF still gets demosaic code 8 and version 0x400 gets 1. The version counts on the
  // first colour revision alone.
  const bool newDemosaic = IsFirstColour() && FpgaVersion() >= kFilteringVersion;
  return bIspSetup(kIspBayer, newDemosaic ? kIspDemosaic : kEarlyIspDemosaic);
}

HRESULT Driver::bStartStream() {
  // S_FALSE is a success code, so RETURN_IF_FAILED and FAILED let it pass as no error.
  if (own_.primingFrames == 0) return S_FALSE;
  const auto lock = Lock();
  if (!IsVideoMode()) {
    RETURN_IF_FAILED(WriteTriggerMode(true));
    RETURN_IF_FAILED(WriteTriggerSource(kSoftwareTriggerSource));
    // Priming overwrites the burst count with the number of priming frames and fires one software
    // pulse. The user's count is put back after the pause, before the real trigger source is
    // armed.
    RETURN_IF_FAILED(Prime(kPrimingExposure, RegList{{reg::kBurstCount, own_.primingFrames}}.Append(kTriggerPulse)));
    Sleep(own_.revision == Revision::First && !IsFastLink() ? 100 : 20);
    RETURN_IF_FAILED(Write(reg::kBurstCount, BurstCounter()));
    RETURN_IF_FAILED(Host().CallExpoBoth());
    RETURN_IF_FAILED(ArmTriggerSource());
  }
  return bFlush();
}

// Stores the new extent first, because Limits reads window_. Later steps still run when an earlier
// one fails, since results are collected instead of returned at once.
HRESULT Driver::WriteRoi(const Rect& window) {
  window_ = window.Extent();
  readoutLines_ = window_.height + kReadoutMarginLines;

  const bool third = own_.revision == Revision::Third;
  // The sensor reads a little more than the window, and the FPGA crops the rest away. A full
  // window reads 1616 x 1108 pixels, or 1608 x 1108 on the third revision.
  const Size read{window_.width + (third ? 8 : 16), window_.height + kWindowMarginRows};
  const int32_t skippedRows = third ? 34 : 35;
  // The sensor counts columns from the right.
  RegList list{sensor_.windowEnable.Set(kWindowInBothAxes)};
  // A window whose right edge is at 1000 starts at sensor column 1600 - 1000 = 600; the full
  // window starts at 0.
  list.Append(SensorWindow(kSensorSize.width - window.right, window.top, read))
      .Append(board_.crop.Set(window_.width / 4 + own_.extraCropWidth, window_.height, 1, skippedRows));

  FirstFailure result;
  result += Write(model_.send, list);
  result += WriteFrameTiming();
  if (HasFrameMemory()) result += bFlush();
  return result;
}

// The doubling for deep samples applies to the slow link alone: 3320 becomes 6640 on USB 2.0,
// while the fast link keeps 640. A full window needs at least 1100 + 76 = 1176 lines.
Driver::TimingLimits Driver::Limits() const {
  return {window_.height + kFrameMarginLines,
          IsFastLink() ? kFastLineLength : kSlowLineLength * (Is16BitPipeline() ? 2 : 1)};
}

// The table is indexed by link first and depth second, so deep samples on USB 2.0 give 21000 and
// 8-bit ones on the fast link 20.
RegList Driver::AfterLineLength() const {
  if (own_.revision != Revision::First) return {};
  constexpr uint16_t kPacingByLinkAndDepth[2][2] = {{9000, 21000}, {20, 1000}};
  return {{kPacing, kPacingByLinkAndDepth[IsFastLink()][Is16BitPipeline()]}};
}

HRESULT Driver::bSetExpoTime(uint32_t time) {
  const auto lock = Lock();
  const uint32_t precise = Precise();
  const uint32_t vmax = FrameLines(precise);
  const uint32_t wait = WaitTime(LinesToTicks(readoutLines_), LinesToTicks(own_.guardLines, own_.guardClock), time);
  LOG_DEBUG("bSetExpoTime", "vmax = %u, precise = %u, initlength = %u, waittimeclk2fpga = %u, loopperiod = %u", vmax,
            precise, lineLength_, wait, LoopPeriod(precise));
  // Must come before the register list is built, because the shutter writes and the start line are
  // taken from shutter_.
  shutter_ = PlaceShutter(LinesOf(TimedPart(time)), vmax, kShutterRule);

  RegList list = Held(ShutterWrites());
  // An exposure of 100 is sent as 95 plus an offset of 5. Anything up to 5 is sent as 0 plus the
  // same offset.
  list.Add(kExposure, Ticks(TimedPart(time)))
      .Add(reg::kExposureOffset, Ticks(kExposureOffset))
      .Add(kWaitTime, wait)
      .Add(reg::kLoopPeriod, LoopPeriod(precise));
  // The second revision takes its start line with the exposure and its strobe delays in a separate
  // step afterwards. The others send the strobe in the same batch.
  if (own_.revision != Revision::Second) return WriteAtOnce(list.Append(StrobeWrites()));

  FirstFailure result;
  result += WriteAtOnce(list.Add(reg::kExpoStartLine, shutter_.startLine));
  return result += RewriteStrobeDelays();
}

// Outside the first colour revision, the master stop is released in a write of its own, after the
// trigger switch, the arming and the wait of 10 ms.
HRESULT Driver::WriteTriggerMode(bool on) {
  if (IsFirstColour()) return GlobalShutterDriver::WriteTriggerMode(on);
  RETURN_IF_FAILED(Write(model_.send, TriggerSwitch(on, own_.switchesExposureMode).Add(reg::kTriggerArm, on).Wait(10)));
  return Write(sensor_.masterStop.Set(0));
}

constexpr DriverEntry kModels[] = {
    {"Mdl25", MakeDriver<Driver, kMdl25>}, {"Mdl26", MakeDriver<Driver, kMdl26>}, {"Mdl27", MakeDriver<Driver, kMdl27>},
    {"Mdl28", MakeDriver<Driver, kMdl28>}, {"Mdl29", MakeDriver<Driver, kMdl29>}, {"Mdl30", MakeDriver<Driver, kMdl30>},
};

}  // namespace
}  // namespace orvex::mdl25

// The span views a constant array with static lifetime, so callers may keep it.
std::span<const orvex::DriverEntry> orvex::Mdl25Family() { return mdl25::kModels; }
