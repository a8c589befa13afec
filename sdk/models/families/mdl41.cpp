// Mdl41 to Mdl44: a global-shutter sensor of 4496 x 4496 pixels, in monochrome and in colour, on two boards. The sensor
// can halve the picture, by skipping or in monochrome also by binning, and the FPGA can halve it again.

#include "sdk/base/log.h"
#include "sdk/base/model.h"
#include "sdk/models/common/global_shutter_driver.h"
#include "sdk/models/families/families.h"
#include "sdk/models/families/mdl41_tables.h"
#include "sdk/usb/first_failure.h"

namespace orvex::mdl41 {
namespace {

// Runs one sensor in four models, which differ in board, in colour and in the registers of the
// FPGA's second halving. Three things steer nearly every step: the resolution index, IsColour()
// and IsSecondBoard(). WriteModeTables() sets up sensor and FPGA for the resolution and ends in
// WriteRoi(), which splits the cropping between the two chips and stores the window and readout
// lines. The frame timing and bSetExpoTime() build on those values, so mode, window and exposure
// have to be set in that order.
constexpr SensorMap kSensorMap = [] {
  // Starts from the map of another sensor. Every entry that is not replaced here stays as it is
  // there, so a change to kMdl25SensorMap reaches this family too.
  SensorMap map = kMdl25SensorMap;
  map.masterStop = {0x1002, 0x10};
  map.temperatureLatch = {0x1007, 0x9601};
  map.temperatureRelease = {0x1007, 0x9600};
  return map;
}();

constexpr PortReg kReadoutMode{0x1002, 0x3C};
constexpr uint8_t kSkipping = 0x09;
constexpr uint8_t kBinning = 0x11;
constexpr PortReg kWindowMode{0x1003, 0x05};
constexpr PortReg kTriggerEnable{0x1006, 0x00};
constexpr uint8_t kTriggered = 0x0A;
/// Three banks, each with a constant and, two places on, the timing.
constexpr PortReg kAnalogBanks[] = {{0x1008, 0x4C}, {0x1008, 0x74}, {0x1008, 0x9C}};
// Written again with every timing in AfterLineLength(), once for each bank.
constexpr uint8_t kAnalogConstant = 0x73;

// The reading that stands for a temperature of 0. Lower readings come out negative.
constexpr double kThermometerZero = 51.784;
constexpr double kTenthsPerCount = 7.619047619047619;

constexpr Size kSensorSize{4496, 4496};
constexpr Size kFullWindowMargin{16, 80};
constexpr Size kHalfWindowMargin{16, 40};
constexpr uint32_t kFullMarginLines = 120;
constexpr uint32_t kBinnedMarginLines = 100;
// A skipping sensor always reads its whole area.
constexpr uint32_t kSkippedFrameLines = 2340;
// Used at Half and at Quarter, whether the sensor skips or bins, and whatever the size of the
// window.
constexpr uint32_t kHalfReadoutLines = 2350;
constexpr uint32_t kHalfShutterMargin = 14;

// The values are the resolution indexes, and they also index kModeWords and set the shift in
// BinnedPixels(). Neither their order nor their values can change alone.
enum ResolutionIndex : uint8_t { kFull, kHalf, kQuarter };
constexpr uint16_t kModeWords[] = {0, 1, 3};
/// Makes the second halving of a monochrome picture a sum.
constexpr uint16_t kReduceByAdding = 4;

constexpr uint16_t kIspBayer = 4;
constexpr uint16_t kIspDemosaic = 1;

// Holds its model by reference, so that models on the same board share one description. Whether a
// model is in colour is not recorded here but asked of GetModel().
struct Descriptor {
  const GlobalShutterModel& base;
  // The FPGA's second halving.
  uint16_t reduce;
  uint16_t reduceMethod;
};

constexpr RoiRule kRoiRule{.yStep = 8};
constexpr CancelSteps kCancel{.free = 50, .armed = 0, .resetsBurst = true};

constexpr GlobalShutterModel kOnFirstBoard{
    .chipId = 0x541A,
    .sensor = kSensorMap,
    .board = kFirstBoard,
    .send = Send::Pairs,
    .sendPulse = Send::Singles,
    .sendStrobe = std::nullopt,
    .hasFwLevel = false,
    .roi = kRoiRule,
    .cancel = kCancel,
    .temperature = 0x3E94,
};

constexpr GlobalShutterModel kOnSecondBoard{
    .chipId = 0x541A,
    .sensor = kSensorMap,
    .board = kSecondBoard,
    .send = Send::Triples,
    .hasFwLevel = false,
    .roi = kRoiRule,
    .cancel = kCancel,
    .temperature = 0x1294,
    .caps = kTriggerBoardCaps | Capabilities{Capability::OemId},
};

// Differs from kMdl43 only in where the registers of the second halving lie.
constexpr Descriptor kMdl41{kOnFirstBoard, 0x3200, 0x3300};
constexpr Descriptor kMdl43{kOnFirstBoard, 0x4200, 0x4300};
constexpr Descriptor kMdl42And44{kOnSecondBoard, 0x0D00, 0x0E00};

class Driver final : public GlobalShutterDriver {
 public:
  Driver(const DriverArgs& args, const Descriptor& own)
      : GlobalShutterDriver(args, own.base,
                            {.window = kSensorSize,
                             .lineLength = 914,
                             .vmaxMin = kSensorSize.height + kFullMarginLines,
                             .readoutLines = kSensorSize.height + kFullMarginLines,
                             .startLine = 10}),
        own_(own) {}

  HRESULT bSetExpoTime(uint32_t time) override;
  HRESULT bSetBinSkip() override;
  HRESULT bSetTrigger(TriggerMode previous) override;
  HRESULT bGetTemperature(int16_t& temperature) override;
  HRESULT SwitchResolution(uint8_t resolution, bool still, bool raw) override;
  // The parentheses make this a count and a value: two entries of -1 where the ISP can be
  // bypassed, and an empty list otherwise.
  std::vector<int16_t> bIspOffset() override { return std::vector<int16_t>(CanBypassIsp() ? 2 : 0, -1); }

 private:
  HRESULT InitSensor() override;
  HRESULT WriteRoi(const Rect& window) override;
  HRESULT WriteTriggerMode(bool on) override;
  TimingLimits Limits() const override;
  RegList AfterLineLength() const override;
  uint32_t TimedPart(uint32_t time) const override;

  bool IsColour() const { return !GetModel().IsMono(); }
  // The board is told by its way of sending. Giving kOnSecondBoard another Send, or the first
  // board triples, would switch every choice that hangs on this.
  bool IsSecondBoard() const { return TakesTriples(); }
  bool CanBypassIsp() const { return IsColour() && IsSecondBoard(); }
  // A colour sensor never bins, and a monochrome one does so only below full resolution and with
  // skipping turned off.
  bool IsBinned() const { return Resolution() != kFull && !IsColour() && !Settings().skip; }
  /// How many sensor pixels a pixel of `resolution` gathers the light of.
  uint32_t BinnedPixels(uint8_t resolution) const { return Settings().skip ? 1 : 1U << 2 * resolution; }
  // Has only two answers, binning or skipping, so it must not be written at full resolution, where
  // it would say skipping.
  RegPair MonoReadoutMode() const { return kReadoutMode.Set(IsBinned() ? kBinning : kSkipping); }
  RegPair MonoReduceMethod() const { return {own_.reduceMethod, IsBinned() ? kReduceByAdding : 0}; }

  /// A list that the first board takes as single writes.
  HRESULT WriteSequence(const RegList& list) { return Write(model_.sendPulse, list); }
  HRESULT WriteModeTables();
  HRESULT WriteMonoReduction(const RegList& mode);
  HRESULT WriteFullWindow(const Rect& window);
  HRESULT WriteColourCrop(const Rect& window);
  HRESULT WriteMonoWindow(const Rect& window);

  const Descriptor& own_;
};

HRESULT Driver::InitSensor() {
  RETURN_IF_FAILED(WriteRegTable({WaitMs(10), kSensorStandby.Set(1)}));
  RETURN_IF_FAILED(WriteDeepOutput());
  RETURN_IF_FAILED(Write(model_.send, RegList(kClockTable).Wait(10)));
  RETURN_IF_FAILED(Write(model_.send, RegList(kStartTable)));
  RETURN_IF_FAILED(Write(model_.send, RegList(kReadoutTable)));
  RETURN_IF_FAILED(WriteModeTables());

  // The sensor wakes for 10 ms before its master stop is lifted, and the stream is enabled at the
  // very end. Only the second board has the strobe switched on here.
  RegList run{kSensorStandby.Set(0), WaitMs(10), sensor_.masterStop.Set(0)};
  if (IsSecondBoard()) run.Add(kStrobeEnable, 1);
  RETURN_IF_FAILED(WriteSequence(run.Add(reg::kStreamEnable, 1)));
  if (IsColour()) RETURN_IF_FAILED(bIspSetup(kIspBayer, kIspDemosaic));
  if (!IsVideoMode()) {
    // A triggered camera is started like a video one, given 20 ms, and only then switched over.
    Sleep(20);
    RETURN_IF_FAILED(WriteTriggerMode(true));
    RETURN_IF_FAILED(Write(reg::kTriggerMix, GetTriggerMix()));
    RETURN_IF_FAILED(ArmTriggerSource());
  }
  return bFlush();
}

HRESULT Driver::WriteModeTables() {
  const bool quarter = Resolution() == kQuarter;
  // The FPGA halves only at Quarter. At Half the sensor has done all the halving, and the flag is
  // written as 0 to clear an earlier Quarter.
  const RegList mode{{board_.mode, kModeWords[Resolution()]}, {own_.reduce, quarter}};
  FirstFailure result;
  // Full resolution and colour fit into one list. Halved monochrome goes its own way, because
  // there the sensor may skip or bin and the boards want the writes split differently.
  if (Resolution() == kFull || IsColour()) {
    RegList list = Resolution() == kFull ? RegList(kFullModeTable) : RegList(kHalfColourTable);
    result += Write(model_.send, list.Append(mode).Add(own_.reduceMethod, quarter));
  } else {
    result += WriteMonoReduction(RegList(kHalfMonoTable).Append(mode));
  }
  return result += WriteRoi(Rect::FromSize(GetResolution()));
}

HRESULT Driver::WriteMonoReduction(const RegList& mode) {
  const bool quarter = Resolution() == kQuarter;
  // At Half the method is cleared. At Quarter it is 4 if the sensor bins, so that the FPGA adds
  // too, and 0 if it skips.
  const RegPair method = quarter ? MonoReduceMethod() : RegPair{own_.reduceMethod, 0};
  if (IsSecondBoard()) return bWriteHwBulk(RegList{MonoReadoutMode()}.Append(mode).Add(method));
  FirstFailure result;
  result += Write(MonoReadoutMode());
  // On the first board the method travels with the mode at Half, but at Quarter it follows as a
  // separate write once the halving has been turned on.
  result += bWriteRegBulk(quarter ? mode : RegList(mode).Add(method));
  if (quarter) result += Write(method);
  return result;
}

HRESULT Driver::bSetBinSkip() {
  if (IsColour()) return E_NOTIMPL;
  FirstFailure result;
  {
    // The lock covers only the register writes and is released before bUpdateRoi().
    const auto lock = Lock();
    if (Resolution() == kHalf) result += WriteSequence({{own_.reduce, 0}, MonoReadoutMode()});
    if (Resolution() == kQuarter) result += WriteSequence({MonoReadoutMode(), {own_.reduce, 1}, MonoReduceMethod()});
  }
  // The window has to be written anew, because a binning sensor cuts it itself while behind a
  // skipping one the FPGA does. At full resolution this is the only step.
  return result += bUpdateRoi();
}

HRESULT Driver::WriteRoi(const Rect& window) {
  window_ = window.Extent();
  // It is the width that the FPGA's readout time goes by.
  readoutLines_ = Resolution() != kFull ? kHalfReadoutLines : window_.width + (IsSecondBoard() ? 165 : 120);

  // The pieces are written even if one fails. The timing comes after the window because Limits()
  // depends on window_.
  FirstFailure result;
  if (Resolution() == kFull) {
    result += WriteFullWindow(window);
  } else {
    result += IsColour() ? WriteColourCrop(window) : WriteMonoWindow(window);
  }
  result += WriteFrameTiming();
  result += bSetBandwidth(Settings().bandwidth, false);
  return result += bFlush();
}

// The sensor counts columns from the right. In colour it reads all of them, and the FPGA crops.
HRESULT Driver::WriteFullWindow(const Rect& window) {
  const int32_t columns = IsColour() ? kSensorSize.width : window_.width;
  RegList list{sensor_.windowEnable.Set(kWindowInBothAxes)};
  // In monochrome a window whose right edge is at 3000 starts at sensor column 4496 - 3000 = 1496.
  // In colour the start is 0 and the columns are all 4496.
  list.Append(SensorWindow(IsColour() ? 0 : kSensorSize.width - window.right, window.top,
                           {columns + kFullWindowMargin.width, window_.height + kFullWindowMargin.height}));
  // Columns count in fours. A colour window with its left edge at 400 is cropped from 400 / 4 + 2
  // = 102, while in monochrome the sensor has already moved there and the crop starts at 2.
  list.Append(
      board_.crop.Set(window_.width / 4, window_.height, (IsColour() ? window.left / 4 : 0) + 2, IsColour() ? 75 : 76));
  return Write(model_.send, list);
}

// The FPGA crops a colour picture before it halves it.
HRESULT Driver::WriteColourCrop(const Rect& window) {
  constexpr int32_t kSkippedRows = 46;
  // At Quarter the crop is given in the pixels before the FPGA's halving. A window of 512 x 400 at
  // (128, 64) becomes 256 fours by 800 rows, at column 66 and row 174.
  const int32_t scale = Resolution() == kQuarter ? 2 : 1;
  RETURN_IF_FAILED(WriteRegTable({sensor_.windowEnable.Set(0), kWindowMode.Set(0)}));
  return WriteSequence(board_.crop.Set(window_.width * scale / 4, window_.height * scale, window.left * scale / 4 + 2,
                                       window.top * scale + kSkippedRows));
}

// A binning sensor cuts the window itself; behind a skipping one the FPGA does. Either way it crops what it has halved.
HRESULT Driver::WriteMonoWindow(const Rect& window) {
  const bool quarter = Resolution() == kQuarter;
  // In pixels of the finished picture, unlike the colour crop, so it is not scaled at Quarter.
  const RegList size{{board_.crop.width, window_.width / 4}, {board_.crop.height, window_.height}};
  Rect crop = window;
  if (IsBinned()) {
    const int32_t scale = quarter ? 2 : 1;
    // The sensor works in pixels of its own halved picture, of which Quarter needs two for each
    // one of the window: 1024 columns are read as 2048 + 16.
    const Size read{window_.width * scale + kHalfWindowMargin.width, window_.height * scale + kHalfWindowMargin.height};
    RegList list{sensor_.windowEnable.Set(kWindowInBothAxes)};
    list.Append(SensorWindow((GetResolution().width - window.right) * scale, window.top * scale, read));
    RETURN_IF_FAILED(Write(model_.send, list.Append(size)));
    // The sensor has placed the window, so only the fixed offsets below remain in the crop.
    crop = {};
  } else {
    RETURN_IF_FAILED(WriteSequence(RegList{sensor_.windowEnable.Set(0), kWindowMode.Set(0)}.Append(size)));
  }
  // Behind a skipping sensor at Half, a window at (200, 10) is cropped from column 200 / 4 + 2 =
  // 52 and row 56.
  return WriteRegTable(
      {{board_.crop.x, crop.left / 4 + (quarter ? 0 : 2)}, {board_.crop.y, crop.top + (quarter ? 20 : 46)}});
}

Driver::TimingLimits Driver::Limits() const {
  // On USB 2.0 and on SuperSpeed; for 8-bit and for deep samples.
  constexpr uint32_t kFullLine[2][2] = {{10124, 20248}, {914, 1828}};
  constexpr uint32_t kHalfLine[2][2] = {{4982, 9964}, {492, 894}};
  if (Resolution() == kFull) return {window_.height + kFullMarginLines, kFullLine[IsFastLink()][Is16BitPipeline()]};
  // At Quarter the sensor still delivers twice the rows of the window, so 1124 rows need 2248 +
  // 100 = 2348 lines when it bins. The line lengths are those of Half as well.
  const uint32_t rows = window_.height * (Resolution() == kQuarter ? 2 : 1);
  return {IsBinned() ? rows + kBinnedMarginLines : kSkippedFrameLines, kHalfLine[IsFastLink()][Is16BitPipeline()]};
}

RegList Driver::AfterLineLength() const {
  std::span<const AnalogTiming> table = kFullAnalogTiming;
  if (Resolution() != kFull && !IsColour()) table = kHalfAnalogTiming;
  // Takes the first row whose line length is not above the current one and uses it at once. The
  // tables must therefore run from long lines to short ones and end in a row that matches every
  // length in use.
  const AnalogTiming& timing = *std::ranges::find_if(table, [&](auto& row) { return lineLength_ >= row.lineLength; });

  RegList list;
  for (const PortReg& bank : kAnalogBanks) {
    // The timing starts two registers after the constant, so the bank at 0x4C has it at 0x4E. High
    // and low byte are joined into one value of 16 bits.
    const PortReg first{bank.port, static_cast<uint8_t>(bank.offset + 2)};
    list.Add(bank.Set(kAnalogConstant)).Add(first, timing.high << 8 | timing.low, 16);
  }
  return list;
}

// A triggered sensor adds some lines to the pulse that it is given.
uint32_t Driver::TimedPart(uint32_t time) const {
  const double addedLines = Resolution() == kFull ? 2 : 4;
  // In triggered mode the added lines are turned into time through the length of a line, and the
  // sum is rounded down. A line of 914 at a clock of 100 would give 18.28 + 2.46, so 20.
  const auto offset = IsVideoMode() ? 3 : static_cast<uint32_t>(lineLength_ * (addedLines / model_.clock) + 2.46);
  // In video a time of 100 gives 97. Times up to the offset give 1, and 0 stays 0.
  return time > offset ? time - offset : std::min(time, 1U);
}

HRESULT Driver::bSetExpoTime(uint32_t time) {
  const auto lock = Lock();
  const uint32_t precise = Precise();
  // In colour the frame is also stretched to the highest rate that the camera can keep up. The
  // clamp needs a Precise() of at least 1, or its bounds would cross.
  const uint32_t rate = IsColour() ? std::clamp(bGetMaxFrameRate(), 1U, precise) : precise;
  const uint32_t vmax = FrameLines(rate);
  LOG_DEBUG("bSetExpoTime", "vmax = %u, precise = %u, initlength = %u, loopperiod = %u", vmax, precise, lineLength_,
            LoopPeriod(rate));
  const uint32_t margin = Resolution() != kFull ? kHalfShutterMargin : IsSecondBoard() ? 10 : 12;
  const uint32_t timed = TimedPart(time);
  // One margin serves at both ends of the frame: lines kept free, and earliest line for the
  // shutter.
  shutter_ = PlaceShutter(LinesOf(timed), vmax, {.margin = margin, .earliestLine = margin});

  RegList list = Held(ShutterWrites());
  // Timed part and offset add up to the time asked for, also for short times where TimedPart()
  // falls back to 1.
  list.Add(kExposure, Ticks(timed))
      .Add(reg::kExposureOffset, Ticks(time - timed))
      .Add(kWaitTime, LinesToTicks(readoutLines_))
      .Add(reg::kLoopPeriod, LoopPeriod(rate));
  if (IsSecondBoard()) list.Append(StrobeWrites());
  return WriteAtOnce(list);
}

HRESULT Driver::WriteTriggerMode(bool on) {
  // The trigger mode changes only with the sensor stopped and in standby. It then has 5 ms to wake
  // before the master stop is lifted, and the FPGA is armed last.
  return WriteSequence({kSensorStandby.Set(1),
                        sensor_.masterStop.Set(1),
                        kTriggerEnable.Set(on ? kTriggered : 0),
                        kSensorStandby.Set(0),
                        WaitMs(5),
                        sensor_.masterStop.Set(0),
                        {reg::kTriggerArm, on}});
}

HRESULT Driver::bSetTrigger(TriggerMode /*previous*/) {
  // Everything but a colour camera on the second board that goes to video takes the common path.
  if (!IsVideoMode() || !IsColour() || !IsSecondBoard()) return SwitchTrigger(true);
  // Mdl44 goes on only once its sensor runs freely again.
  const auto lock = Lock();
  FirstFailure result;
  result += Halt();
  Sleep(10);
  result += ClearTriggerExtras();
  result += Host().CallExpoBoth();
  // Written after the exposure, then flushed and given 10 ms, so that no frame from the change is
  // left over at Resume().
  result += WriteTriggerMode(false);
  result += bFlush();
  Sleep(10);
  return result += Resume();
}

HRESULT Driver::bGetTemperature(int16_t& temperature) {
  const auto lock = Lock();
  // Latch and release go out as a pair before the reading, and the lock keeps other register
  // traffic from coming between them.
  RETURN_IF_FAILED(WriteRegTable({sensor_.temperatureLatch, sensor_.temperatureRelease}));
  uint16_t raw = 0;
  RETURN_IF_FAILED(ReadRegister(model_.temperature, raw));
  // The result is in tenths and cut off towards zero: a reading of 85 gives 33.216 x 7.619 = 253,
  // and one of 50 gives -13.
  temperature = static_cast<int16_t>(static_cast<int32_t>((raw - kThermometerZero) * kTenthsPerCount));
  return S_OK;
}

HRESULT Driver::SwitchResolution(uint8_t resolution, bool still, bool raw) {
  const auto lock = Lock();
  std::function<HRESULT()> expose = [this] { return Host().CallExpoBoth(); };
  if (IsSecondBoard() && !IsColour()) {
    // Mdl42 makes up for the binning, so that a still is as bright as the video.
    const DeviceSettings settings = Settings();
    uint64_t time = settings.expoTime;
    // Runs before Remode(), so Resolution() is still the old one. Going from full to Half, a
    // binned pixel gathers the light of 4, and 40000 becomes 10000. The product is formed in 64
    // bits because the factor can be 16.
    if (still) time = time * BinnedPixels(Resolution()) / BinnedPixels(resolution);
    const ExposureRange range = GetModel().ExposureAt(resolution);
    // The time is clamped to the range of the new resolution and captured by value, since it is
    // used only later, when Remode() calls back.
    expose = [this, time = static_cast<uint32_t>(std::clamp<uint64_t>(time, range.min, range.max))] {
      return bSetExpoTime(time);
    };
  }

  FirstFailure result;
  result += Remode(
      resolution, [this] { return WriteModeTables(); }, expose);
  if (CanBypassIsp()) result += bIspEn(still ? !raw : IsIspConfiguredOn());
  return result += bFlush();
}

// Mdl42 and Mdl44 share a descriptor. What sets them apart is the colour that GetModel() reports.
constexpr DriverEntry kModels[] = {
    {"Mdl41", MakeDriver<Driver, kMdl41>},
    {"Mdl42", MakeDriver<Driver, kMdl42And44>},
    {"Mdl43", MakeDriver<Driver, kMdl43>},
    {"Mdl44", MakeDriver<Driver, kMdl42And44>},
};

}  // namespace
}  // namespace orvex::mdl41

std::span<const orvex::DriverEntry> orvex::Mdl41Family() { return mdl41::kModels; }
