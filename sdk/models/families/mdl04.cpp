// Mdl04 and Mdl05: one sensor on one board, timed by speed levels on the first and by a frame rate on the second.

#include "sdk/models/common/sensor_timing.h"
#include "sdk/models/families/families.h"
#include "sdk/models/families/mdl04_base.h"
#include "sdk/usb/first_failure.h"

namespace orvex::mdl04 {
namespace {

constexpr uint32_t kShortestLine = 560;
/// The trigger block keeps this clock, whatever that of the sensor.
constexpr uint32_t kTriggerTicksPerUs = 50;

constexpr uint16_t kSensorMode = 0x1000;
constexpr uint16_t kSensorReset = 0x1002;
constexpr uint16_t kSharpen[] = {0x4000, 0x4200};
constexpr uint16_t kFirstVersionWithoutSharpen = 0x20E;
constexpr uint16_t kStepDigitalGain = 0xEC43;
constexpr uint16_t kGlobalReset = 0xEC61;

constexpr uint16_t kBufferFrames = 0x6600;
constexpr uint16_t kSlotSize[] = {0x6800, 0x6A00};
constexpr uint16_t kTotalSize[] = {0x6C00, 0x6E00};
/// This board leaves eight bytes more behind a frame than the others.
constexpr uint32_t kExtraHeadroom = 8;

constexpr uint8_t kSensorSupply = 0x91;
constexpr RegPair kSupplySetting{0x0101, 0x0683};
constexpr uint32_t kThermometerRecord = 72;
constexpr LinkTraining kTraining{0x7000, 0x7E00, kFirstBoard.rearm, 0xAA00, 100, 2, RegPair{0x1041, 0x3B32}};

constexpr RegPair kStop[] = {{kStreamOn, 0}, {kSensorMode, 1}};

// The two models differ in the clock alone, which also sets the ticks of the trailer at twice its
// rate: 75 per microsecond for Mdl04 and 100 for Mdl05.
constexpr ModelTraits Traits(double clockPerUs) {
  using enum Capability;
  return {.chipId = kChipId,
          .hasFwLevel = false,
          .clockPerUs = clockPerUs,
          .caps = {Reload, TriggerMix, Denoise, GlobalReset, Sequencer, Uart},
          .trailer = {.ticksPerUs = 2 * clockPerUs},
          .roi = {.xStep = 8, .minWidth = 128},
          .stop = kStop};
}

constexpr ModelTraits kMdl04 = Traits(37.5);
constexpr ModelTraits kMdl05 = Traits(50);

/// What both models share.
class Driver : public FirstBoardDriver {
 public:
  Driver(const DriverArgs& args, const ModelTraits& traits) : FirstBoardDriver(args, traits) {}

  // Sharpening depends on the FPGA version, so it is added at run time: 0x20D offers it, 0x20E
  // does not.
  Capabilities bQueryCaps() const override {
    Capabilities caps = SensorDriver::bQueryCaps();
    if (FpgaVersion() < kFirstVersionWithoutSharpen) caps.Add(Capability::Sharpen);
    return caps;
  }

  // With HDR the analog gains are a fixed pair, and the requested gain acts through its digital
  // part alone.
  HRESULT bSetExpoGain(uint16_t gain) override {
    const auto [analog, digital] = GainSteps::Of(gain);
    return bWriteRegBulk(GainWrites(k12BitGainBase, PlCgIsHdr() ? k12BitHdrGains : HdrGains{analog, analog}, digital));
  }

  HRESULT bSetSequencerExpoGain(uint16_t index, uint16_t gain) override {
    const auto [analog, digital] = GainSteps::Of(gain);
    // The analog step n goes in as 2n + 1: a gain of 300 percent is step 4 and is written as 9.
    return WriteRegTable(
        {{reg::kSequencerSlot, index}, {kStepGain, 2 * analog + 1}, WaitMs(1), {kStepDigitalGain, digital}});
  }

  // The gain must follow the mode, because bSetExpoGain picks its analog gains by whether HDR is
  // on.
  HRESULT bSetCG(uint8_t mode) override {
    const auto lock = Lock();
    RETURN_IF_FAILED(Write(board_.conversionGain, mode));
    RETURN_IF_FAILED(Host().CallExpoGain());
    return Host().CallExpoBoth();
  }

  HRESULT bSetGlobalReset(bool on) override {
    const auto lock = Lock();
    RETURN_IF_FAILED(
        bWriteRegBulk({{kGlobalReset, on}, {kSensorReset, on ? 0xD9E6 : 0x29E6}, {kSensorMode, on ? 0x7103 : 0x7503}}));
    return Host().CallExpoTime();
  }

  // Zero in the frame count register stands for the newest picture only; otherwise the count that
  // WriteFrameTiming last worked out is put back. WriteFrameTiming applies the same rule, so a new
  // frame size keeps the choice.
  HRESULT bSetRealtime(bool newestOnly) override {
    const auto lock = Lock();
    return Write(kBufferFrames, newestOnly ? 0U : bufferFrames_);
  }

  // Strength counts in threes, so 1 and 2 have the same effect as 0. Radius and threshold are not
  // used.
  HRESULT bSetSharpen(int strength, int /*radius*/, int /*threshold*/) override {
    return WriteRegTable({{kSharpen[0], strength / 3}, {kSharpen[1], strength / 3}});
  }

  HRESULT bGetTemperature(int16_t& temperature) override { return ReadTemperature(temperature); }

  // The index is set first, because region, binning and timing are worked out from the resolution.
  // Resume runs even if a step before it failed. bSetCG takes the lock again, so Lock must allow
  // nesting.
  HRESULT SwitchResolution(uint8_t resolution, bool /*still*/, bool /*raw*/) override {
    const auto lock = Lock();
    Host().SetResolutionIndex(resolution);
    FirstFailure result;
    result += Halt();
    result += ApplyResolution();
    result += bSetCG(Settings().conversionGain);
    result += Host().CallExpoGain();
    return result += Resume();
  }

 protected:
  // lineLength_ holds the ticks added to the shortest line, not the whole line: an extra of 748
  // makes a period of 1308.
  uint32_t LinePeriod() const { return kShortestLine + lineLength_; }

  HRESULT WriteRoi(const Rect& roi) {
    const Rect window = WindowOf(roi);
    return WriteWindow(window, window.top * Binning(), window.Height() * Binning() + kMarginLines);
  }

  // Reads window_, so the region must be written first. Sizes are split over a low and a high
  // register, and bufferFrames_ is kept for bSetRealtime.
  HRESULT WriteFrameTiming() {
    const FrameMemory memory = FrameMemory::InBytes(FrameBytes(window_, Is16BitPipeline()) + kExtraHeadroom);
    bufferFrames_ = memory.frames;
    const uint32_t total = memory.frames * memory.slot;
    RETURN_IF_FAILED(WriteRegTable({{kBufferFrames, GetRealtime() ? 0U : memory.frames},
                                    {kSlotSize[0], memory.slot & ~7U},
                                    {kSlotSize[1], memory.slot >> 16},
                                    {kTotalSize[0], total},
                                    {kTotalSize[1], total >> 16}}));
    return WriteFramePacking();
  }

  // The frame request is written here because the WriteTriggerMode of Mdl04 touches the arm
  // register alone.
  HRESULT ReturnToVideo() {
    FirstFailure result;
    result += WriteTriggerMode(false);
    result += ClearTriggerExtras();
    result += Write(board_.frameRequest, kTriggerContinuous);
    return result += Rearm(0);
  }

 private:
  // The stream is enabled last, once the link is trained and region, binning and conversion gain
  // are in place.
  HRESULT InitSensor() override {
    ReadThermometerRecord(kThermometerRecord, 0);
    RETURN_IF_FAILED(WriteDeepOutput());
    RETURN_IF_FAILED(TrainLink(*this, kTraining, "InitSensor"));
    RETURN_IF_FAILED(ApplyResolution());
    RETURN_IF_FAILED(WriteRegTable({{kDenoiseControl, 0}, {board_.conversionGain, Settings().conversionGain}}));
    // Not every firmware knows this request.
    VenWrite(kSensorSupply, Scramble(kSupplySetting.address), Scramble(kSupplySetting.value));
    return Write(reg::kStreamEnable, 1);
  }
};

// The sensor runs at 37.5 ticks per microsecond but the trigger block at 50, so spans counted in
// lines pass through ToTriggerTicks. The exposure is computed from the time directly.
class Mdl04 final : public Driver {
 public:
  using Driver::Driver;

  // A level beyond the table gets its last entry. At full resolution on the slow link, level 0
  // makes a line of 560 + 5680 = 6240 ticks, and for deep samples twice that, 560 + 11920.
  HRESULT bSetSpeed(uint16_t level) override {
    constexpr uint16_t kFastLink[] = {748, 490, 116, 0};
    // By resolution, and for 8-bit and deep samples.
    constexpr uint16_t kSlowLink[2][2][4] = {{{5680, 2550, 1520, 996}, {11920, 5680, 3600, 2550}},
                                             {{1000, 500, 100, 16}, {1520, 750, 350, 278}}};
    const auto lock = Lock();
    // The rows must keep one common length: with arrays of different sizes this expression would
    // yield a pointer, and std::size would not compile.
    const auto& extras = IsFastLink() ? kFastLink : kSlowLink[Resolution() != 0][Is16BitPipeline()];
    FirstFailure result;
    result += WriteFrameTiming();
    return result += WriteLineExtra(extras[std::min<size_t>(level, std::size(extras) - 1)]);
  }

  // The exposure product is formed in 64 bits, as 32 would overflow beyond about 85 seconds.
  HRESULT bSetExpoTime(uint32_t time) override {
    const auto lock = Lock();
    const uint32_t lines = ExposureLines(time, ClkPerUs(), LinePeriod());
    return bWriteRegBulk(RegList()
                             .Add(board_.exposureLines, lines)
                             .Add(kExposure, uint64_t{time} * kTriggerTicksPerUs)
                             .Add(kFramePeriod, ToTriggerTicks(LinePeriod() * FrameLines()))
                             .Add(reg::kExpoStartLine, Gap(lines)));
  }

  HRESULT bSetSequencerExpoTime(uint16_t index, uint32_t time) override {
    const auto lock = Lock();
    const uint32_t lines = ExposureLines(time, ClkPerUs(), LinePeriod());
    return WriteSequencerStep(index, Gap(lines), lines, uint64_t{time} * kTriggerTicksPerUs);
  }

  // In a trigger mode a pulse is first fired with the priming exposure, under the software source,
  // so no outside signal is needed. That exposure is set directly and not through the host, which
  // can therefore restore the stored one in PulseAndRestore. The real source and the trigger mix
  // follow.
  HRESULT bStartStream() override {
    const auto lock = Lock();
    if (!IsVideoMode()) {
      RETURN_IF_FAILED(WriteTriggerMode(true));
      RETURN_IF_FAILED(WriteTriggerSource(kSoftwareTriggerSource));
      RETURN_IF_FAILED(bSetExpoTime(kPrimingExposure));
      RETURN_IF_FAILED(PulseAndRestore());
      RETURN_IF_FAILED(ArmTriggerSource());
      RETURN_IF_FAILED(WriteRegTable({{reg::kTriggerMix, GetTriggerMix()}, WaitMs(50)}));
    }
    return bFlush();
  }

  // A trigger mode gets a priming pulse as in bStartStream, but while the stream is halted. The
  // flush stands before Resume, so what the old mode and the pulse left behind is gone when the
  // stream goes on.
  HRESULT bSetTrigger(TriggerMode /*previous*/) override {
    const auto lock = Lock();
    FirstFailure result;
    result += Halt();
    if (IsVideoMode()) {
      result += ReturnToVideo();
    } else {
      result += WriteRegTable({{board_.frameRequest, 0}, {board_.rearm, 1}});
      result += bSetExpoTime(kPrimingExposure);
      result += WriteTriggerMode(true);
      if (GetTriggerMode() != TriggerMode::Software) result += SelectTriggerInput();
      result += ArmTriggerSource();
      result += PulseAndRestore();
    }
    result += bFlush();
    Sleep(50);
    return result += Resume();
  }

  // Three cases share this call: the continuous value disarms the trigger, the cancel value halts,
  // arms again and flushes, and another count is fired as it is.
  HRESULT bTrigger(uint16_t count) override {
    const auto lock = Lock();
    if (count == kTriggerContinuous) return WriteTriggerMode(false);
    if (count != kTriggerCancel) return FireTrigger(Send::Singles, count);
    RETURN_IF_FAILED(Halt());
    Sleep(10);
    RETURN_IF_FAILED(WriteTriggerMode(true));
    RETURN_IF_FAILED(bFlush());
    RETURN_IF_FAILED(Resume());
    Sleep(10);
    return S_OK;
  }

 private:
  // WriteRoi must come first, since it sets window_, from which the timing follows. Rearm then
  // sends the exposure again for the new frame height and line period.
  HRESULT bSetRoi(const Rect& roi) override {
    FirstFailure result;
    result += WriteRoi(roi);
    result += Retime();
    Sleep(10);
    result += bFlush();
    return result += Rearm(50);
  }

  // Replaces the longer sequence of Base, which also flushes and changes the frame request.
  // Callers in this class do those steps themselves where they need them.
  HRESULT WriteTriggerMode(bool on) override { return Write(reg::kTriggerArm, on); }

  HRESULT PulseAndRestore() {
    FirstFailure result;
    result += WriteRegTable(RegList(kTriggerPulse).Wait(100));
    return result += Host().CallExpoBoth();
  }

  uint32_t FrameLines() const { return window_.height + kMarginLines; }
  uint32_t Gap(uint32_t lines) const { return ToTriggerTicks(GapTicks(LinePeriod(), lines, FrameLines())); }
  // Scales by 50 / 37.5 and cuts off the fraction, so 750 sensor ticks become 1000.
  uint32_t ToTriggerTicks(double sensorTicks) const {
    return static_cast<uint32_t>(sensorTicks * kTriggerTicksPerUs / ClkPerUs());
  }
};

// The sensor clock equals that of the trigger block, 50 ticks per microsecond, so gaps and
// exposures need no conversion. The frame rate is reached by adding blank lines, not by a table of
// line lengths.
class Mdl05 final : public Driver {
 public:
  using Driver::Driver;

  HRESULT bSetLineLength(uint32_t ticks) override { return WriteLineExtra(ticks); }
  HRESULT bSetScanDirection(int32_t direction) override { return WriteScanDirection(direction); }
  HRESULT bGetScanDirection(int32_t& direction) override { return ReadScanDirection(direction); }

  uint32_t bGetMaxFrameRate() override {
    const auto lock = Lock();
    return MaxRate(LinePeriod());
  }

  uint32_t bGetMinFrameRate() override {
    const auto lock = Lock();
    return MinRate(LinePeriod());
  }

  // The percentage is unused. vmaxMin_, the shortest frame in lines, must be renewed before the
  // rate is sent again, as TimeFrame derives the blank lines from it.
  HRESULT bSetBandwidth(uint8_t /*percent*/, bool reapplyRate) override {
    const auto lock = Lock();
    vmaxMin_ = window_.height * Binning() + kMarginLines;
    FirstFailure result;
    result += WriteFrameTiming();
    if (reapplyRate) result += Host().SetPrecise(Settings().precise);
    return result;
  }

  HRESULT bSetExpoTime(uint32_t time) override {
    const auto lock = Lock();
    const FrameTiming timing = TimeFrame(time, LinePeriod());
    return bWriteRegBulk(RegList()
                             .Add(board_.exposureLines, timing.lines)
                             .Add(board_.blankLines, timing.blankLines)
                             .Add(kExposure, Ticks(time))
                             .Add(kFramePeriod, timing.gapTicks)
                             .Add(reg::kExpoStartLine, timing.gapTicks));
  }

  HRESULT bSetSequencerExpoTime(uint16_t index, uint32_t time) override {
    const auto lock = Lock();
    const FrameTiming timing = TimeFrame(time, LinePeriod());
    return WriteSequencerStep(index, timing.gapTicks, timing.lines, Ticks(time));
  }

  HRESULT bStartStream() override {
    const auto lock = Lock();
    if (!IsVideoMode()) {
      RETURN_IF_FAILED(ArmAtStart(Send::Singles, RegList(kTriggerPulse)));
      Sleep(50);
    }
    return bFlush();
  }

  HRESULT bSetTrigger(TriggerMode /*previous*/) override {
    const auto lock = Lock();
    FirstFailure result;
    result += Halt();
    if (IsVideoMode()) {
      result += ReturnToVideo();
    } else {
      const bool software = GetTriggerMode() == TriggerMode::Software;
      result += WriteTriggerMode(true);
      result += SelectTriggerInput();
      // Software mode requests one frame with the priming pulse; the other modes request none and
      // arm their source only after it.
      result += PrimeOnce(software ? 1 : 0, Send::Singles);
      if (!software) result += ArmTriggerSource();
    }
    result += bFlush();
    return result += Resume();
  }

  HRESULT bTrigger(uint16_t count) override {
    const auto lock = Lock();
    return TriggerOrRunFreely(count, Send::Singles, {.halted = 0, .free = 10, .armed = 0});
  }

 private:
  // Also reached from bSetPixelFormat, since the depth changes the frame size; passing true makes
  // the rate follow.
  HRESULT Retime() override { return bSetBandwidth(Settings().bandwidth, true); }

  HRESULT bSetRoi(const Rect& roi) override {
    FirstFailure result;
    result += WriteRoi(roi);
    result += Retime();
    result += Rearm(100);
    return result += bFlush();
  }
};

constexpr DriverEntry kModels[] = {{"Mdl04", MakeDriver<Mdl04, kMdl04>}, {"Mdl05", MakeDriver<Mdl05, kMdl05>}};

}  // namespace
}  // namespace orvex::mdl04

std::span<const orvex::DriverEntry> orvex::Mdl04Family() { return mdl04::kModels; }
