// Mdl19, Mdl20 and Mdl21: a cooled sensor of 6224 x 4168 pixels, which can bin by two and by three.

#include <bit>

#include "sdk/base/log.h"
#include "sdk/base/model.h"
#include "sdk/models/common/board.h"
#include "sdk/models/common/cooled_driver.h"
#include "sdk/models/common/sensor_timing.h"
#include "sdk/models/families/families.h"
#include "sdk/models/families/mdl19_tables.h"
#include "sdk/usb/first_failure.h"
#include "sdk/usb/registers.h"

namespace orvex::mdl19 {
namespace {

// The sensor.
constexpr PortReg kStandby{0x1000, 0x00};
constexpr PortReg kWindowY{0x1000, 0x08};
constexpr PortReg kWindowHeight{0x1000, 0x0A};
constexpr PortReg kShutterStart{0x1000, 0x18};
constexpr PortReg kConversionGain{0x1000, 0x2F};
constexpr PortReg kGain{0x1000, 0x30};
constexpr PortReg kSecondGain{0x1000, 0x32};
constexpr PortReg kDigitalGain{0x1000, 0x40};
constexpr PortReg kBlackLevel{0x1000, 0x42};
constexpr PortReg kSecondBlackLevel{0x1000, 0x44};
constexpr PortReg kGainRange{0x1000, 0x4F};
constexpr PortReg kColumnCrop{0x1000, 0xA7};
constexpr PortReg kWindowX{0x1000, 0xA8};
constexpr PortReg kColumnMode{0x1001, 0xD8};
constexpr PortReg kWindowWidth{0x1001, 0xDD};

// The FPGA.
constexpr uint16_t kCropRows = 0x0B00;
constexpr uint16_t kAdcMode = 0x1F02;
// Gets the line that lies `kWakeClocks` before the end of the frame.
constexpr Reg32 kWakeLine{0x1F06, 0x1F07};
constexpr Reg32 kTriggeredFrameLines{0x1F0A, 0x1F0B};
constexpr uint16_t kExposureFlag = 0x1F0C;
constexpr uint16_t kBurstCountHigh = 0xEC0E;
constexpr Reg32 kStepDelay{0xEC40, 0xEC41};
constexpr uint16_t kStepGainRange = 0xEC42;
constexpr uint16_t kStepGain = 0xEC43;
constexpr uint16_t kStepExposureTop = 0xEC44;
constexpr Reg32 kStepExposure{0xEC45, 0xEC46};
constexpr uint16_t kStepShutterStart = 0xEC48;
constexpr Reg32 kStepFrameLines{0xEC49, 0xEC4A};

// Clocks per microsecond.
constexpr double kClock = 72;
// Turns sensor clocks into FPGA ticks: 1200 clocks are about 833 ticks.
constexpr double kTicksPerClock = 50 / kClock;
constexpr int32_t kWindowMargin = 40;
constexpr uint32_t kFrameMargin = 56;
constexpr uint32_t kReadoutMargin = 88;
constexpr uint32_t kThreeByThreeReadoutLines = 1442;
// The largest value of 15 bits, the width in which the shutter's start line is written too.
constexpr uint32_t kLongestFrame = 0x7FFF;
// 30 ms at 72 clocks per microsecond, which is 1800 lines of 1200 clocks.
constexpr uint32_t kWakeClocks = 2'160'000;
constexpr uint16_t kFirstTriggerTimingVersion = 0x406;
constexpr uint8_t kPwmSource = 4;

// Up to this many microseconds `WriteExposure` sets the exposure flag, as it does in long exposure
// mode.
constexpr uint32_t kShortExposure = 500;
// From five seconds on, triggered exposures use the sensor's long exposure mode.
constexpr uint32_t kLongExposure = 5'000'000;
// Replaces a long exposure for a moment where the driver must not wait for it to end.
constexpr uint32_t kAbortExposure = 50;
constexpr uint32_t kPrimingExposure = 100;
constexpr uint16_t kPrimingLineLength = 750;

/// A resolution.
struct Mode {
  int32_t sensorBinning;
  // Binning after the readout: the sensor still delivers every row and column, so coordinates sent
  // to it are multiplied by this.
  int32_t fpgaBinning;
  int32_t skippedRows;  ///< Two fewer at full sensor resolution with low noise.
  uint32_t fastLine;    ///< For 8-bit samples and, where the sensor crops columns, the full width.
  uint32_t fastDeepLine;
  uint32_t slowLine;  ///< On USB 2.0, for 8-bit samples.

  // Asks about the sensor alone. It is also true where the FPGA bins, because the sensor then uses
  // its full-resolution table and crops columns.
  bool IsFull() const { return sensorBinning == 1; }
};

constexpr Mode kMdl19Modes[] = {{1, 1, 44, 1200, 2500, 14400}, {2, 1, 22, 906, 1200, 4712}, {3, 1, 22, 454, 790, 2952}};
constexpr Mode kMdl20Modes[] = {{1, 1, 45, 1200, 2500, 14400}, {2, 1, 23, 906, 1200, 4712}, {3, 1, 21, 460, 790, 2952}};
// The position in the array is the resolution index. The second entry halves the picture in the
// FPGA, so binning by two exists here in both forms.
constexpr Mode kMdl21Modes[] = {kMdl20Modes[0], {1, 2, 19, 1200, 2500, 4712}, kMdl20Modes[1], kMdl20Modes[2]};
// Narrow windows stop gaining speed here; see `BaseLineLength`.
constexpr uint32_t kShortestFullLine = 450;

struct Descriptor {
  std::span<const Mode> modes;
  Cooling cooling;
};

constexpr Cooling kCooling{.tec = Cooling::Pace::Immediate, .fan = Cooling::Pace::Immediate, .voltage = 0};
constexpr uint16_t kMdl21FanWords[] = {275, 450, 650, 5000};

constexpr Descriptor kMdl19{kMdl19Modes, kCooling};
constexpr Descriptor kMdl20{kMdl20Modes, kCooling};
constexpr Descriptor kMdl21{
    kMdl21Modes,
    {.tec = Cooling::Pace::Immediate, .fan = Cooling::Pace::Brisk, .voltage = 0, .fanWords = kMdl21FanWords}};

// The FPGA's frame flow stops before the sensor goes to standby.
constexpr RegPair kStop[] = {{board::kFrameFlow, 0}, kStandby.Set(1)};
// The horizontal step of 16 fits `WriteWindow`, which hands the left edge to the sensor in units
// of sixteen columns.
constexpr ModelTraits kTraits{
    .chipId = {.value = 0x1291},
    .hasFwLevel = false,
    .lineLength = 1200,
    .caps = {Capability::Reload, Capability::TriggerMix, Capability::HostLut, Capability::Sequencer, Capability::Uart},
    .trailer = {.ticksPerUs = 180},
    .roi = {.xStep = 16, .yStep = 4, .minWidth = 96, .minHeight = 32},
    .cooler = kThirdCooler,
    .stop = kStop};

// One gain as the sensor wants it. The three words belong together, since the range and a bit of
// `conversion` depend on `code`.
struct GainWords {
  uint32_t code;
  uint32_t conversion;
  uint32_t range;
};

// Gain is in percent, and the code rises towards 4095 as gain grows. 100 gives 0; 200 gives 4095 -
// 2047 = 2048, in the second range; 800 gives 4095 - 511 = 3584, in the third.
GainWords EncodeGain(uint16_t gain, bool highConversionGain) {
  constexpr uint32_t kSecondRange = 2043;
  constexpr uint32_t kThirdRange = 3580;
  // Values under 100 count as 100, which also rules out a division by zero.
  const uint32_t code = 4095 - 409'500 / std::max<uint32_t>(gain, 100);
  // The third range adds a bit to the conversion word, so this register cannot be written without
  // knowing the gain.
  if (code >= kThirdRange) return {code, 0x10U | highConversionGain, 4};
  return {code, highConversionGain, code >= kSecondRange ? 2U : 0U};
}

struct Exposure {
  uint32_t lines;
  Shutter shutter;
  uint32_t shutterStart;  ///< `shutter.startLine` as the sensor counts it.
};

// Window, resolution and depth determine `vmaxMin_` and the line lengths in `bSetBandwidth`;
// `WriteExposure` derives shutter and frame from these. After a change the order is therefore
// mode, window, bandwidth, exposure. In trigger mode the exposure also decides on `longExposure_`,
// which in turn changes how many frames a burst has.
class Driver final : public CooledDriver {
 public:
  Driver(const DriverArgs& args, const Descriptor& model) : CooledDriver(args, kTraits, model.cooling), model_(model) {}

  HRESULT bStartStream() override;
  HRESULT SwitchResolution(uint8_t resolution, bool still, bool raw) override;
  HRESULT bSetExpoTime(uint32_t time) override;
  HRESULT bSetExpoGain(uint16_t gain) override;
  HRESULT bSetCG(uint8_t mode) override {
    // Encodes the current gain again, because the word for the conversion gain also carries the
    // bit of the highest gain range.
    return Write(kConversionGain.Set(EncodeGain(Settings().expoGain, mode != 0).conversion));
  }
  HRESULT bGetDigitalGain(int32_t& gain) override;
  HRESULT bSetDigitalGain(int32_t gain) override;
  HRESULT bSetBlackLevel(uint16_t level) override;
  HRESULT bSetBandwidth(uint8_t percent, bool reapplyRate) override;
  uint32_t bGetMaxFrameRate() override;
  uint32_t bGetMinFrameRate() override;
  HRESULT bSetPixelFormat(bool deep) override;
  HRESULT bSetLowNoise(bool apply) override;
  HRESULT bSetTrigger(TriggerMode previous) override;
  HRESULT bTrigger(uint16_t count) override;
  HRESULT bSetSequencerExpoTime(uint16_t index, uint32_t time) override;
  HRESULT bSetSequencerExpoGain(uint16_t index, uint16_t gain) override;

 private:
  HRESULT InitSensor() override;
  HRESULT bSetRoi(const Rect& roi) override;
  HRESULT SetBurstCounter(uint16_t count) override;
  HRESULT WriteTriggerSource(uint8_t source) override;

  const Mode& CurrentMode() const { return model_.modes[Resolution()]; }
  // The setting may stay on while the sensor bins, but it has an effect only at full sensor
  // resolution.
  bool IsLowNoise() const { return CurrentMode().IsFull() && Settings().lowNoise; }
  int32_t SkippedRows() const { return CurrentMode().skippedRows - (IsLowNoise() ? 2 : 0); }
  uint32_t BaseLineLength() const;
  uint32_t FrameLines(uint32_t rate, bool even) const;
  Exposure PlaceExposure(uint32_t time, uint32_t vmax) const;

  HRESULT WriteModeTable();
  HRESULT WriteWindow(const Rect& window);
  HRESULT WriteExposure(uint32_t time, uint32_t rate);
  HRESULT SetLongExposure(bool on);
  HRESULT WriteShutterForSource();
  HRESULT ArmTrigger(bool on);
  HRESULT FirePrimingFrame();
  HRESULT CancelTrigger();

  // Held by reference, so the descriptor must outlive the driver; those passed below are constants
  // of this namespace.
  const Descriptor& model_;
  // Counted in pixels of the output, after all binning. `WriteWindow` sets it.
  Size window_{6224, 4168};
  uint32_t vmaxMin_ = 4224;
  // The line length before the bandwidth percentage stretches it. The lowest frame rate is taken
  // from this, so it does not move with the percentage.
  uint32_t baseLineLength_ = kTraits.lineLength;
  // The last computed start line, kept so that `WriteShutterForSource` can write it again when the
  // trigger source changes.
  uint32_t shutterStart_ = 1;
  /// Between the frames of a burst the sensor then needs one that is thrown away.
  bool longExposure_ = false;
  // Atomic because `bGetDigitalGain` reads it without taking the lock.
  std::atomic<int32_t> digitalGain_{1};
};

HRESULT Driver::InitSensor() {
  Sleep(100);
  RETURN_IF_FAILED(bWriteHwBulk(RegList(kInitTable)));
  // That table has taken the sensor out of the mode; the FPGA must follow.
  if (longExposure_) RETURN_IF_FAILED(SetLongExposure(false));
  // The table has also overwritten what was set before, so the black level is sent again from the
  // settings.
  RETURN_IF_FAILED(bSetBlackLevel(Settings().blackLevel));
  RETURN_IF_FAILED(WriteDeepOutput());
  RETURN_IF_FAILED(WriteModeTable());
  if (!GetModel().IsMono()) RETURN_IF_FAILED(bIspSetup(board::kIspBayer, board::kIspDemosaic));
  Sleep(10);
  return S_OK;
}

// At full sensor resolution the tables depend on depth and low noise, so a change of either needs
// them again. The binning tables depend on neither.
HRESULT Driver::WriteModeTable() {
  const Mode& mode = CurrentMode();
  RETURN_IF_FAILED(Write(board::kMode, Resolution()));
  if (mode.IsFull()) {
    RETURN_IF_FAILED(Write(kAdcMode, Is16BitPipeline() ? 3 : 1));
    RETURN_IF_FAILED(bWriteHwBulk(FullResolutionTable(Is16BitPipeline(), IsLowNoise())));
  } else {
    RETURN_IF_FAILED(bWriteHwBulk(mode.sensorBinning == 2 ? RegList(kTwoByTwoTable) : RegList(kThreeByThreeTable)));
  }
  return WriteWindow(WindowOf({}));
}

// The sensor always crops the rows, and the columns too unless it bins.
HRESULT Driver::WriteWindow(const Rect& window) {
  // Set first, as the writes below and the later call of `bSetBandwidth` use the size.
  window_ = window.Extent();
  const Mode& mode = CurrentMode();
  const bool byThree = mode.sensorBinning == 3;
  RegList list{kColumnCrop.Set(mode.IsFull()), kColumnMode.Set(mode.IsFull() ? 4 : 0)};
  // Rows are given to the sensor unbinned. A top of 100 becomes 225 when either side bins by two,
  // and 327 when the sensor bins by three.
  list.Add(kWindowY, window.top * mode.sensorBinning * mode.fpgaBinning + (byThree ? 27 : 25), 14)
      .Add(kWindowHeight, window_.height * mode.fpgaBinning + kWindowMargin, 14);
  // Columns at the left that the FPGA drops, in output pixels: 24, or 12 where it bins by two
  // itself.
  int32_t skippedColumns = byThree ? 16 : 24 / mode.fpgaBinning;
  if (mode.IsFull()) {
    // In units of sixteen sensor columns: a left edge of 320 gives 20.
    list.Add(kWindowX, window.left * mode.fpgaBinning / 16, 9)
        .Add(kWindowWidth, window_.width * mode.fpgaBinning + kWindowMargin, 15);
  } else {
    // A binning sensor delivers whole rows, so the FPGA must skip the window's left part as well.
    skippedColumns += window.left;
  }
  // The FPGA counts columns in fours: 24 skipped columns are written as 6, and with a left edge of
  // 64 in a binned mode as 22.
  return bWriteHwBulk(list.Append(board::Crop(window_, skippedColumns / 4, SkippedRows())));
}

// The window comes first, since the shortest frame and the line length depend on its size.
HRESULT Driver::bSetRoi(const Rect& roi) {
  FirstFailure result;
  result += WriteWindow(WindowOf(roi));
  return result += bSetBandwidth(Settings().bandwidth, true);
}

uint32_t Driver::BaseLineLength() const {
  const Mode& mode = CurrentMode();
  const bool deep = Is16BitPipeline();
  // On the slow link the window's width plays no part, and 16-bit samples double the length.
  if (!IsFastLink()) return mode.slowLine * (deep ? 2 : 1);
  // Low noise doubles the line for 16-bit samples only.
  if (deep) return mode.fastDeepLine * (IsLowNoise() ? 2 : 1);
  if (!mode.IsFull()) return mode.fastLine;
  // A narrower window shortens the line: half the width gives 600 of 1200 clocks. Under three
  // eighths of the width the lower limit of 450 holds.
  const double share = static_cast<double>(window_.width) / GetResolution().width;
  return std::max(static_cast<uint32_t>(share * mode.fastLine), kShortestFullLine);
}

HRESULT Driver::bSetBandwidth(uint8_t percent, bool reapplyRate) {
  const auto lock = Lock();
  const bool deep = Is16BitPipeline();
  // Counted in sensor rows: 2084 rows that the FPGA has binned by two need 2084 x 2 + 56 = 4224
  // lines, the same as the full picture.
  vmaxMin_ = window_.height * CurrentMode().fpgaBinning + kFrameMargin;
  baseLineLength_ = BaseLineLength();
  lineLength_ = LineLengthAt(baseLineLength_, percent);

  FirstFailure result;
  result += WriteFrameMemory(Send::Triples, FrameMemory::InBytes(FrameBytes(window_, deep)));
  result += bWriteHwBulk(FramePacking(FrameBytes(window_, deep)));
  result += WriteRegTable({{board::kLineLength, lineLength_}, {board::kPacing, deep ? 2000 : 400}});
  // Must come after the members and registers above, because the exposure is computed anew from
  // them. Callers that write the exposure themselves pass false.
  if (reapplyRate) result += Host().SetPrecise(Settings().precise);
  return result;
}

uint32_t Driver::bGetMaxFrameRate() {
  const auto lock = Lock();
  return FrameReciprocal(kClock, lineLength_, vmaxMin_);
}

uint32_t Driver::bGetMinFrameRate() {
  const auto lock = Lock();
  // Adding one makes up for the rounding down, so a frame at this rate stays within
  // `kLongestFrame`.
  return FrameReciprocal(kClock, baseLineLength_, kLongestFrame) + 1;
}

HRESULT Driver::bSetPixelFormat(bool /*deep*/) {
  const auto lock = Lock();
  FirstFailure result;
  // The full-resolution table is made for one depth and has to be replaced. That also resets the
  // window, which is why the region of interest is written again next.
  if (CurrentMode().IsFull()) result += WriteModeTable();
  result += bSetRoi(EffectiveRoi());
  return result += WriteDeepOutput();
}

HRESULT Driver::bSetLowNoise(bool apply) {
  const auto lock = Lock();
  // Without `apply` nothing is sent. In a binned mode there is nothing to send either, as low
  // noise has no effect there.
  if (!apply || !CurrentMode().IsFull()) return S_OK;
  RETURN_IF_FAILED(bWriteHwBulk(FullResolutionTable(Is16BitPipeline(), IsLowNoise())));
  // Low noise moves the picture by two rows, so the crop must follow the new table.
  RETURN_IF_FAILED(Write(kCropRows, SkippedRows()));
  return bSetBandwidth(Settings().bandwidth, true);
}

HRESULT Driver::SwitchResolution(uint8_t resolution, bool still, bool /*raw*/) {
  const auto lock = Lock();
  // Everything below looks up the mode by this index, so it must change first.
  Host().SetResolutionIndex(resolution);
  FirstFailure result;
  result += WriteRegTable(RegList(kStop));
  result += WriteModeTable();
  result += Host().CallExpoGain();
  result += WriteRegTable({kStandby.Set(0), WaitMs(50)});
  // A still is taken as fast as can be, and leaves the video's frame rate alone.
  result += bSetBandwidth(Settings().bandwidth, !still);
  // The rate is at least 1 because the frame length is worked out by dividing by it.
  if (still) result += WriteExposure(Settings().expoTime, std::max(bGetMaxFrameRate(), 1U));
  return result += Write(board::kFrameFlow, board::kEndless);
}

// Takes the longer of the frame that the rate asks for and the shortest possible one. With `even`,
// an odd length grows by one, for instance from 4225 to 4226.
uint32_t Driver::FrameLines(uint32_t rate, bool even) const {
  const uint32_t vmax = std::max(FrameReciprocal(kClock, lineLength_, rate), vmaxMin_);
  return even ? vmax + vmax % 2 : vmax;
}

// Only computes, so that normal exposures and sequencer steps share the same rules. Where the
// sensor counts lines in pairs, the shortest exposure is two lines and the start line is halved:
// 101 becomes 50. The result is never 0.
Exposure Driver::PlaceExposure(uint32_t time, uint32_t vmax) const {
  const uint32_t linesAtOnce = IsLowNoise() || CurrentMode().sensorBinning == 2 ? 1 : 2;
  const uint32_t lines = std::max(ExposureLines(time, kClock, lineLength_), linesAtOnce);
  const Shutter shutter = PlaceShutter(lines, vmax, {.margin = linesAtOnce, .earliestLine = 1, .maxVmax = 0xFFFFFFFD});
  return {lines, shutter, std::max(shutter.startLine / linesAtOnce, 1U)};
}

HRESULT Driver::bSetExpoTime(uint32_t time) {
  const auto lock = Lock();
  return WriteExposure(time, Precise());
}

// Takes the rate as a parameter, so that a still can use the highest one without touching the
// frame rate in the settings.
HRESULT Driver::WriteExposure(uint32_t time, uint32_t rate) {
  const uint32_t vmax = FrameLines(rate, true);
  LOG_DEBUG("bSetExpoTime", "vmax = %u, precise = %u, initlength = %u", vmax, rate, lineLength_);
  auto [lines, shutter, shutterStart] = PlaceExposure(time, vmax);
  shutterStart_ = shutterStart;

  // The mode is switched only when a triggered exposure crosses five seconds in either direction.
  // The burst counter is sent again because the number of sensor frames per burst depends on the
  // mode.
  if (!IsVideoMode() && longExposure_ != (time >= kLongExposure)) {
    RETURN_IF_FAILED(SetLongExposure(!longExposure_));
    RETURN_IF_FAILED(SetBurstCounter(BurstCounter()));
  }
  const bool exposureFlag = longExposure_ || time <= kShortExposure;

  RegList trigger;
  if (FpgaVersion() >= kFirstTriggerTimingVersion) {
    // A single triggered frame need not be longer than its exposure.
    const bool single = !IsVideoMode() && BurstCounter() == 1 && !exposureFlag;
    // The exposure is rounded up to an even number of lines and the shutter opens at the start. An
    // exposure of 1001 lines becomes 1002, in a frame of 1010.
    if (single) {
      lines += lines % 2;
      shutter.startLine = 1;
      shutterStart = 2;
    }
    trigger.Add(kTriggeredFrameLines, single ? lines + 8 : shutter.vmax);
  }
  RETURN_IF_FAILED(bWriteHwBulk(trigger.Add(kShutterStart, shutterStart, 15)));

  // The readout is counted in sensor clocks first and turned into ticks when written, like the
  // start of the exposure.
  const uint32_t readoutClocks = (window_.height + kReadoutMargin) * lineLength_;
  const bool byThree = CurrentMode().sensorBinning == 3;
  return bWriteHwBulk(
      RegList()
          .Add(board::kFrameLines, shutter.vmax)
          .Add(kWakeLine, shutter.vmax - kWakeClocks / lineLength_)
          .Append(board::ExposureTicks(Ticks(time)))
          .Add(reg::kExpoStartLine, static_cast<uint64_t>(shutter.startLine * kTicksPerClock * lineLength_))
          .Append(board::ReadoutTicks(static_cast<uint64_t>(readoutClocks * kTicksPerClock)))
          .Add(board::kExposureLines, lines + 1)
          .Add(board::kReadoutLines, byThree ? kThreeByThreeReadoutLines : window_.height + kFrameMargin)
          .Add(kExposureFlag, exposureFlag));
}

HRESULT Driver::SetLongExposure(bool on) {
  RETURN_IF_FAILED(bWriteHwBulk(on ? RegList(kEnterLongExposure) : RegList(kLeaveLongExposure)));
  // Changes only after the table was written, so the flag keeps telling the mode that the sensor
  // is in.
  longExposure_ = on;
  return S_OK;
}

// Both gain registers get the same code, with conversion and range in the same transfer, since
// they fit only this code.
HRESULT Driver::bSetExpoGain(uint16_t gain) {
  const GainWords words = EncodeGain(gain, !PlCgIsLcg());
  return bWriteHwBulk(RegList()
                          .Add(kGain, words.code, 12)
                          .Add(kSecondGain, words.code, 12)
                          .Add(kConversionGain, words.conversion)
                          .Add(kGainRange, words.range));
}

HRESULT Driver::bGetDigitalGain(int32_t& gain) {
  if (GetModel().IsMono()) return E_NOTIMPL;
  gain = digitalGain_;
  return S_OK;
}

HRESULT Driver::bSetDigitalGain(int32_t gain) {
  if (GetModel().IsMono()) return E_NOTIMPL;
  const auto factor = static_cast<uint32_t>(gain);
  // Allows 1, 2, 4 and 8. Zero has no bit set, and a negative value turns into a very large one,
  // so both are refused.
  if (factor > 8 || !std::has_single_bit(factor)) return E_INVALIDARG;
  // The register takes the exponent in its upper half: 8 is two to the third and gives 0x30.
  RETURN_IF_FAILED(Write(kDigitalGain.Set(std::countr_zero(factor) << 4)));
  digitalGain_ = gain;
  return S_OK;
}

HRESULT Driver::bSetBlackLevel(uint16_t level) {
  // With 8-bit output the level moves to the upper byte, so 16 is written as 4096.
  const uint32_t word = Is16BitPipeline() ? level : level << 8;
  return bWriteHwBulk(RegList().Add(kBlackLevel, word, 16).Add(kSecondBlackLevel, word, 16));
}

// Fills one slot of the sequencer. The slot's index must be written first, as the registers after
// it refer to the chosen slot. The step gets its own frame length, computed like that of a normal
// exposure.
HRESULT Driver::bSetSequencerExpoTime(uint16_t index, uint32_t time) {
  const auto lock = Lock();
  // Only a mono model that does not bin by three may have an odd frame length here.
  const bool even = !GetModel().IsMono() || CurrentMode().sensorBinning == 3;
  const Exposure exposure = PlaceExposure(time, FrameLines(Precise(), even));
  return bWriteHwBulk(RegList{{reg::kSequencerSlot, index}, {kStepExposureTop, Ticks(time) >> 32}}
                          .Add(kStepExposure, Ticks(time))
                          .Add(kStepShutterStart, exposure.shutterStart)
                          .Add(kStepFrameLines, exposure.shutter.vmax)
                          .Add(kStepDelay, uint64_t{lineLength_} * exposure.shutter.startLine * 50 / 72));
}

HRESULT Driver::bSetSequencerExpoGain(uint16_t index, uint16_t gain) {
  const GainWords words = EncodeGain(gain, !PlCgIsLcg());
  // Range and conversion share one word: range 4 with conversion 0x11 gives 0x0411.
  return bWriteHwBulk({{reg::kSequencerSlot, index},
                       {kStepGainRange, words.range << 8 | words.conversion},
                       {kStepGain, words.code + 1}});
}

HRESULT Driver::SetBurstCounter(uint16_t count) {
  if (count == 0) return E_INVALIDARG;
  // Three long exposures need 2 x 3 - 1 = 5 frames, as one is thrown away between each two. A
  // single one needs no extra frame.
  const uint32_t frames = longExposure_ ? 2U * count - 1 : count;
  RETURN_IF_FAILED(WriteRegTable(RegList().Add(Reg32{kBurstCountHigh, reg::kBurstCount}, frames)));
  // Keeps the count that was asked for, not the number of sensor frames, so `WriteExposure` can
  // pass it in again after a change of mode.
  KeepBurstCounter(count);
  return S_OK;
}

// Where the pulse's width is the exposure, the shutter opens with the frame.
HRESULT Driver::WriteShutterForSource() {
  return WriteRegTable(RegList().Add(kShutterStart, GetTriggerSource() == kPwmSource ? 1 : shutterStart_, 15));
}

// The shutter's start depends on the source, so it is written before the source takes effect.
HRESULT Driver::WriteTriggerSource(uint8_t source) {
  RETURN_IF_FAILED(WriteShutterForSource());
  return CooledDriver::WriteTriggerSource(source);
}

// The flush has to fall into a time without endless flow: arming stops the flow before it, and
// disarming starts it afterwards.
HRESULT Driver::ArmTrigger(bool on) {
  if (on) RETURN_IF_FAILED(Write(board::kFrameFlow, 0));
  RETURN_IF_FAILED(bFlush());
  if (!on) RETURN_IF_FAILED(Write(board::kFrameFlow, board::kEndless));
  return Write(reg::kTriggerArm, on);
}

HRESULT Driver::bStartStream() {
  const auto lock = Lock();
  // The short exposure takes the sensor out of long exposure mode while the trigger is armed.
  // `CallExpoBoth` brings back the real exposure further down.
  if (!IsVideoMode() && Settings().expoTime >= kLongExposure) RETURN_IF_FAILED(bSetExpoTime(kAbortExposure));
  RETURN_IF_FAILED(ArmTrigger(!IsVideoMode()));
  RETURN_IF_FAILED(PutTriggerSource(GetTriggerSource()));
  RETURN_IF_FAILED(Host().CallExpoBoth());
  return Write(reg::kStreamEnable, 1);
}

// The first triggered frame is spoilt, so a short one is taken and flushed.
HRESULT Driver::FirePrimingFrame() {
  // How long the spoilt frame needs to leave the sensor. Low noise at full depth and the slow link
  // take the longest.
  uint16_t readoutMs = 50;
  if (Resolution() == 0 && Is16BitPipeline()) readoutMs = IsLowNoise() ? 300 : 100;
  if (!IsFastLink()) readoutMs = 300;

  FirstFailure result;
  result += bSetExpoTime(kPrimingExposure);
  // Shorter lines speed up the readout of the spoilt frame. The normal length returns only after
  // the wait below, when that frame is through.
  result += Write(board::kLineLength, kPrimingLineLength);
  // The count is 1 for this one pulse, so that it does not start a whole burst, and goes back in
  // the same transfer.
  result +=
      bWriteHwBulk(RegList{{reg::kBurstCount, 1}}.Append(board::TriggerPulse()).Add(reg::kBurstCount, BurstCounter()));
  result += bFlush();
  result += WriteRegTable({WaitMs(readoutMs), {board::kLineLength, lineLength_}});
  return result += Host().CallExpoBoth();
}

HRESULT Driver::bSetTrigger(TriggerMode /*previous*/) {
  const auto lock = Lock();
  FirstFailure result;
  result += bPause(true);
  Sleep(10);
  if (IsVideoMode()) {
    // Long exposure mode is used for triggers only. The sensor leaves it, gets a short exposure
    // and one pulse, and only then returns to free running.
    if (longExposure_) {
      result += SetLongExposure(false);
      result += bSetExpoTime(kAbortExposure);
      result += bWriteHwBulk(board::TriggerPulse());
    }
    result += ArmTrigger(false);
    result += WriteRegTable({{reg::kTriggerMix, 0}, {reg::kSequencerEnable, 0}});
    result += Host().CallExpoBoth();
  } else {
    const bool external = GetTriggerMode() == TriggerMode::External;
    result += ArmTrigger(true);
    // An external trigger cannot be waited for here, so the priming frame is fired by software.
    // The real source is armed once that frame is done.
    result += external ? WriteTriggerSource(kSoftwareTriggerSource) : ArmTriggerSource();
    result += FirePrimingFrame();
    if (external) {
      // The priming frame ran with the software source, so the start line must now be set for the
      // source really chosen.
      result += WriteShutterForSource();
      result += Write(reg::kTriggerMix, GetTriggerMix());
      result += ArmTriggerSource();
    }
  }
  result += bFlush();
  result += bPause(false);
  Sleep(10);
  return result;
}

// A continuous request disarms the trigger, so that frames follow each other freely.
HRESULT Driver::bTrigger(uint16_t count) {
  const auto lock = Lock();
  if (count == kTriggerContinuous) return ArmTrigger(false);
  return count == kTriggerCancel ? CancelTrigger() : FireTrigger(Send::Triples, count);
}

// Disarming and arming again ends a burst. A long exposure is first replaced by one of 50
// microseconds so that it is not waited for, and put back once the trigger is armed. The pause is
// lifted even if a step fails.
HRESULT Driver::CancelTrigger() {
  const bool isLong = Settings().expoTime >= kLongExposure;
  FirstFailure result;
  result += bPause(true);
  Sleep(10);
  result += ArmTrigger(false);
  if (isLong) result += bSetExpoTime(kAbortExposure);
  Sleep(1);
  result += ArmTrigger(true);
  if (isLong) result += Host().CallExpoBoth();
  Sleep(1);
  result += bFlush();
  result += bPause(false);
  Sleep(10);
  return result;
}

constexpr DriverEntry kModels[] = {
    {"Mdl19", MakeDriver<Driver, kMdl19>},
    {"Mdl20", MakeDriver<Driver, kMdl20>},
    {"Mdl21", MakeDriver<Driver, kMdl21>},
};

}  // namespace
}  // namespace orvex::mdl19

std::span<const orvex::DriverEntry> orvex::Mdl19Family() { return mdl19::kModels; }
