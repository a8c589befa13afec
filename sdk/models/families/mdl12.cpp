// Mdl12, Mdl14, Mdl16 and Mdl18: the cooled global-shutter sensors on the board with a trigger block. The FPGA times
// the frames of the small sensor; the large one times its own.

#include <utility>

#include "sdk/base/log.h"
#include "sdk/base/model.h"
#include "sdk/models/common/board.h"
#include "sdk/models/common/cooled_driver.h"
#include "sdk/models/families/families.h"
#include "sdk/models/families/mdl11_sensor.h"
#include "sdk/usb/first_failure.h"
#include "sdk/usb/registers.h"

namespace orvex::mdl11 {
namespace {

constexpr Cooling kCooling{
    .tec = Cooling::Pace::Immediate, .fan = Cooling::Pace::Immediate, .extraTargetPauseMs = kCoolerPauseMs};
constexpr board::Packing kPacking{.restShift = 8};
// `PlaceShutter` gets this number twice: as the lines the exposure must leave at the frame's edge,
// and as the earliest line at which the shutter may start.
constexpr uint32_t kShutterMargin = 16;
constexpr uint32_t kStartBlackLevel = 16;
// `LargeDriver::SwitchResolution` writes this table too, so that the mode changes while the sensor
// stands by.
constexpr RegPair kStop[] = {kStandby.Set(1), WaitMs(10)};

constexpr ModelTraits Traits(uint16_t chipId, Capabilities caps) {
  return {.chipId = {.value = chipId}, .lineLength = 640, .caps = caps, .cooler = kThirdCooler, .stop = kStop};
}

/// What the board does alike for both sensors.
class BoardDriver : public CooledDriver {
 public:
  // The hold in `GainWrites` matters because the gain is nine bits wide: no frame may see one part
  // of the new value beside the rest of the old one.
  HRESULT bSetExpoGain(uint16_t gain) override { return bWriteHwBulk(GainWrites(gain)); }
  HRESULT bSetCG(uint8_t mode) override;
  HRESULT bSetPixelFormat(bool deep) override;
  HRESULT bSetTrigger(TriggerMode previous) override;
  HRESULT bTrigger(uint16_t count) override;

 protected:
  BoardDriver(const DriverArgs& args, const ModelTraits& traits) : CooledDriver(args, traits, kCooling) {}

  // Each sensor leaves free running in its own way: the small one by stopping the frame flow of
  // the FPGA, the large one by passing through standby. True means that frames wait for triggers,
  // false that they follow each other.
  virtual HRESULT ArmTrigger(bool on) = 0;
  /// The sensor's and the FPGA's share of a window.
  virtual RegList WindowWrites(const Rect& window) const = 0;

  HRESULT bSetRoi(const Rect& roi) override;
  HRESULT WriteWindow(const Rect& window);
  // Depends on `window_` and on the sample depth, so both `WriteWindow` and `bSetBandwidth` call
  // it.
  HRESULT WriteFrameLayout();
  HRESULT WriteStartTables(const RegList& first, const RegList& readout);

  // The size of the window last sent. `WriteWindow` sets it, and the frame memory, the shortest
  // frame and the readout times follow from it.
  Size window_{3200, 2200};
  // Lines of the shortest frame that holds the window, here 2200 + 56. `bSetBandwidth` renews it,
  // and `bSetExpoTime` lets no frame be shorter.
  uint32_t vmaxMin_ = 2256;
};

// Stops at the first failure, so that no table is written on top of a half-written one. The output
// depth is set between the clocks and the readout, and `first` is the part in which the two
// sensors differ.
HRESULT BoardDriver::WriteStartTables(const RegList& first, const RegList& readout) {
  RETURN_IF_FAILED(bWriteHwBulk(first));
  RETURN_IF_FAILED(bWriteHwBulk(RegList(kClockTable)));
  RETURN_IF_FAILED(WriteDeepOutput());
  return bWriteHwBulk(readout);
}

// Any mode other than zero sets the one bit. The gain is then applied again through the host.
HRESULT BoardDriver::bSetCG(uint8_t mode) {
  const auto lock = Lock();
  RETURN_IF_FAILED(Write(kConversionGain.Set(mode != 0)));
  return Host().CallExpoGain();
}

// The window must come first, because `bSetBandwidth` works out the shortest frame from `window_`.
// Passing true makes it apply the frame rate again, and with that the exposure is fitted to the
// new frame.
HRESULT BoardDriver::bSetRoi(const Rect& roi) {
  FirstFailure result;
  result += WriteWindow(WindowOf(roi));
  return result += bSetBandwidth(Settings().bandwidth, true);
}

// `window_` is set before any write because `WriteFrameLayout` reads it. The flush comes last, so
// that frames of the old size are dropped once both sides know the new one.
HRESULT BoardDriver::WriteWindow(const Rect& window) {
  window_ = window.Extent();
  FirstFailure result;
  result += bWriteHwBulk(WindowWrites(window));
  result += WriteFrameLayout();
  return result += bFlush();
}

// Frame memory and packing are both worked out from the same byte count and must agree, so they
// are always written together.
HRESULT BoardDriver::WriteFrameLayout() {
  const uint32_t bytes = FrameBytes(window_, Is16BitPipeline());
  RETURN_IF_FAILED(WriteFrameMemory(Send::Triples, FrameMemory::InBytes(bytes)));
  return WriteRegTable(kPacking.Registers(bytes));
}

// The depth comes from `Is16BitPipeline`, not from the parameter. The FIFO is held while the
// output changes, so that samples of two depths do not mix in it. The bandwidth is set again
// because line length and frame size depend on the depth.
HRESULT BoardDriver::bSetPixelFormat(bool /*deep*/) {
  const auto lock = Lock();
  FirstFailure result;
  result += WriteRegTable({{reg::kFifoHold, 1}, WaitMs(1)});
  result += VenFlush();
  Sleep(1);
  result += WriteDeepOutput();
  result += bSetBandwidth(Settings().bandwidth, true);
  // Every step above runs even if an earlier one failed, so the hold is released in any case.
  return result += Write(reg::kFifoHold, 0);
}

// The new mode is read from the driver's state. The change happens inside a pause, with a flush
// before the pause ends, and a failed step does not keep the pause from being lifted.
HRESULT BoardDriver::bSetTrigger(TriggerMode /*previous*/) {
  const auto lock = Lock();
  FirstFailure result;
  result += bPause(true);
  Sleep(10);
  result += ArmTrigger(!IsVideoMode());
  // Mixing and sequencer belong to triggered operation, so video switches them off. The exposure
  // is then written anew, since its frame length follows the video rate again.
  if (IsVideoMode()) {
    result += WriteRegTable({{reg::kTriggerMix, 0}, {reg::kSequencerEnable, 0}});
    result += Host().CallExpoBoth();
  } else {
    result += GetTriggerMode() == TriggerMode::Software ? ArmTriggerSource() : Write(reg::kTriggerMix, GetTriggerMix());
  }
  result += bFlush();
  result += bPause(false);
  Sleep(10);
  return result;
}

// A continuous request without loop support simply lets the sensor run free. With loop support it
// goes to `FireTrigger` like any other count, and only a cancel gets to the steps below.
HRESULT BoardDriver::bTrigger(uint16_t count) {
  const auto lock = Lock();
  if (count == kTriggerContinuous && !Supports(Capability::LoopTrigger)) return ArmTrigger(false);
  if (count != kTriggerCancel) return FireTrigger(Send::Triples, count);

  // A burst that has begun ends only when the sensor leaves trigger mode.
  FirstFailure result;
  result += bPause(true);
  Sleep(10);
  // Disarming ends the burst and arming again makes the sensor ready for the next trigger, so the
  // order of the two values matters.
  for (const bool on : {false, true}) {
    result += ArmTrigger(on);
    Sleep(1);
  }
  result += bFlush();
  result += bPause(false);
  Sleep(10);
  return result;
}

// Here the sensor is told only where the shutter starts; line length and frame length go to the
// FPGA. `bSetBandwidth` sets `lineLength_` and `vmaxMin_`, from which `bSetExpoTime` and
// `bGetMaxFrameRate` work, so it has to run after each change of window or depth.
class SmallDriver final : public BoardDriver {
 public:
  SmallDriver(const DriverArgs& args, const ModelTraits& traits) : BoardDriver(args, traits) {}

  HRESULT bStartStream() override;
  HRESULT bSetExpoTime(uint32_t time) override;
  HRESULT bSetBandwidth(uint8_t percent, bool reapplyRate) override;
  HRESULT bSetBlackLevel(uint16_t level) override;
  uint32_t bGetMaxFrameRate() override {
    const auto lock = Lock();
    // At a given line length, rate times lines is constant. The same function therefore turns the
    // shortest frame into a rate here and a rate into lines in `bSetExpoTime`.
    return FrameReciprocal(kClock, lineLength_, vmaxMin_);
  }

 private:
  // Clocks per microsecond: a line of 436 clocks lasts 8.72 microseconds.
  static constexpr double kClock = 50;
  static constexpr uint32_t kFastLineLength = 436;
  // Holds for 8-bit samples; `bSetBandwidth` doubles it to 6640 for 16 bits. The fast length
  // serves both depths.
  static constexpr uint32_t kSlowLineLength = 3320;

  HRESULT InitSensor() override;
  HRESULT ArmTrigger(bool on) override;
  RegList WindowWrites(const Rect& window) const override {
    return SensorWindow(window).Append(board::Crop(window.Extent(), 1, 35));
  }
};

// The sensor gets its tables first, then conversion gain, mode and window, and is woken only after
// that. The stream is enabled last, after the colour processing has been set up.
HRESULT SmallDriver::InitSensor() {
  const bool colour = !GetModel().IsMono();
  RegList readout = ReadoutTable(false);
  if (colour) readout.Add(kBlackLevel, kStartBlackLevel, 16);
  RETURN_IF_FAILED(WriteStartTables(RegList(kStartTable), readout));
  // Taken from the settings, so that a choice made earlier survives a new start of the sensor.
  RETURN_IF_FAILED(Write(kConversionGain.Set(Settings().conversionGain)));
  RETURN_IF_FAILED(bWriteHwBulk(Held(RegList(kSmallMode)).Add(board::kMode, 0)));
  RETURN_IF_FAILED(WriteWindow(WindowOf({})));
  RETURN_IF_FAILED(bWriteHwBulk(RegList(kWakeTable).Wait(25)));
  RETURN_IF_FAILED(WriteRegTable({kStandby.Set(0), {board::kMode, Resolution()}}));
  if (colour) RETURN_IF_FAILED(bIspSetup(board::kIspBayer, board::kIspDemosaic));
  return Write(reg::kStreamEnable, 1);
}

// Outside video mode the software source is selected, whatever the trigger mode, and given 5 ms
// before the stream is enabled. The closing flush drops what has gathered until then.
HRESULT SmallDriver::bStartStream() {
  const auto lock = Lock();
  RETURN_IF_FAILED(ArmTrigger(!IsVideoMode()));
  if (!IsVideoMode()) {
    RETURN_IF_FAILED(PutTriggerSource(kSoftwareTriggerSource));
    Sleep(5);
  }
  RETURN_IF_FAILED(Write(reg::kStreamEnable, 1));
  return bFlush();
}

// The flush must happen while no endless flow is running. Arming therefore stops the flow before
// it, and disarming starts the flow only after it.
HRESULT SmallDriver::ArmTrigger(bool on) {
  if (on) RETURN_IF_FAILED(Write(board::kFrameFlow, 0));
  RETURN_IF_FAILED(bFlush());
  if (!on) RETURN_IF_FAILED(Write(board::kFrameFlow, board::kEndless));
  return Write(reg::kTriggerArm, on);
}

// Both members are set before the host applies the rate, because the exposure is then computed
// from them. For 1100 rows the shortest frame is 1100 + 76 = 1176 lines.
HRESULT SmallDriver::bSetBandwidth(uint8_t percent, bool reapplyRate) {
  const auto lock = Lock();
  vmaxMin_ = window_.height + kSmallFrameMargin;
  lineLength_ = LineLengthAt(IsFastLink() ? kFastLineLength : kSlowLineLength * (Is16BitPipeline() ? 2 : 1), percent);
  FirstFailure result;
  result += WriteFrameLayout();
  result += Write(board::kLineLength, lineLength_);
  if (reapplyRate) result += Host().SetPrecise(Settings().precise);
  return result;
}

// The exposure is turned into lines and placed in a frame that is as long as the rate asks, but
// not shorter than `vmaxMin_`. For 10,005 microseconds the timed part is 10,000, which at 50
// clocks per microsecond is about 1147 lines of 436 clocks.
HRESULT SmallDriver::bSetExpoTime(uint32_t time) {
  const auto lock = Lock();
  const uint32_t lines = ExposureLines(TimedPart(time), kClock, lineLength_);
  const uint32_t vmax = std::max(FrameReciprocal(kClock, lineLength_, Precise()), vmaxMin_);
  LOG_DEBUG("bSetExpoTime", "vmax = %u, precise = %u, initlength = %u", vmax, Precise(), lineLength_);
  // The last limit leaves the frame length practically unbounded, as it is the FPGA that counts it
  // here.
  const Shutter shutter = PlaceShutter(lines, vmax, {kShutterMargin, kShutterMargin, UINT32_MAX});
  const uint32_t readoutLines = window_.height + kSmallFrameMargin;
  // Only the start line goes to the sensor and needs the hold. The rest tells the FPGA the same
  // exposure in lines, clocks and ticks, so all of it must come from the same `lineLength_`.
  return bWriteHwBulk(Held(RegList().Add(kStartLine, shutter.startLine, 24))
                          .Add(board::kFrameLines, shutter.vmax)
                          .Add(reg::kExpoStartLine, shutter.startLine * lineLength_)
                          .Append(board::ExposureTicks(Ticks(TimedPart(time))))
                          .Append(board::ReadoutTicks(uint64_t{lineLength_} * readoutLines))
                          .Add(board::kExposureLines, lines + 1)
                          .Add(board::kReadoutLines, readoutLines));
}

HRESULT SmallDriver::bSetBlackLevel(uint16_t level) {
  if (!GetModel().IsMono()) return E_NOTIMPL;
  // With 8-bit output the level is scaled up by sixteen, so 10 is written as 160.
  return WriteRegTable(RegList().Add(kBlackLevel, Is16BitPipeline() ? level : level << 4, 16));
}

// This sensor has its own registers for line and frame length, and `bSetExpoTime` keeps them in
// step with the FPGA. Very long exposures need longer lines. So `lineLength_` can hold either the
// normal or the long length, `shortLineLength_` the normal one meanwhile, and `sensorLineLength_`
// what was really written.
class LargeDriver final : public BoardDriver {
 public:
  LargeDriver(const DriverArgs& args, const ModelTraits& traits) : BoardDriver(args, traits) {}

  Capabilities bQueryCaps() const override;
  HRESULT bStartStream() override;
  HRESULT SwitchResolution(uint8_t resolution, bool still, bool raw) override;
  HRESULT bSetExpoTime(uint32_t time) override;
  HRESULT bSetBandwidth(uint8_t percent, bool reapplyRate) override;
  uint32_t bGetMaxFrameRate() override;
  uint32_t bGetMinFrameRate() override { return IsLoopTimed() ? 0 : 1; }

 private:
  static constexpr PortReg kMasterStop{0x1002, 0x0C};
  static constexpr PortReg kVmax{0x1002, 0xD4};
  static constexpr PortReg kLineLength{0x1002, 0xD8};
  static constexpr PortReg kTriggerTiming{0x1004, 0x30};
  static constexpr PortReg kTriggerEnable{0x1006, 0x00};

  // Clocks per microsecond; `bSetExpoTime` divides by it to get the readout time.
  static constexpr double kClock = 74.25;
  static constexpr int32_t kSensorHeight = 2200;
  static constexpr uint32_t kReadoutMargin = 60;
  static constexpr uint32_t kLoopMargin = 100;
  static constexpr uint16_t kFirstLoopingVersion = 0x040B;
  static constexpr uint32_t kPrimingExposure = 100;
  /// Beyond this exposure the frame length would not fit its register, unless lines are as long as that.
  static constexpr uint32_t kLongExposure = 100'000'000;
  // A hundred seconds are 15,468,750 lines of 480 clocks, near the 16,777,215 that the 24 bits of
  // `kVmax` can hold. With lines of 20,000 clocks they are 371,250.
  static constexpr uint32_t kLongLineLength = 20'000;

  HRESULT InitSensor() override;
  HRESULT ArmTrigger(bool on) override;
  RegList WindowWrites(const Rect& window) const override;

  bool IsBinned() const { return Resolution() != 0; }
  bool IsLoopTimed() const { return !IsVideoMode() && Supports(Capability::LoopTrigger); }
  uint32_t BaseLineLength() const;
  HRESULT WriteModeTable();

  uint32_t sensorLineLength_ = 0;            ///< What the sensor was last told.
  std::optional<uint32_t> shortLineLength_;  ///< To return to, while `lineLength_` is that of a long exposure.
};

// The capability depends on the FPGA's version, so it is added to those of the traits at run time.
Capabilities LargeDriver::bQueryCaps() const {
  Capabilities caps = BoardDriver::bQueryCaps();
  if (FpgaVersion() >= kFirstLoopingVersion) caps.Add(Capability::LoopTrigger);
  return caps;
}

HRESULT LargeDriver::InitSensor() {
  RETURN_IF_FAILED(WriteStartTables(RegList().Wait(10).Append(kStartTable),
                                    ReadoutTable(true).Add(kBlackLevel, kStartBlackLevel, 16)));
  RETURN_IF_FAILED(WriteModeTable());
  // A mono model can wake and start streaming in one go. With colour the processing must be set up
  // in between, so the stream is enabled separately at the end.
  if (GetModel().IsMono()) {
    RETURN_IF_FAILED(bWriteHwBulk(RegList(kWakeTable)));
    return bWriteHwBulk({WaitMs(25), kMasterStop.Set(0), {board::kMode, Resolution()}, {reg::kStreamEnable, 1}});
  }
  RETURN_IF_FAILED(bWriteHwBulk(RegList(kWakeTable).Wait(25)));
  RETURN_IF_FAILED(WriteRegTable({kMasterStop.Set(0), {board::kMode, Resolution()}}));
  RETURN_IF_FAILED(bIspSetup(board::kIspBayer, board::kIspDemosaic));
  return Write(reg::kStreamEnable, 1);
}

// Picks its table by the current resolution, so the host's resolution index must be set before.
// The window follows, because a change of mode also changes which side crops.
HRESULT LargeDriver::WriteModeTable() {
  RETURN_IF_FAILED(bWriteHwBulk(Held(RegList(IsBinned() ? kSkippingMode : kLargeMode)).Add(board::kMode, IsBinned())));
  return WriteWindow(WindowOf({}));
}

// At full resolution the sensor crops, counting rows from the bottom. Binned, it reads everything and the FPGA crops.
RegList LargeDriver::WindowWrites(const Rect& window) const {
  const bool mono = GetModel().IsMono();
  const Size size = window.Extent();
  // The FPGA counts columns in groups of four: a left edge of 8 gives 8 / 4 + 1 = 3.
  if (IsBinned()) return NoSensorWindow().Append(board::Crop(size, window.left / 4 + 1, window.top + (mono ? 16 : 17)));
  // A window from row 100 to row 1100 starts at 2200 - 1100 = 1100 for the sensor. One that
  // reaches the last row starts at 0.
  return SensorWindow(Rect::FromOrigin(window.left, kSensorHeight - window.bottom, size.width, size.height))
      .Append(board::Crop(size, 2, mono ? 20 : 19));
}

// The index comes first, since all that follows reads it. The bandwidth need not apply the rate,
// as the exposure is written right after it, and the sensor leaves standby only when everything is
// in place.
HRESULT LargeDriver::SwitchResolution(uint8_t resolution, bool /*still*/, bool /*raw*/) {
  const auto lock = Lock();
  Host().SetResolutionIndex(resolution);
  FirstFailure result;
  result += WriteRegTable(RegList(kStop));
  result += WriteModeTable();
  result += bSetBandwidth(Settings().bandwidth, false);
  result += Host().CallExpoBoth();
  result += WriteRegTable({{board::kMode, resolution}, kStandby.Set(0), WaitMs(10)});
  return result += bFlush();
}

HRESULT LargeDriver::bStartStream() {
  const auto lock = Lock();
  if (!IsVideoMode()) {
    // The first triggered frame is spoilt, so a short one is taken and flushed.
    RETURN_IF_FAILED(ArmTrigger(true));
    RETURN_IF_FAILED(WriteTriggerSource(kSoftwareTriggerSource));
    // The 100 microseconds are for the priming frame only; `CallExpoBoth` puts the user's exposure
    // back after the pulse.
    RETURN_IF_FAILED(bSetExpoTime(kPrimingExposure));
    RETURN_IF_FAILED(bWriteHwBulk(board::TriggerPulse()));
    RETURN_IF_FAILED(Host().CallExpoBoth());
    RETURN_IF_FAILED(PutTriggerSource(kSoftwareTriggerSource));
    Sleep(5);
  }
  RETURN_IF_FAILED(Write(reg::kStreamEnable, 1));
  return bFlush();
}

// The trigger registers change while the sensor is in standby with its master stopped. Standby
// ends first, and the master starts only after 10 ms, together with the FPGA's own switch.
HRESULT LargeDriver::ArmTrigger(bool on) {
  RETURN_IF_FAILED(bWriteHwBulk(RegList{kStandby.Set(1), kMasterStop.Set(1)}
                                    .Append(Held({kTriggerEnable.Set(on), kTriggerTiming.Set(on ? 0x3B : 0x39)}))
                                    .Add(kStandby.Set(0))
                                    .Wait(10)));
  return WriteRegTable({kMasterStop.Set(0), {reg::kTriggerArm, on}});
}

// On the slow link 16-bit samples take exactly twice as long, for instance 13,160 clocks instead
// of 6580. On the fast link each combination has its own length.
uint32_t LargeDriver::BaseLineLength() const {
  const bool deep = Is16BitPipeline();
  if (!IsFastLink()) return (IsBinned() ? 3568 : 6580) * (deep ? 2 : 1);
  if (IsBinned()) return deep ? 632 : 480;
  return deep ? 1280 : 640;
}

HRESULT LargeDriver::bSetBandwidth(uint8_t percent, bool reapplyRate) {
  const auto lock = Lock();
  vmaxMin_ = IsBinned() ? kBinnedFrameLines : window_.height + kLargeFrameMargin;
  lineLength_ = LineLengthAt(BaseLineLength(), percent);
  // The old value belonged to the previous window, depth or percentage and must not be restored.
  shortLineLength_.reset();
  if (Settings().expoTime > kLongExposure) {
    // The exchange puts the long length into `lineLength_` and hands the normal one to
    // `shortLineLength_`, so `bSetExpoTime` can return to it without a new call of
    // `bSetBandwidth`.
    shortLineLength_ = std::exchange(lineLength_, LineLengthAt(kLongLineLength, percent));
  }
  RETURN_IF_FAILED(WriteFrameLayout());
  RETURN_IF_FAILED(bWriteHwBulk(Held(RegList().Add(kLineLength, lineLength_, 16))));
  // Set only after the write succeeded, because `bSetExpoTime` skips the register when this
  // already matches.
  sensorLineLength_ = lineLength_;
  if (reapplyRate) RETURN_IF_FAILED(Host().SetPrecise(Settings().precise));
  return S_OK;
}

uint32_t LargeDriver::bGetMaxFrameRate() {
  const auto lock = Lock();
  // A loop-timed frame has its own margin of 100 lines, and the sensor's shortest video frame
  // plays no part.
  return IsLoopTimed() ? MaxLoopRate(window_.height + kLoopMargin, lineLength_, kClock)
                       : FrameReciprocal(kClock, lineLength_, vmaxMin_);
}

HRESULT LargeDriver::bSetExpoTime(uint32_t time) {
  const auto lock = Lock();
  // Back from a long exposure, the normal length must be restored before lines and frame are
  // computed from it.
  if (time <= kLongExposure && shortLineLength_) lineLength_ = *std::exchange(shortLineLength_, std::nullopt);
  const uint32_t length = time > kLongExposure ? kLongLineLength : lineLength_;
  const uint32_t precise = Precise();
  const uint32_t vmax = std::max(FrameReciprocal(kClock, length, precise), vmaxMin_);
  LOG_DEBUG("bSetExpoTime", "vmax = %u, precise = %u, initlength = %u", vmax, precise, length);
  const Shutter shutter =
      PlaceShutter(ExposureLines(TimedPart(time), kClock, length), vmax, {kShutterMargin, kShutterMargin});

  RegList sensor = RegList().Add(kStartLine, shutter.startLine, 24).Add(kVmax, shutter.vmax, 24);
  // The line length goes into the same hold as shutter and frame length, as the three only make
  // sense together.
  if (length != sensorLineLength_) sensor.Add(kLineLength, length, 16);
  // Lines times clocks per line give sensor clocks, which become microseconds and then FPGA ticks.
  // For 2200 rows and 640 clocks that is 2260 x 640 / 74.25, or about 19,480 microseconds.
  const auto readout = static_cast<uint64_t>(length * ClkPerUs() * (window_.height + kReadoutMargin) / kClock);
  RETURN_IF_FAILED(bWriteHwBulk(Held(sensor)
                                    .Append(board::ExposureTicks(Ticks(TimedPart(time))))
                                    .Add(reg::kExposureOffset, Ticks(kExposureOffset))
                                    .Append(board::ReadoutTicks(readout))
                                    .Add(reg::kLoopPeriod, Ticks(FramePeriodUs(precise)))));
  sensorLineLength_ = length;
  return S_OK;
}

constexpr ModelTraits kSmall = Traits(0x432A, {Capability::Reload});
constexpr ModelTraits kLarge = Traits(0x428A, {});

constexpr DriverEntry kModels[] = {
    {"Mdl12", MakeDriver<SmallDriver, kSmall>},
    {"Mdl14", MakeDriver<SmallDriver, kSmall>},
    {"Mdl16", MakeDriver<LargeDriver, kLarge>},
    {"Mdl18", MakeDriver<LargeDriver, kLarge>},
};

}  // namespace
}  // namespace orvex::mdl11

std::span<const orvex::DriverEntry> orvex::Mdl12Family() { return mdl11::kModels; }
