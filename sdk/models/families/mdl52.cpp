// Mdl52: a cooled short-wave infrared sensor of 1280 x 1024 pixels, which bins by two in the sensor, behind a board
// without IO lines that runs at three speeds. Its FPGA comes in two generations: the newer times exposures in ticks,
// the older in lines of the board's own clock.

#include <cmath>

#include "sdk/base/model.h"
#include "sdk/models/common/swir_driver.h"
#include "sdk/models/families/families.h"
#include "sdk/models/families/mdl53_tables.h"
#include "sdk/usb/first_failure.h"

namespace orvex::mdl52 {
namespace {

using enum Capability;

constexpr uint16_t kChipId = 0x990A;
// The full height of 1024 with this margin makes 1070 rows, the same number that the binned
// readout takes.
constexpr uint32_t kReadoutMarginRows = 46;
constexpr uint32_t kBinnedReadoutRows = 1070;
constexpr uint32_t kShutterMargin = 15;
// In microseconds. Used for the priming frames alone, and replaced at the end of ArmAndPrime().
constexpr uint32_t kPrimingExposure = 50;
constexpr uint16_t kSensorColumns = 0x0566;
constexpr int32_t kFirstColumn = 24;  ///< In fours, on the board.
constexpr int32_t kFirstRow = 22;
// In fours as well, so 14 stands for 56 columns.
constexpr int32_t kBinnedFirstColumn = 14;
constexpr int32_t kBinnedFirstRow = 18;
/// The older FPGA counts lines at 50 MHz, and four clocks more than it is told.
constexpr double kOlderClock = 50;
constexpr uint32_t kOlderExtraClocks = 4;

// FPGA registers.
constexpr uint16_t kAntiShutter = 0x7E00;
constexpr uint16_t kLineLength = 0xAA00;
constexpr Reg32 kOlderFrameLines{0xAE00, 0xAC00};
// Takes the number of frames to send: 0 stops them, and kTriggerContinuous makes it video.
constexpr uint16_t kOlderFrameRequest = 0x0A00;
constexpr Reg32 kReadoutTicks{0xEC24, 0xEC25};
constexpr PortReg kTimingSetting{0x1019, 0x3C};

// IsNewer() compares the FPGA version with this, and nearly every timing and trigger path splits
// on the answer.
constexpr uint16_t kNewerFrom = 0x300;

constexpr SwirBoard kBoard{.chipId = kChipId,
                           .board = kFirstBoard,
                           .send = Send::Pairs,
                           .caps = {Sharpen, Denoise, AntiShutter},
                           .trailer = {.ticksPerUs = kNominalSensorClock},
                           .roi = {.xStep = 8, .yStep = 1, .minWidth = 128, .minHeight = 32},
                           .hasIo = false};

constexpr SwirTiming kInitial{{1280, 1024}, 656, 1070, 656, 1070};

/// Line lengths by speed level: on USB 3 for bytes and for two-byte samples, on USB 2 for the full and the binned
/// readout (doubled for two-byte samples); for the newer FPGA, then for the older.
struct LineLengths {
  std::array<uint32_t, 3> fast;
  std::array<uint32_t, 3> fastDeep;
  std::array<uint32_t, 3> slow;
  std::array<uint32_t, 3> slowBinned;
};

// Each level halves the line of the one before. The older FPGA's lengths do not follow such a
// rule, so both sets are spelled out.
constexpr LineLengths kNewerLines{{2064, 1032, 516}, {3880, 1940, 970}, {11144, 5572, 2786}, {2800, 1400, 700}};
constexpr LineLengths kOlderLines{{938, 505, 350}, {1552, 932, 656}, {3880, 2586, 1940}, {2230, 1486, 1026}};

// bSetSpeed() chooses the line length by FPGA, link, depth and resolution, and bSetExpoTime()
// divides by it, so an exposure is valid only for the speed it was written at. The newer FPGA
// triggers by the arm and burst registers, and the older one by requesting frames.
class Driver final : public CooledSwirDriver {
 public:
  explicit Driver(const DriverArgs& args) : CooledSwirDriver(args, kBoard, kInitial, false) {}

  HRESULT bSetExpoTime(uint32_t time) override;
  HRESULT bSetSpeed(uint16_t level) override;
  HRESULT bSetPixelFormat(bool deep) override;
  HRESULT bSetTrigger(TriggerMode previous) override;
  HRESULT bTrigger(uint16_t count) override;
  uint32_t bGetMaxFrameRate() override { return 0; }
  uint32_t bGetMinFrameRate() override { return 1; }

 protected:
  HRESULT bSetRoi(const Rect& roi) override;

 private:
  HRESULT InitSensor() override;
  void StopSensor() override;
  HRESULT WriteWindow(Size size, int32_t x, int32_t y) override;
  HRESULT ArmTrigger(bool on) override;

  bool IsNewer() const { return FpgaVersion() >= kNewerFrom; }
  RegList DepthWrites() const;
  /// Sets up the trigger mode of the newer FPGA, and takes the frames that settle it.
  HRESULT ArmAndPrime();
};

RegList Driver::DepthWrites() const {
  // Takes the first five rows of the readout table for the current depth, so both tables need at
  // least that many.
  return RegList(std::span(Is16BitPipeline() ? kFullReadout : kByteReadout).first(5));
}

HRESULT Driver::InitSensor() {
  FirstFailure result;
  // Standby comes before the tables, so that the sensor is set up while it is not running.
  result += WriteRegTable({{reg::kDeepOutput, Is16BitPipeline()}, swir::kStandby.Set(1)});
  RETURN_IF_FAILED(result);
  RETURN_IF_FAILED(WriteRegTable(RegList(kClockTable).Wait(10)));
  RETURN_IF_FAILED(WriteRegTable(RegList(kStartTable)));
  RETURN_IF_FAILED(WriteModeTable());
  // The timing setting depends on the FPGA and is written along with the depth rows, before the
  // run table starts the sensor.
  RETURN_IF_FAILED(WriteRegTable(DepthWrites().Add(kTimingSetting.Set(IsNewer() ? 0xC0 : 0xF0))));
  RETURN_IF_FAILED(WriteRegTable(RegList(kRunTable)));
  RETURN_IF_FAILED(bFlush());
  // A trigger mode that was chosen before the start is armed with it.
  if (!IsVideoMode() && IsNewer()) return ArmAndPrime();
  // Video has to be requested explicitly. An older FPGA in a trigger mode needs nothing here, as
  // it sends no frames until bTrigger() asks for some.
  return IsVideoMode() ? bTrigger(kTriggerContinuous) : S_OK;
}

// Frames are stopped first, then the sensor, then the fan and the thermoelectric cooler, with a
// pause between the steps. The results are dropped, as there is no caller to return them to.
void Driver::StopSensor() {
  Write(kOlderFrameRequest, 0);
  Sleep(kCoolerPauseMs);
  bSensorEnable(false);
  const CoolerMap& cooler = traits_.cooler;
  WriteRegTable({WaitMs(kCoolerPauseMs), {cooler.fanOff, 0}, WaitMs(kCoolerPauseMs), {cooler.tecOff, 0}});
}

HRESULT Driver::bSetRoi(const Rect& roi) {
  const Rect window = WindowOf(roi);
  return WriteWindow(window.Extent(), window.left, window.top);
}

// At full resolution the sensor starts at row `y`, and the board crops at a fixed row. Binned, the
// sensor's window is left alone and the board's crop moves with `y`. Columns count in fours: at
// full resolution an `x` of 8 is written as 2 + 24 = 26.
HRESULT Driver::WriteWindow(Size size, int32_t x, int32_t y) {
  window_ = size;
  readoutRows_ = Resolution() == 0 ? size.height + kReadoutMarginRows : kBinnedReadoutRows;
  RegList list;
  if (Resolution() == 1) {
    list = kFirstCrop.Set(size.width >> 2, size.height, (x >> 2) + kBinnedFirstColumn, y + kBinnedFirstRow);
  } else {
    list = SensorWindow(0, y, kSensorColumns, size.height + 8);
    list.Append(kFirstCrop.Set(size.width >> 2, size.height, (x >> 2) + kFirstColumn, kFirstRow));
  }
  FirstFailure result;
  result += WriteRegTable(list);
  // The speed is set again after the crop, because the line length depends on the resolution, and
  // the flush comes last.
  result += Host().tSetSpeed(Settings().speed, true);
  result += bFlush();
  return result;
}

HRESULT Driver::bSetSpeed(uint16_t level) {
  const auto lock = Lock();
  FirstFailure result;
  result += WriteFrameLayout(Send::Singles);
  const LineLengths& lengths = IsNewer() ? kNewerLines : kOlderLines;
  // Levels above 2 are treated as 2, the last entry of each table.
  const size_t index = std::min<size_t>(level, 2);
  const bool deep = Is16BitPipeline();
  if (IsFastLink()) {
    lineLength_ = (deep ? lengths.fastDeep : lengths.fast)[index];
  } else {
    // Only the USB 2 lengths are doubled for two-byte samples, since USB 3 has a table for them:
    // level 1, binned, on the newer FPGA gives 1400 * 2 = 2800.
    lineLength_ = (Resolution() == 1 ? lengths.slowBinned : lengths.slow)[index] * (deep ? 2 : 1);
  }
  baseLineLength_ = lineLength_;
  result += Write(kLineLength, lineLength_);
  // The older FPGA gets its line length from the board register alone. The newer one also needs it
  // in the sensor.
  if (IsNewer()) result += bWriteRegBulk(LineLength());
  return result;
}

HRESULT Driver::bSetExpoTime(uint32_t time) {
  const auto lock = Lock();
  // Each FPGA has its own clock and its own correction. On the older one, 1,000 us at a line of
  // 938 is 1,000 * 50 / 942 = 53.08, which rounds to 53 lines.
  const double lines = IsNewer() ? (time - swir::kExposureOffsetUs) * kNominalSensorClock / lineLength_
                                 : time * kOlderClock / (lineLength_ + kOlderExtraClocks);
  // An exposure shorter than half a line is still one line.
  const uint32_t exposureLines =
      lines + 0.5 > UINT32_MAX ? 1 : std::max(static_cast<uint32_t>(std::llround(lines)), 1U);
  uint32_t vmax = window_.height + kReadoutMarginRows;
  const uint32_t readoutRows = Resolution() == 0 ? vmax : kBinnedReadoutRows;
  uint32_t shs = kShutterMargin;
  bool fits = true;
  // The exposure runs from line `shs` to the end of the frame. At 1070 lines, 53 lines of exposure
  // start at 1017. With 5,308 lines the frame grows to 5,323 and the start stays at the margin of
  // 15. The sum is taken in 64 bits so that a huge exposure cannot wrap and seem to fit.
  if (uint64_t{exposureLines} + kShutterMargin < vmax) {
    shs = vmax - exposureLines;
  } else {
    vmax = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{exposureLines} + kShutterMargin, UINT32_MAX));
    fits = false;
  }

  // The older FPGA takes the exposure in lines, so the shutter and the frame length are held
  // together and no ticks are written. Its anti-shutter flag follows from the fit alone, while the
  // newer one also asks for the setting.
  if (!IsNewer()) {
    RegList list = Held(RegList().Add(swir::kShs, shs, 24).Add(kOlderFrameLines, vmax));
    return bWriteRegBulk(list.Add(kAntiShutter, fits));
  }
  RegList list = ShutterWrites(shs, vmax);
  list.Add(kAntiShutter, fits && Settings().antiShutter != 0)
      .Add(swir::kExposureTicks, ExposureTicksOf(time))
      .Add(reg::kExposureOffset, Ticks(swir::kExposureOffsetUs))
      .Add(kReadoutTicks, ReadoutTicks(readoutRows));
  return bWriteRegBulk(list);
}

// The FIFO is held over the whole change, and the sensor is in standby while its depth rows are
// written. The speed is set again because the line length depends on the depth. Errors are
// collected, so the FIFO is released even after one.
HRESULT Driver::bSetPixelFormat(bool /*deep*/) {
  const auto lock = Lock();
  FirstFailure result;
  result += WriteRegTable(RegList{{reg::kFifoHold, 1}, swir::kStandby.Set(1)}
                              .Append(DepthWrites())
                              .Add(reg::kDeepOutput, Is16BitPipeline())
                              .Add(swir::kStandby.Set(0)));
  result += Host().tSetSpeed(Settings().speed, true);
  Sleep(1);
  result += Write(reg::kFifoHold, 0);
  return result;
}

HRESULT Driver::ArmTrigger(bool on) {
  RETURN_IF_FAILED(bWriteRegBulk(TriggerArming(on, false)));
  Sleep(10);
  return Write(swir::kMaster.Set(0));
}

// The order matters: arm, choose the software source, shorten the exposure, then send one pulse
// with a burst count of 2. The count goes back to 1 for later triggers, and CallExpoBoth() puts
// the real exposure in place of the priming one.
HRESULT Driver::ArmAndPrime() {
  RETURN_IF_FAILED(ArmTrigger(!IsVideoMode()));
  RETURN_IF_FAILED(Write(reg::kTriggerSource, kSoftwareTriggerSource));
  RETURN_IF_FAILED(bSetExpoTime(kPrimingExposure));
  RETURN_IF_FAILED(WriteRegTable(RegList{{reg::kBurstCount, 2}}.Append(kTriggerPulse).Add(reg::kBurstCount, 1)));
  return Host().CallExpoBoth();
}

// The stream is stopped around the change and started again even if a step in between failed. On
// the older FPGA a trigger mode begins with a cancel, which leaves no frames requested.
HRESULT Driver::bSetTrigger(TriggerMode /*previous*/) {
  const auto lock = Lock();
  FirstFailure result;
  result += bLegacyInit(LegacyStep::Stop);
  Sleep(10);
  if (IsNewer()) {
    result += ArmAndPrime();
  } else {
    result += bTrigger(IsVideoMode() ? kTriggerContinuous : kTriggerCancel);
  }
  result += bFlush();
  Sleep(10);
  result += bLegacyInit(LegacyStep::Start);
  return result;
}

HRESULT Driver::bTrigger(uint16_t count) {
  // bSetTrigger() already holds the lock when it calls this, so the lock has to be re-entrant.
  const auto lock = Lock();
  if (count == kTriggerContinuous) {
    if (!IsNewer()) return Write(kOlderFrameRequest, kTriggerContinuous);
    // Back to video: the sensor reads out by itself, and the trigger engine is off.
    return WriteRegTable({swir::kMaster.Set(1),
                          swir::kStandby.Set(1),
                          swir::kSensorTrigger.Set(0),
                          swir::kTriggerReadout.Set(swir::kTriggerReadoutOff),
                          swir::kStandby.Set(0),
                          WaitMs(5),
                          swir::kMaster.Set(0),
                          {reg::kTriggerArm, 0}});
  }
  // Cancelling stops the stream, drops the pending request in the way of each FPGA, and flushes
  // before the stream starts again, so that old data does not reach the next frame.
  if (count == kTriggerCancel) {
    RETURN_IF_FAILED(bLegacyInit(LegacyStep::Stop));
    Sleep(10);
    if (IsNewer()) {
      RETURN_IF_FAILED(WriteRegTable({{reg::kTriggerArm, 0}, WaitMs(10), {reg::kTriggerArm, 1}}));
    } else {
      RETURN_IF_FAILED(Write(kOlderFrameRequest, 0));
    }
    RETURN_IF_FAILED(bFlush());
    RETURN_IF_FAILED(bLegacyInit(LegacyStep::Start));
    Sleep(10);
    return S_OK;
  }
  // The request passes through 0, so that asking for the same count twice still changes the
  // register.
  if (!IsNewer()) return WriteRegTable({{kOlderFrameRequest, 0}, {kOlderFrameRequest, count}});
  // There is no trigger source to choose, so the pulse always triggers.
  RETURN_IF_FAILED(Write(reg::kBurstCount, count));
  return Pulse(Send::Pairs);
}

// A lambda of its own stands in for MakeDriver, as this constructor takes no traits: the family
// has a single model.
constexpr DriverEntry kModels[] = {
    {"Mdl52", [](const DriverArgs& args) -> std::unique_ptr<Cam> { return std::make_unique<Driver>(args); }}};

}  // namespace
}  // namespace orvex::mdl52

std::span<const orvex::DriverEntry> orvex::Mdl52Family() { return mdl52::kModels; }
