// Mdl11, Mdl13, Mdl15 and Mdl17: the cooled global-shutter sensors on the older board, which has no IO lines and takes
// every write by itself.

#include "sdk/models/common/board.h"
#include "sdk/models/common/cooled_driver.h"
#include "sdk/models/families/families.h"
#include "sdk/models/families/mdl11_sensor.h"
#include "sdk/usb/first_failure.h"
#include "sdk/usb/registers.h"

namespace orvex::mdl11 {
namespace {

// Runs four cooled cameras with one class; what sets them apart sits in a Descriptor and the Mode
// tables it points to. InitSensor loads the sensor's tables, applies the mode for the current
// resolution, wakes the sensor, sets an exposure and enables the stream last. bSetExpoTime turns a
// time into lines by means of lineLength_ and window_, so both must be current before it runs.
// Frames are let through by one register, kOlderFrameFlow, which is set to 0 around changes and
// then to a count or to kEndless.
constexpr double kClock = 20;
constexpr Reg32 kExposureTicks{0xEC05, 0xEC06};
constexpr uint16_t kVersionRegister = 0xFEFF;
constexpr uint16_t kFirstReloadingVersion = 0x0102;
constexpr uint32_t kIdleLineLength = 2000;
constexpr uint32_t kStartExposure = 1000;
constexpr uint32_t kPackingBlock = 512;
// maxVmax is the largest 32-bit value less the margin, 0xFFFFFFFF - 12 = 0xFFFFFFF3, so that
// adding the margin cannot overflow. The binned rule does the same with 14.
constexpr ShutterRule kShutterRule{.margin = 12, .earliestLine = 12, .maxVmax = 0xFFFFFFF3};
constexpr ShutterRule kBinnedShutterRule{.margin = 14, .earliestLine = 14, .maxVmax = 0xFFFFFFF1};

constexpr Cooling kCooling{.temperature = 0x6000, .voltage = 0};

using LineLengths = std::array<uint32_t, 3>;  ///< By speed level.

struct Mode {
  std::span<const RegPair> table;
  LineLengths fast;
  LineLengths fastDeep;
  LineLengths slow;  ///< On USB 2.0, for 8-bit samples.
};

constexpr RegPair kMonoLargeMode[] = {{0x1002, 0x3C00}, {0x1004, 0x0005}, {0x1002, 0xE20C}, {0x1002, 0xE308}};
constexpr RegPair kSummingMode[] = {{0x1002, 0x3C02}, {0x1004, 0x000D}, {0x1002, 0xE20E}, {0x1002, 0xE30A}};

constexpr Mode kMdl11Modes[] = {{kSmallMode, {360, 240, 180}, {360, 240, 180}, {1800, 1200, 900}}};
constexpr Mode kMdl13Modes[] = {{kSmallMode, {1040, 720, 520}, {1040, 720, 520}, {1800, 1200, 900}}};
constexpr Mode kMdl15Modes[] = {{kMonoLargeMode, {344, 240, 172}, {688, 480, 344}, {3096, 2160, 1548}},
                                {kSummingMode, {260, 180, 130}, {360, 270, 180}, {1560, 1080, 780}}};
constexpr Mode kMdl17Modes[] = {{kLargeMode, {1376, 960, 688}, {1376, 960, 688}, {3096, 2160, 1548}},
                                {kSkippingMode, {1040, 720, 520}, {1040, 720, 520}, {1560, 1080, 780}}};

struct Descriptor {
  bool large;
  // Indexed by the resolution. The small cameras have a single mode, so their index must stay 0;
  // SwitchResolution returns before changing it.
  std::span<const Mode> modes;
  bool primesAtStart = false;   ///< The sensor must run for a moment before it can be triggered.
  bool sumsWhenBinned = false;  ///< A binned pixel gathers the light of four.
};

constexpr Descriptor kMdl11{.large = false, .modes = kMdl11Modes, .primesAtStart = true};
constexpr Descriptor kMdl13{.large = false, .modes = kMdl13Modes};
constexpr Descriptor kMdl15{.large = true, .modes = kMdl15Modes, .sumsWhenBinned = true};
constexpr Descriptor kMdl17{.large = true, .modes = kMdl17Modes};

constexpr ModelTraits Traits(bool large) {
  return {.chipId = {.reg = 0xFFFF, .value = large ? uint16_t{0x428A} : uint16_t{0x432A}},
          .versionRegister = large ? uint16_t{0} : kVersionRegister,
          .hasFwLevel = false,
          .hasIo = false,
          .clockPerUs = kClock,
          .lineLength = kIdleLineLength,
          .trailer = {.ticksPerUs = large ? 100.41 : 49.553},
          .roi = {.xStep = 8, .yStep = 4, .minWidth = 64, .minHeight = 64}};
}

/// The FPGA crops the binned frame, to any size.
constexpr RoiRule kBinnedRoi{.xStep = 8, .yStep = 4, .minWidth = 8, .minHeight = 4};

class Driver final : public CooledDriver {
 public:
  Driver(const DriverArgs& args, const Descriptor& model)
      : CooledDriver(args, Traits(model.large), kCooling), model_(model), window_(Rect::FromSize(GetResolution())) {}

  Capabilities bQueryCaps() const override;
  HRESULT bFpgaVersion(uint16_t& version) override;
  HRESULT SwitchResolution(uint8_t resolution, bool still, bool raw) override;
  HRESULT bSetExpoTime(uint32_t time) override;
  HRESULT bSetExpoGain(uint16_t gain) override { return WriteRegTable(GainWrites(gain)); }
  HRESULT bSetCG(uint8_t mode) override;
  HRESULT bSetSpeed(uint16_t level) override;
  HRESULT bSetPixelFormat(bool deep) override;
  HRESULT bSetRealtime(bool newestOnly) override { return Write(reg::kBufferFrames, newestOnly); }
  HRESULT bSetTrigger(TriggerMode previous) override;
  HRESULT bTrigger(uint16_t count) override;
  Rect bAdjustRoi(const Rect& roi) override {
    return AlignRoi(roi, IsBinned() ? kBinnedRoi : traits_.roi, GetResolution());
  }

 private:
  HRESULT InitSensor() override;
  void StopSensor() override;
  HRESULT bSetRoi(const Rect& roi) override { return WriteWindow(WindowOf(roi)); }

  bool IsBinned() const { return Resolution() != 0; }
  const Mode& CurrentMode() const { return model_.modes[Resolution()]; }
  HRESULT ApplyReadoutMode();
  HRESULT WriteWindow(Rect window);

  const Descriptor& model_;
  Rect window_;
};

Capabilities Driver::bQueryCaps() const {
  Capabilities caps = CooledDriver::bQueryCaps();
  if (FpgaVersion() >= kFirstReloadingVersion) caps.Add(Capability::Reload);
  return caps;
}

// The large models have 0 as versionRegister in their traits, so their version is read here
// directly; the small ones leave it to the base class.
HRESULT Driver::bFpgaVersion(uint16_t& version) {
  return model_.large ? ReadRegister(kVersionRegister, version) : CooledDriver::bFpgaVersion(version);
}

HRESULT Driver::InitSensor() {
  RETURN_IF_FAILED(WriteRegTable(RegList(kStartTable).Append(kClockTable)));
  RETURN_IF_FAILED(WriteDeepOutput());
  RETURN_IF_FAILED(WriteRegTable(
      ReadoutTable(model_.large).Add(kBlackLevel, 0, 16).Add(kConversionGain, Settings().conversionGain)));
  RETURN_IF_FAILED(ApplyReadoutMode());
  RETURN_IF_FAILED(WriteRegTable(RegList(kWakeTable).Wait(10).Add(board::kOlderMode, Resolution())));
  RETURN_IF_FAILED(bSetExpoTime(kStartExposure));
  // Mdl11 runs freely for 200 ms even in trigger mode and is then cancelled, because it cannot be
  // triggered before it has run. The other models start here only in video mode.
  if (IsVideoMode() || model_.primesAtStart) RETURN_IF_FAILED(bTrigger(kTriggerContinuous));
  if (model_.primesAtStart) {
    Sleep(200);
    if (!IsVideoMode()) RETURN_IF_FAILED(bTrigger(kTriggerCancel));
  }
  return WriteRegTable({WaitMs(10), {reg::kStreamEnable, 1}});
}

void Driver::StopSensor() {
  Write(board::kOlderFrameFlow, 0);
  bSetFan(0);
}

// Resets window_ to the full frame of the current resolution, so an earlier region no longer
// holds. The mode's table goes first, and the speed last, since it depends on the mode.
HRESULT Driver::ApplyReadoutMode() {
  RETURN_IF_FAILED(WriteRegTable(Held(RegList(CurrentMode().table))));
  RETURN_IF_FAILED(WriteWindow(Rect::FromSize(GetResolution())));
  return Host().tSetSpeed(Settings().speed, true);
}

HRESULT Driver::SwitchResolution(uint8_t resolution, bool still, bool /*raw*/) {
  if (!model_.large) return S_OK;
  const auto lock = Lock();
  // A still is to be as bright as the video, which returns to its own exposure.
  constexpr uint32_t kSummedPixels = 4;
  // Must be computed before SetResolutionIndex, while IsBinned() still tells the resolution of the
  // video. An exposure of 10000 in full video becomes 2500 for a binned still, and one of 10000 in
  // binned video becomes 40000 for a full still.
  const uint32_t scaled = Settings().expoTime * (IsBinned() ? kSummedPixels : 1) / (resolution ? kSummedPixels : 1);
  Host().SetResolutionIndex(resolution);

  FirstFailure result;
  result += WriteRegTable({{board::kOlderFrameFlow, 0}, kStandby.Set(1), WaitMs(20)});
  result += ApplyReadoutMode();
  result += bSetSpeed(Settings().speed);
  Sleep(5);
  // Has to follow bSetSpeed, which ends by sending the unscaled exposure. The steps do not return
  // early, so the sensor leaves standby even after a failure.
  if (model_.sumsWhenBinned && still) result += bSetExpoTime(scaled);
  result += WriteRegTable({kStandby.Set(0), WaitMs(20), {board::kOlderFrameFlow, board::kEndless}});
  if (!IsFastLink()) Sleep(500);
  return result;
}

HRESULT Driver::WriteWindow(Rect window) {
  window_ = window;
  const Size size = window.Extent();
  FirstFailure result;
  // Binned, the sensor reads its whole frame and the FPGA does the cropping: left 80 and top 40
  // give offsets 80 / 4 + 2 = 22 and 40 + 18 = 58. Otherwise the sensor itself is windowed and the
  // FPGA only skips a fixed border.
  result +=
      WriteRegTable(IsBinned() ? NoSensorWindow().Append(board::OlderCrop(size, window.left / 4 + 2, window.top + 18))
                               : SensorWindow(window).Append(board::OlderCrop(size, 2, model_.large ? 20 : 35)));
  result += Host().tSetSpeed(Settings().speed, true);
  result += Write(reg::kFifoHold, 1);
  result += WriteRegTable(board::OlderPacking(size, Is16BitPipeline(), kPackingBlock));
  return result += Write(reg::kFifoHold, 0);
}

HRESULT Driver::bSetSpeed(uint16_t level) {
  const auto lock = Lock();
  const Mode& mode = CurrentMode();
  const bool deep = Is16BitPipeline();
  const LineLengths& lengths = !IsFastLink() ? mode.slow : deep ? mode.fastDeep : mode.fast;
  // A level past the table falls back to 2000 rather than to the last entry. The slow lengths are
  // meant for 8-bit samples, so 16-bit ones double them: Mdl15 unbinned at level 1 on USB 2.0 goes
  // from 2160 to 4320. On a fast link fastDeep already accounts for the depth.
  lineLength_ = (level < lengths.size() ? lengths[level] : kIdleLineLength) * (deep && !IsFastLink() ? 2 : 1);
  RETURN_IF_FAILED(Write(board::kOlderLineLength, lineLength_));
  // The exposure is held in lines, so a new line length would change its duration if it were not
  // sent again.
  return bSetExpoTime(Settings().expoTime);
}

HRESULT Driver::bSetExpoTime(uint32_t time) {
  const auto lock = Lock();
  const uint32_t lines = ExposureLines(TimedPart(time), kClock, lineLength_);
  // Used only without binning, where the frame shrinks with the window. A binned frame keeps
  // kBinnedFrameLines whatever the crop, as the sensor is not windowed then.
  const uint32_t vmax = window_.Height() + (model_.large ? kLargeFrameMargin : kSmallFrameMargin);
  const Shutter shutter =
      IsBinned() ? PlaceShutter(lines, kBinnedFrameLines, kBinnedShutterRule) : PlaceShutter(lines, vmax, kShutterRule);
  // The tick count is capped at UINT32_MAX, because cutting it to 32 bits would turn a very long
  // exposure into a short one.
  return WriteRegTable(Held(RegList().Add(kStartLine, shutter.startLine, 24))
                           .Add(board::kOlderFrameLines, shutter.vmax)
                           .Add(kExposureTicks, std::min<uint64_t>(Ticks(TimedPart(time)), UINT32_MAX)));
}

HRESULT Driver::bSetCG(uint8_t mode) {
  const auto lock = Lock();
  RETURN_IF_FAILED(Write(kConversionGain.Set(mode != 0)));
  return Host().CallExpoGain();
}

HRESULT Driver::bSetPixelFormat(bool deep) {
  const auto lock = Lock();
  FirstFailure result;
  result += WriteRegTable({{board::kOlderFrameFlow, 0}, {reg::kFifoHold, 1}, WaitMs(1)});
  result += VenFlush();
  result += WriteRegTable({WaitMs(1), {reg::kDeepOutput, deep}});
  // The window is unchanged but is written again, because the packing depends on the sample depth
  // that has just been set.
  result += WriteWindow(window_);
  result += WriteRegTable({{reg::kFifoHold, 0}, WaitMs(1)});
  // In trigger mode the flow stays at 0, and bTrigger writes the next count.
  if (IsVideoMode()) result += Write(board::kOlderFrameFlow, board::kEndless);
  return result;
}

HRESULT Driver::bSetTrigger(TriggerMode /*previous*/) {
  const auto lock = Lock();
  RETURN_IF_FAILED(bTrigger(IsVideoMode() ? kTriggerContinuous : kTriggerCancel));
  Sleep(20);
  RETURN_IF_FAILED(VenFlush());
  Sleep(30);
  return S_OK;
}

HRESULT Driver::bTrigger(uint16_t count) {
  // The count passes through 0 first, so repeating a nonzero count still changes the register. The
  // continuous and cancel constants are written as they are, with no case of their own.
  return WriteRegTable({{board::kOlderFrameFlow, 0}, {board::kOlderFrameFlow, count}});
}

// All four names share one class, and the descriptor given as template argument decides the model.
constexpr DriverEntry kModels[] = {
    {"Mdl11", MakeDriver<Driver, kMdl11>},
    {"Mdl13", MakeDriver<Driver, kMdl13>},
    {"Mdl15", MakeDriver<Driver, kMdl15>},
    {"Mdl17", MakeDriver<Driver, kMdl17>},
};

}  // namespace
}  // namespace orvex::mdl11

std::span<const orvex::DriverEntry> orvex::Mdl11Family() { return mdl11::kModels; }
