// Mdl09 and Mdl10: one cooled sensor of 2048 x 2048 large pixels, on two register maps.

#include "sdk/models/common/denoise.h"
#include "sdk/models/common/sensor_timing.h"
#include "sdk/models/families/families.h"
#include "sdk/models/families/mdl09_board.h"
#include "sdk/usb/first_failure.h"
#include "sdk/usb/registers.h"

namespace orvex::mdl09 {
namespace {

// Runs two cooled cameras that count exposure in sensor lines. A Descriptor gives a model's
// addresses and flags, Driver holds the sequences that both share, and a subclass for each writes
// its exposure, gain, window and memory layout. InitSensor loads the sensor, trains the link, sets
// the window and enables the stream last. bSetSpeed picks lineLength_, from which LineClocks and
// LinesOf turn a time into lines, so an exposure must be sent again after the line changes.
// bSetTrigger stops the stream, sets up the trigger block and starts it again, with a throwaway
// frame on the way out of video.
constexpr double kClock = 25;
constexpr uint32_t kShortestLine = 518;
constexpr uint32_t kPrimingExposure = 100;
/// What a slot of the frame memory holds beyond the usual headroom.
constexpr uint32_t kSlotExtraBytes = 8;

constexpr uint16_t kGainWord = 0x100C;
constexpr uint16_t kGainStepWord = 0x100D;

constexpr uint8_t kSensorSupplyRequest = 0x91;
constexpr RegPair kSensorSupply{0x0101, 0x0683};

/// What is added to a line, by speed level: on USB 3, and on USB 2.0 by binning and depth.
using Extensions = std::array<uint32_t, 4>;
constexpr Extensions kFastExtensions{1040, 518, 260, 30};
// Indexed as [binned][deep]: an unbinned 16-bit frame at level 0 adds 22716 clocks to the 518, for
// a line of 23234.
constexpr Extensions kSlowExtensions[2][2] = {{{11100, 5290, 3354, 2386}, {22716, 11100, 7228, 5290}},
                                              {{1032, 644, 412, 208}, {3354, 2386, 1418, 934}}};

/// The amplifier's setting for a gain. Its lowest gain, step 4, serves only where it `hasUnity`.
uint32_t GainStep(uint16_t gain, bool hasUnity) {
  // Each entry holds the first gain too high for its step. The step 4 entry must stay first,
  // because without unity gain the span simply starts one entry later. A gain of 100 gives step 4
  // with unity and step 1 without; 300 gives step 2 either way; 725 and up fall through to 7.
  constexpr std::pair<uint16_t, uint32_t> kBelow[] = {{129, 4}, {249, 1}, {368, 2}, {370, 3}, {495, 5}, {725, 6}};
  for (const auto& [limit, step] : std::span(kBelow).subspan(hasUnity ? 0 : 1)) {
    if (gain < limit) return step;
  }
  return 7;
}

// The integer half makes the word climb by 5 and 4 in turn: steps 1 to 4 give 0x24C4, 0x24C9,
// 0x24CD and 0x24D2.
constexpr uint32_t GainStepWord(uint32_t step) { return 0x24C0 + 4 * step + step / 2; }

struct Descriptor {
  ModelTraits traits;
  Cooling cooling;
  LinkTraining training;
  uint16_t frameCount;
  uint16_t lineLength;
  uint16_t hold;
  uint16_t reload;
  std::array<uint16_t, 2> sharpen;
  DenoiseMap denoise;
  double exposureOffset;  ///< Clocks that the sensor adds to every exposure.
  // Read only for the sequencer's gains. The subclasses pass their own true or false to GainStep
  // in bSetExpoGain, and the two must agree.
  bool hasUnityGain;
  Reg32 stepDelay;
  Reg32 stepLines;
  Reg32 stepExposure;
  uint16_t stepGain;
  Send startPulse;
  uint32_t switchExposure;  ///< Of the frame that is thrown away on a change to trigger mode.
  bool countsPrimingFrame;
};

constexpr ModelTraits Traits(Capabilities caps, double trailerTicksPerUs, const CoolerMap& cooler) {
  return {.chipId = {.value = 0x1200},
          .hasFwLevel = false,
          .clockPerUs = kClock,
          .caps = caps,
          .trailer = {.ticksPerUs = trailerTicksPerUs},
          .roi = {.xStep = 8, .yStep = 4, .minWidth = 128, .minHeight = 16},
          .cooler = cooler};
}

constexpr Descriptor kMdl10{
    .traits = Traits(kBoardCaps, 50, kThirdCooler),
    .cooling = kCooling,
    .training = {.start = 0x1F02, .state = 0x1F01, .accept = kLatch, .reset = 0x1F0A, .settleMs = 30, .resetMs = 10},
    .frameCount = kFrameCount,
    .lineLength = kLineLength,
    .hold = reg::kFifoHold,
    .reload = reg::kReload,
    .sharpen = kSharpen,
    .denoise = DenoiseMap::Consecutive(0x8100, 0x100, kDenoiseControl, DenoiseMap::Last::Control),
    .exposureOffset = 237,
    .hasUnityGain = true,
    .stepDelay = kStepDelay,
    .stepLines = kStepLines,
    .stepExposure = kStepExposure,
    .stepGain = kStepGain,
    .startPulse = Send::Pairs,
    .switchExposure = 50,
    .countsPrimingFrame = true,
};

// The step registers overlap those of Mdl10 with other meanings: 0xEC40 takes the gain here but
// belongs to the line count there, so the entries cannot be shared.
constexpr Descriptor kMdl09{
    .traits = Traits(kBoardCaps | kFilterCaps, 100, {0x4700, 0x3200, 0xE000, 0x8C00, 0x8E00, 0x9600, 48, 0x9200}),
    .cooling = {.temperature = 0x9800,
                .voltage = 0x3000,
                .heaterOn = 0x2500,
                .heaterLevel = 0x9A00,
                .fanSpeed = 0x3400,
                .fanWords = kFourFanSpeeds},
    .training = {.start = 0x7000, .state = 0x7E00, .accept = 0x7200, .reset = 0x6400, .settleMs = 30, .resetMs = 10},
    .frameCount = 0x7400,
    .lineLength = 0x8800,
    .hold = 0xE800,
    .reload = 0xE400,
    .sharpen = {0x4000, 0x4200},
    .denoise = {{0xA000, 0xB200, 0xB400, 0xB600, 0xB800, 0xBA00, 0xBC00, 0xBE00, 0xC000, 0xC200,
                 0xC400, 0xC600, 0xC800, 0xCA00, 0xCC00, 0xCE00, 0xD000, 0xD200, 0xD400, 0xD600,
                 0xD800, 0xDA00, 0xDC00, 0xDE00, 0xF000, 0xF200, 0xF400, 0xF600},
                0xF800,
                DenoiseMap::Last::Control},
    .exposureOffset = 0,
    .hasUnityGain = false,
    .stepDelay = {0xEC38, 0xEC39},
    .stepLines = {0xEC41, 0xEC42},
    .stepExposure = {0xEC45, 0xEC46},
    .stepGain = 0xEC40,
    .startPulse = Send::Singles,
    .switchExposure = kPrimingExposure,
    .countsPrimingFrame = false,
};

/// What differs between the two in more than addresses is left to a class for each.
class Driver : public LineClockedDriver {
 public:
  Driver(const DriverArgs& args, const Descriptor& model)
      : LineClockedDriver(args, model.traits, model.cooling,
                          {model.frameCount, model.training.accept, Send::Pairs, Send::Pairs}),
        model_(model) {}

  HRESULT bStartStream() override;
  HRESULT bSetSpeed(uint16_t level) override;
  HRESULT bSetCG(uint8_t mode) override;
  HRESULT bSetPixelFormat(bool deep) override;
  HRESULT bSetTrigger(TriggerMode previous) override;
  HRESULT bFlush() override { return FlushWithHold(model_.hold); }
  HRESULT bReload(uint32_t /*value*/) override { return ReloadWith(model_.reload); }
  HRESULT bSetSequencerExpoTime(uint16_t index, uint32_t time) override;
  HRESULT bSetSequencerExpoGain(uint16_t index, uint16_t gain) override {
    // The slot is selected first. The step is written one higher than GainStep returns it: a gain
    // of 300 is step 2 and goes out as 3.
    return WriteRegTable({{reg::kSequencerSlot, index}, {model_.stepGain, GainStep(gain, model_.hasUnityGain) + 1}});
  }
  HRESULT bSetSharpen(int strength, int /*radius*/, int /*threshold*/) override {
    return bWriteRegBulk({{model_.sharpen[0], strength / 3}, {model_.sharpen[1], strength / 3}});
  }
  HRESULT bSetDenoise(uint8_t level) override { return bWriteRegBulk(DenoiseRegisters(model_.denoise, level)); }

 protected:
  // The sensor's settings from before the link is trained, and the board's from after.
  virtual RegList SensorSettings() const = 0;
  virtual RegList BoardSettings() const = 0;
  virtual RegList ConversionGainWrites(uint8_t mode) const = 0;
  virtual HRESULT WriteMemoryLayout(const FrameMemory& memory) = 0;

  void StopSensor() override { bSetFan(0); }
  // The real length of a line, as lineLength_ is only the extension: 30 gives 548 clocks, or 21.92
  // microseconds.
  uint32_t LineClocks() const { return kShortestLine + lineLength_; }
  uint32_t LinesOf(uint32_t time) const {
    // Takes off the sensor's own clocks, then rounds to the nearest line. For Mdl10, 1000
    // microseconds at 548 clocks a line is (1000 - 9.48) * 25 / 548 = 45.19, so 45 lines. The sum
    // is done in double, so a time below the offset turns negative and is raised to 1 instead of
    // wrapping.
    return static_cast<uint32_t>(std::max((time - model_.exposureOffset / kClock) * kClock / LineClocks() + 0.5, 1.0));
  }

 private:
  HRESULT InitSensor() override;
  HRESULT CancelTrigger() override;
  HRESULT FirePrimingFrame();

  const Descriptor& model_;
};

HRESULT Driver::InitSensor() {
  RETURN_IF_FAILED(WriteDeepOutput());
  RETURN_IF_FAILED(WriteRegTable(SensorSettings()));
  RETURN_IF_FAILED(TrainLink(*this, model_.training, "InitSensor"));
  RETURN_IF_FAILED(SetSensorWindow(WindowOf({})));
  RETURN_IF_FAILED(WriteRegTable(BoardSettings()));
  RETURN_IF_FAILED(VenWrite(kSensorSupplyRequest, Scramble(kSensorSupply.address), Scramble(kSensorSupply.value)));
  RETURN_IF_FAILED(bFlush());
  return Write(reg::kStreamEnable, 1);
}

HRESULT Driver::bSetSpeed(uint16_t level) {
  const auto lock = Lock();
  const bool deep = Is16BitPipeline();
  const Extensions& extensions = IsFastLink() ? kFastExtensions : kSlowExtensions[IsBinned()][deep];
  lineLength_ = extensions[std::min<size_t>(level, extensions.size() - 1)];
  const uint32_t bytes = FrameBytes(window_, deep);
  // The memory slot gets the 8 extra bytes, while the packing below is computed from the frame
  // alone. Both follow window_ and the sample depth, so a change of either needs this method
  // again.
  RETURN_IF_FAILED(WriteMemoryLayout(FrameMemory::InBytes(bytes + kSlotExtraBytes)));
  return WriteRegTable(kPacking.Registers(bytes).Add(model_.lineLength, LineClocks()));
}

HRESULT Driver::bSetCG(uint8_t mode) {
  const auto lock = Lock();
  // The conversion gain goes first because the gain words depend on it: Mdl10 has fixed ones for
  // HDR, and Mdl09 subtracts a bias outside low conversion gain.
  RETURN_IF_FAILED(WriteRegTable(ConversionGainWrites(mode)));
  RETURN_IF_FAILED(Host().CallExpoGain());
  return Host().CallExpoBoth();
}

HRESULT Driver::bSetPixelFormat(bool deep) {
  const auto lock = Lock();
  // No step returns early, since the last write has to release the hold even after a failure. The
  // speed is sent again because the frame's bytes, and on USB 2.0 the line extension, change with
  // the depth.
  FirstFailure result;
  result += WriteRegTable({{model_.hold, 1}, {reg::kDeepOutput, deep}});
  result += Host().tSetSpeed(Settings().speed, true);
  return result += WriteRegTable({WaitMs(1), {model_.hold, 0}});
}

// The first frame is spoilt, so a short one is taken and flushed.
HRESULT Driver::bStartStream() {
  const auto lock = Lock();
  if (IsVideoMode()) {
    RETURN_IF_FAILED(bSetExpoTime(kPrimingExposure));
  } else {
    RETURN_IF_FAILED(SetTriggerHw(true));
    // The priming pulse comes from software, so the source is switched for that one frame and then
    // put back. The short exposure must be in place before the pulse, and the flush must wait
    // until the frame is over.
    RETURN_IF_FAILED(WriteTriggerSource(kSoftwareTriggerSource));
    RETURN_IF_FAILED(bSetExpoTime(kPrimingExposure));
    RETURN_IF_FAILED(Write(model_.startPulse, board::TriggerPulse()));
    RETURN_IF_FAILED(PutTriggerSource(GetTriggerSource()));
    RETURN_IF_FAILED(WriteRegTable({{reg::kTriggerMix, GetTriggerMix()}, WaitMs(50)}));
  }
  RETURN_IF_FAILED(bFlush());
  RETURN_IF_FAILED(Host().CallExpoBoth());
  return S_OK;
}

// Leaves the burst count at 1, the exposure at switchExposure and an external source switched to
// software. The caller must put all three back, as bSetTrigger does.
HRESULT Driver::FirePrimingFrame() {
  RETURN_IF_FAILED(bSetExpoTime(model_.switchExposure));
  if (GetTriggerMode() == TriggerMode::External) RETURN_IF_FAILED(WriteTriggerSource(kSoftwareTriggerSource));
  RegList list{{reg::kBurstCount, 1}};
  if (model_.countsPrimingFrame) list.Add(model_.frameCount, 1);
  return bWriteRegBulk(list.Append(board::TriggerPulse()));
}

HRESULT Driver::bSetTrigger(TriggerMode /*previous*/) {
  const auto lock = Lock();
  FirstFailure result;
  result += bLegacyInit(LegacyStep::Stop);
  Sleep(10);
  uint16_t wasArmed = 0;
  uint16_t burst = BurstCounter();
  // Read before SetTriggerHw sets the same register to 1. Outside video mode, 0 means that the
  // camera is just leaving video and needs a priming frame, while a change between trigger sources
  // finds it armed and skips that. The burst count is saved because priming overwrites it.
  result += ReadRegister(reg::ReadBack(reg::kTriggerArm), wasArmed);
  result += ReadRegister(reg::ReadBack(reg::kBurstCount), burst);

  const bool primes = !IsVideoMode() && wasArmed == 0;
  if (IsVideoMode()) {
    result += LeaveTriggerMode();
  } else {
    const bool external = GetTriggerMode() == TriggerMode::External;
    result += SetTriggerHw(true);
    // An external source is armed only after the priming frame, since FirePrimingFrame moves the
    // source to software; other sources are armed right away.
    result += external ? Write(reg::kTriggerMix, GetTriggerMix()) : ArmTriggerSource();
    if (primes) result += FirePrimingFrame();
    if (external) result += ArmTriggerSource();
  }
  result += bFlush();
  result += WriteRegTable({WaitMs(50), {reg::kBurstCount, burst}});
  if (primes) result += Host().CallExpoTime();
  result += bLegacyInit(LegacyStep::Start);
  Sleep(10);
  return result;
}

// SetTriggerHw ends the burst by setting the allowed frames to 0, then arms again. The stream is
// restarted even if a step fails.
HRESULT Driver::CancelTrigger() {
  FirstFailure result;
  result += bLegacyInit(LegacyStep::Stop);
  Sleep(10);
  result += SetTriggerHw(true);
  result += bFlush();
  result += bLegacyInit(LegacyStep::Start);
  Sleep(10);
  return result;
}

HRESULT Driver::bSetSequencerExpoTime(uint16_t index, uint32_t time) {
  // The delay is built on 560 clocks a line, not on kShortestLine. With an extension of 30, 2048
  // rows and 45 lines of exposure it is 590 * 2015 = 1188850.
  constexpr uint32_t kStepLine = 560;
  const auto lock = Lock();
  const uint32_t lines = LinesOf(time);
  return bWriteRegBulk(RegList{{reg::kSequencerSlot, index}}
                           .Add(model_.stepDelay, (lineLength_ + kStepLine) * LinesAfter(lines))
                           .Add(model_.stepLines, lines)
                           .Add(model_.stepExposure, Ticks(time)));
}

class Mdl10Driver final : public Driver {
 public:
  using Driver::Driver;

  HRESULT bSetExpoTime(uint32_t time) override {
    constexpr uint32_t kIdleLines = 60;
    const auto lock = Lock();
    const uint32_t lines = LinesOf(time);
    // At 2048 rows, 45 lines of exposure and 548 clocks a line this is (2015 + 60) * 548 * 2 =
    // 2274200. One value serves both the readout ticks and the start line.
    const uint32_t delay = (LinesAfter(lines) + kIdleLines) * LineClocks() * 2;
    return bWriteRegBulk(RegList()
                             .Add(kExposure, lines)
                             .Append(board::ExposureTicks(Ticks(time)))
                             .Append(board::ReadoutTicks(delay))
                             .Add(reg::kExpoStartLine, delay));
  }

  HRESULT bSetExpoGain(uint16_t gain) override {
    // The two amplifiers of the HDR mode are merged at one fixed ratio.
    if (PlCgIsHdr()) return bWriteRegBulk({{kGainWord, 0x8A61}, {kGainStepWord, 0x24D3}});
    const uint32_t step = GainStep(gain, true);
    // Odd steps set the top bit of the first word: a gain of 300 is step 2 and gives 0x0A61 and
    // 0x24C9, while 400 is step 5 and gives 0x8A61 and 0x24D6.
    return bWriteRegBulk({{kGainWord, step % 2 ? 0x8A61 : 0x0A61}, {kGainStepWord, GainStepWord(step)}});
  }

 private:
  RegList SensorSettings() const override {
    constexpr uint16_t kFirstTrimmedVersion = 0x0300;
    RegList list{{0x1008, 0x001D}, {0x1009, 0xEA00}, {kGainWord, 0x0A61}};
    if (FpgaVersion() >= kFirstTrimmedVersion) list.Add(0x100B, 0x66A6);
    return list;
  }
  RegList BoardSettings() const override {
    return {{kBinned, Resolution()},
            {kSkipping, 0},
            {kDenoiseControl, kDenoiseOff},
            {kConversionGain, Settings().conversionGain}};
  }
  RegList ConversionGainWrites(uint8_t mode) const override { return {{kConversionGain, mode}}; }
  HRESULT WriteMemoryLayout(const FrameMemory& memory) override { return WriteFrameMemory(Send::Pairs, memory); }

  HRESULT WriteWindow(const Rect& window) override {
    // The window comes in binned rows, but the crop and the sensor count unbinned ones, so top and
    // height are doubled while left and width stay. A binned top of 100 with 1024 rows becomes 200
    // and 2048, and the sensor gets first row 203 and 2061 rows.
    const int32_t scale = IsBinned() ? 2 : 1;
    const int32_t top = window.top * scale;
    const int32_t rows = window.Height() * scale;
    return bWriteRegBulk(
        Crop(window.left, top, {window.Width(), rows}).Add(kFirstRow, top + 3).Add(kRowCount, rows + 13));
  }
};

class Mdl09Driver final : public Driver {
 public:
  using Driver::Driver;

  HRESULT bSetExpoTime(uint32_t time) override {
    const auto lock = Lock();
    // With 2048 rows, 45 lines and 548 clocks a line, the readout is 2049 * 548 = 1122852 ticks
    // and the start line value 2015 * 548 = 1104220.
    const uint32_t lines = LinesOf(time);
    return bWriteRegBulk(RegList()
                             .Add(kExposureLines, lines)
                             .Append(board::ExposureTicks(Ticks(time)))
                             .Append(board::ReadoutTicks(uint64_t{LineClocks()} * (window_.height + 1)))
                             .Add(reg::kExpoStartLine, LineClocks() * LinesAfter(lines)));
  }

  HRESULT bSetExpoGain(uint16_t gain) override {
    const uint32_t step = GainStep(gain, false);
    // Step 2 goes out as 0x24C9 in low conversion gain and as 0x2009 otherwise, so the gain must
    // be sent again whenever the conversion gain changes.
    const uint32_t bias = PlCgIsLcg() ? 0 : 0x04C0;
    return bWriteRegBulk({{kGainWord, step % 2 ? 0xAA69 : 0x2A69}, {kGainStepWord, GainStepWord(step) - bias}});
  }

  HRESULT bSetRealtime(bool newestOnly) override {
    const auto lock = Lock();
    // bufferFrames_ comes from the last WriteMemoryLayout, so leaving newest-only mode restores
    // the depth that fits the present frame size.
    return Write(MemoryAddress(reg::kBufferFrames), newestOnly ? 0U : bufferFrames_);
  }

 private:
  static constexpr Reg32 kExposureLines{0x7C00, 0x7600};
  static constexpr uint16_t kOwnConversionGain = 0xAE00;

  // Keeps a register's distance from kBufferFrames while moving the block to 0x5000: the third
  // address after it becomes 0x5003.
  static uint16_t MemoryAddress(uint16_t usual) { return static_cast<uint16_t>(usual - reg::kBufferFrames + 0x5000); }
  static RegPair PixelBias(bool highGain) { return {0x1048, highGain ? 0 : 0x002A}; }
  static RegPair PixelTiming(bool highGain) { return {0x104F, highGain ? 0x0705 : 0x0715}; }

  RegList SensorSettings() const override {
    return {PixelTiming(!PlCgIsLcg()), PixelBias(!PlCgIsLcg()), {0x1049, 0x2A00}, {0x104C, 0x2A69}};
  }
  RegList BoardSettings() const override {
    return {{0x8200, Resolution()}, {0x8400, 0}, {kOwnConversionGain, Settings().conversionGain}};
  }
  RegList ConversionGainWrites(uint8_t mode) const override {
    // The pixel words follow the mode passed in, where a value other than 0 counts as high gain.
    return {{kOwnConversionGain, mode}, PixelBias(mode != 0), PixelTiming(mode != 0)};
  }
  HRESULT WriteMemoryLayout(const FrameMemory& memory) override {
    bufferFrames_ = memory.frames;
    return WriteRegTable(board::Relocated(memory.Registers(GetRealtime()), MemoryAddress));
  }

  HRESULT WriteWindow(const Rect& window) override {
    const int32_t scale = IsBinned() ? 2 : 1;
    // The registers 0x8000 and 0x6200 take unbinned rows with fixed margins: a binned top of 100
    // with 1024 rows gives 100 * 2 + 4 = 204 and 2048 / 2 + 7 = 1031.
    const int32_t rows = window.Height() * scale;
    return bWriteRegBulk({{0xA800, window.top},
                          {0xA400, rows},
                          {0xA600, window.left},
                          {0xA200, window.Width()},
                          {0x8000, window.top * scale + 4},
                          {0x6200, rows / 2 + 7}});
  }

  void StopSensor() override {
    // Frames are stopped before the fan. The result is dropped, so a failed write does not keep
    // the fan running.
    WriteRegTable({{board::kOlderFrameFlow, 0}, {0x1000, 1}});
    Driver::StopSensor();
  }
};

// Class and descriptor must be paired as here, because Mdl10Driver assumes the unity gain step and
// Mdl09Driver its absence.
constexpr DriverEntry kModels[] = {
    {"Mdl09", MakeDriver<Mdl09Driver, kMdl09>},
    {"Mdl10", MakeDriver<Mdl10Driver, kMdl10>},
};

}  // namespace
}  // namespace orvex::mdl09

std::span<const orvex::DriverEntry> orvex::Mdl09Family() { return mdl09::kModels; }
