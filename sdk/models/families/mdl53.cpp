// Mdl53 to Mdl55: cooled short-wave infrared sensors of 1280 x 1024 and 640 x 512 pixels, which bin by two in the
// sensor, behind a board that takes lists of pairs. Mdl53 follows its FPGA's version; Mdl54 times triggered exposures
// in whole lines; Mdl55 is the small sensor.

#include "sdk/base/model.h"
#include "sdk/device/multi_roi.h"
#include "sdk/models/common/swir_driver.h"
#include "sdk/models/families/families.h"
#include "sdk/models/families/mdl53_tables.h"
#include "sdk/usb/first_failure.h"

namespace orvex::mdl53 {
namespace {

constexpr uint16_t kChipId = 0x990A;
constexpr uint32_t kReadoutMarginRows = 46;
constexpr uint32_t kShutterMargin = 15;
constexpr uint32_t kMaxFrameLines = 0xFFFFFF;
constexpr uint32_t kShortestTicks = 50;
constexpr uint32_t kLongestShortExposure = 7;
constexpr uint32_t kShortestExposure = 3;
constexpr uint32_t kDeepLineLength = 970;
constexpr int32_t kFirstColumn = 24;  ///< In fours, on the board.
constexpr int32_t kFirstRow = 22;
constexpr int32_t kBinnedFirstRow = 18;
constexpr int32_t kWiderLastRegion = 100;

// FPGA registers.
constexpr uint16_t kOverclock = 0x7C00;
constexpr uint16_t kLowNoise = 0x7D00;
constexpr uint16_t kAntiShutter = 0x7E00;
constexpr Reg32 kReadoutTicks{0xEC24, 0xEC25};

// FPGA versions from which the board has a feature.
constexpr uint16_t kIdentifiedFrom = 772;
constexpr uint16_t kOverclockFrom = 773;
constexpr uint16_t kMicrosecondTrailerFrom = 775;
constexpr uint16_t kLowNoiseFrom = 776;
constexpr uint16_t kFasterFrom = 1280;

enum class Member : uint8_t { Mdl53, Mdl54, Mdl55 };

struct Descriptor {
  Member member;
  SwirTiming initial;
  std::span<const RegPair> startTable;
  std::span<const RegPair> byteReadout;
  uint16_t sensorId;
  uint16_t sensorColumns;
  uint32_t binnedRows;
  int32_t binnedFirstColumn;  ///< In fours, on the board.
  uint32_t usb2LineLength;
  int32_t rowReference;  ///< The sensor counts the rows of a list of regions up from here.
};

uint16_t CombineId(uint16_t low, uint16_t high) {
  return static_cast<uint16_t>(((high & 0x7F) << 3) + ((low >> 5) & 7));
}

constexpr SwirBoard kBoard{.chipId = kChipId,
                           .board = kFirstBoard,
                           .send = Send::Pairs,
                           .caps = Capabilities::FromWord(0x30000963),
                           .roi = {.xStep = 8, .yStep = 1, .minWidth = 128, .minHeight = 8}};

constexpr Descriptor kMdl53{.member = Member::Mdl53,
                            .initial = {{1280, 1024}, 656, 1024, 516, 1070},
                            .startTable = kStartTable,
                            .byteReadout = kByteReadout,
                            .sensorId = 990,
                            .sensorColumns = 0x0566,
                            .binnedRows = 558,
                            .binnedFirstColumn = 14,
                            .usb2LineLength = 2786,
                            .rowReference = 1024};

constexpr Descriptor kMdl54{.member = Member::Mdl54,
                            .initial = {{1280, 1024}, 656, 1024, 560, 1070},
                            .startTable = kStartTable,
                            .byteReadout = kMdl54ByteReadout,
                            .sensorId = 990,
                            .sensorColumns = 0x0566,
                            .binnedRows = 558,
                            .binnedFirstColumn = 12,
                            .usb2LineLength = 2786,
                            .rowReference = 1024};

constexpr Descriptor kMdl55{.member = Member::Mdl55,
                            .initial = {{640, 512}, 516, 562, 516, 562},
                            .startTable = kMdl55StartTable,
                            .byteReadout = kByteReadout,
                            .sensorId = 991,
                            .sensorColumns = 0x02E6,
                            .binnedRows = 296,
                            .binnedFirstColumn = 14,
                            .usb2LineLength = 1363,
                            .rowReference = 512};

class Driver final : public PrimedSwirDriver {
 public:
  Driver(const DriverArgs& args, const Descriptor& own)
      : PrimedSwirDriver(args, kBoard, own.initial, false), own_(own) {}

  Capabilities bQueryCaps() const override;
  HRESULT bSetExpoTime(uint32_t time) override;
  HRESULT bSetBandwidth(uint8_t percent, bool reapplyRate) override;
  HRESULT bSetPixelFormat(bool deep) override;
  HRESULT bSetLowNoise(bool apply) override;
  HRESULT bSetBlackLevel(uint16_t level) override { return WriteBlackLevel(BlackLevelCode(level)); }
  HRESULT bSetOverclock(uint8_t level) override;
  uint8_t bGetOverclockMax() override { return own_.member == Member::Mdl54 || FpgaVersion() >= kOverclockFrom; }
  HRESULT bSetSequencerExpoTime(uint16_t index, uint32_t time) override;
  HRESULT bCalcRoiN(Rect& merged, std::span<const Rect> regions) override {
    return CalcRoiN(merged, regions, {8, 8, 8, 8});
  }
  HRESULT bSetTec(bool on) override;
  HRESULT bSetFan(uint16_t speed) override;

 protected:
  HRESULT bSetRoiN(std::span<const Rect> regions, const Rect& merged) override;

 private:
  HRESULT InitSensor() override;
  void StopSensor() override;
  HRESULT WriteWindow(Size size, int32_t x, int32_t y) override;
  HRESULT ArmTrigger(bool on) override;
  TrailerLayout Trailer() const override;
  double Clock() const override;

  bool Is(Member member) const { return own_.member == member; }
  bool LowNoise() const { return Settings().lowNoise; }
  bool FollowsVersion() const { return !Is(Member::Mdl54); }
  /// The readout of the current depth: two-byte samples and low-noise bytes are read alike.
  std::span<const RegPair> Readout() const;
  uint16_t BlackLevelCode(uint16_t level) const;
  uint32_t FastLineLength() const;
  RegList TimingSet(bool shortExposure) const {
    return Held(RegList(shortExposure ? std::span(kShortTiming) : std::span(kNormalTiming)));
  }
  HRESULT SwitchReadout(const RegList& writes);

  const Descriptor& own_;
  bool shortExposure_ = false;
};

Capabilities Driver::bQueryCaps() const {
  Capabilities caps = CooledSwirDriver::bQueryCaps();
  if (!Is(Member::Mdl53) || FpgaVersion() < kFasterFrom) caps.Add(Capability::Sharpen);
  return caps;
}

TrailerLayout Driver::Trailer() const {
  constexpr double kMicrosecondTicks = 100;
  const bool microseconds = Is(Member::Mdl55) && FpgaVersion() >= kMicrosecondTrailerFrom;
  return {.ticksPerUs = microseconds ? kMicrosecondTicks : Clock()};
}

double Driver::Clock() const {
  constexpr double kOverclocked = 115.0875;
  constexpr double kFasterOverclocked = 135.8775;
  if (Settings().overclock == 0) return kNominalSensorClock;
  return Is(Member::Mdl53) && FpgaVersion() >= kFasterFrom ? kFasterOverclocked : kOverclocked;
}

std::span<const RegPair> Driver::Readout() const {
  if (Is16BitPipeline()) return kFullReadout;
  if (FollowsVersion() && FpgaVersion() < kLowNoiseFrom) return own_.byteReadout;
  return LowNoise() ? std::span<const RegPair>(kFullReadout) : own_.byteReadout;
}

uint16_t Driver::BlackLevelCode(uint16_t level) const {
  if (Is16BitPipeline()) return level;
  return static_cast<uint16_t>(Is(Member::Mdl54) ? level << 2 : level + 10);
}

HRESULT Driver::InitSensor() {
  FirstFailure result;
  result += WriteRegTable({{reg::kDeepOutput, Is16BitPipeline()},
                           swir::kStandby.Set(1),
                           {kOverclock, Settings().overclock != 0},
                           {kLowNoise, LowNoise()}});
  RETURN_IF_FAILED(result);
  RETURN_IF_FAILED(bWriteRegBulk(RegList(kClockTable)));
  Sleep(10);
  RETURN_IF_FAILED(bWriteRegBulk(RegList(own_.startTable)));
  RETURN_IF_FAILED(WriteModeTable());
  RETURN_IF_FAILED(WriteRegTable(RegList(Readout().first(5))));
  RETURN_IF_FAILED(WriteRegTable(RegList(kRunTable)));
  RETURN_IF_FAILED(WriteBlackLevel(BlackLevelCode(Settings().blackLevel)));
  if (FollowsVersion() && FpgaVersion() < kIdentifiedFrom) return S_OK;
  return CheckSensorId({0x1816, 0x1817, CombineId, own_.sensorId});
}

void Driver::StopSensor() {
  if (Is(Member::Mdl55)) return CooledSwirDriver::StopSensor();
  Write(swir::kStandby.Set(1));
  Sleep(kCoolerPauseMs);
  WriteRegTable({WaitMs(kCoolerPauseMs), {traits_.cooler.fanOff, 0}});
}

HRESULT Driver::WriteWindow(Size size, int32_t x, int32_t y) {
  window_ = size;
  readoutRows_ = Resolution() == 0 ? size.height + kReadoutMarginRows : own_.binnedRows;
  RegList list;
  if (Resolution() == 1) {
    list = kFirstCrop.Set(size.width >> 2, size.height, (x >> 2) + own_.binnedFirstColumn, y + kBinnedFirstRow);
  } else {
    list = Held(SensorWindow(0, y, own_.sensorColumns, size.height + 8));
    list.Append(kFirstCrop.Set(size.width >> 2, size.height, (x >> 2) + kFirstColumn, kFirstRow));
  }
  FirstFailure result;
  result += bWriteRegBulk(list);
  result += WriteFrameLayout(Send::Pairs);
  result += bFlush();
  return result;
}

HRESULT Driver::bSetRoiN(std::span<const Rect> regions, const Rect& merged) {
  // The last region is read wider than asked.
  return SetRegions(regions, merged,
                    {.rowReference = own_.rowReference,
                     .widerLast = kWiderLastRegion,
                     .crop = kFirstCrop,
                     .cropX = kFirstColumn,
                     .cropY = kFirstRow},
                    [this] { return WriteFrameLayout(Send::Pairs); });
}

uint32_t Driver::FastLineLength() const {
  constexpr uint32_t kLineLength = 516;
  constexpr uint32_t kFasterLineLength = 506;
  constexpr uint32_t kMdl54LineLength = 560;
  if (Is16BitPipeline()) return kDeepLineLength;
  switch (own_.member) {
    case Member::Mdl53:
      if (FpgaVersion() < kLowNoiseFrom) return kLineLength;
      if (LowNoise()) return kDeepLineLength;
      return FpgaVersion() < kFasterFrom ? kLineLength : kFasterLineLength;
    case Member::Mdl54: return LowNoise() ? kDeepLineLength : kMdl54LineLength;
    case Member::Mdl55: return FpgaVersion() >= kLowNoiseFrom && LowNoise() ? kDeepLineLength : kLineLength;
  }
  return kLineLength;
}

HRESULT Driver::bSetBandwidth(uint8_t percent, bool reapplyRate) {
  const auto lock = Lock();
  vmaxMin_ = Resolution() == 0 ? window_.height + kReadoutMarginRows : own_.binnedRows;
  FirstFailure result;
  result += WriteFrameLayout(Send::Pairs);
  baseLineLength_ = IsFastLink() ? FastLineLength() : own_.usb2LineLength * (Is16BitPipeline() ? 2 : 1);
  result += ApplyLineLength(percent, reapplyRate, Is(Member::Mdl54));
  return result;
}

HRESULT Driver::bSetExpoTime(uint32_t time) {
  const auto lock = Lock();
  const uint32_t rate = Precise();
  FirstFailure result;
  uint32_t ticks = time > swir::kExposureOffsetUs ? ExposureTicksOf(time) : 0;
  // An exposure shorter than half a line is still one line.
  uint32_t lines = std::max(LinesOf(time), 1U);
  if (!Is(Member::Mdl55)) {
    const bool shortExposure = time <= kLongestShortExposure;
    if (shortExposure || shortExposure_) result += bWriteRegBulk(TimingSet(shortExposure));
    shortExposure_ = shortExposure;
    if (shortExposure) {
      lines = 1;
      ticks = time <= kShortestExposure ? kShortestTicks : static_cast<uint32_t>(Ticks(time));
    } else {
      ticks = std::max(ticks, kShortestTicks);
    }
  }
  const uint32_t frame = FrameLinesAt(rate);
  const bool fits = uint64_t{lines} + kShutterMargin < frame;
  const Shutter shutter =
      PlaceShutter(lines, frame, {.margin = kShutterMargin, .earliestLine = kShutterMargin, .maxVmax = kMaxFrameLines});

  uint32_t readout = ReadoutTicks(readoutRows_);
  if (Is(Member::Mdl54)) {
    // The board counts the exposure in whole lines.
    ticks = lineTicks_ * lines;
    readout = ReadoutAfter(readout, ticks);
  }

  RegList list = ShutterWrites(shutter.startLine, shutter.vmax);
  list.Add(kAntiShutter, fits && Settings().antiShutter != 0)
      .Add(swir::kExposureTicks, ticks)
      .Add(reg::kExposureOffset, Ticks(swir::kExposureOffsetUs))
      .Add(kReadoutTicks, readout)
      .Add(swir::kFrameTicks, FrameTicksAt(rate));
  result += bWriteRegBulk(list);
  return result;
}

HRESULT Driver::SwitchReadout(const RegList& writes) {
  FirstFailure result;
  result +=
      bWriteRegBulk(RegList{{reg::kFifoHold, 1}, swir::kStandby.Set(1)}.Append(writes).Add(swir::kStandby.Set(0)));
  result += bSetBandwidth(Settings().bandwidth, true);
  Sleep(1);
  result += Write(reg::kFifoHold, 0);
  return result;
}

HRESULT Driver::bSetPixelFormat(bool /*deep*/) {
  const auto lock = Lock();
  return SwitchReadout(RegList(Readout()).Add(reg::kDeepOutput, Is16BitPipeline()));
}

HRESULT Driver::bSetLowNoise(bool /*apply*/) {
  const auto lock = Lock();
  if (FollowsVersion() && FpgaVersion() < kLowNoiseFrom) return S_OK;
  if (Is16BitPipeline()) return Write(kLowNoise, LowNoise());
  return SwitchReadout(RegList(Readout()).Add(kLowNoise, LowNoise()));
}

HRESULT Driver::bSetOverclock(uint8_t level) {
  const auto lock = Lock();
  RETURN_IF_FAILED(Write(kOverclock, level != 0));
  return bSetBandwidth(Settings().bandwidth, true);
}

HRESULT Driver::ArmTrigger(bool on) {
  RETURN_IF_FAILED(bWriteRegBulk(TriggerArming(on, Is(Member::Mdl54))));
  Sleep(10);
  return Write(swir::kMaster.Set(0));
}

HRESULT Driver::bSetSequencerExpoTime(uint16_t index, uint32_t time) {
  const auto lock = Lock();
  // Exposures of up to 7 us are timed as the short timing set times them, not from before the sensor's offset.
  uint32_t ticks = ExposureTicksOf(std::max(time, swir::kExposureOffsetUs));
  if (!Is(Member::Mdl55) && time <= kLongestShortExposure) {
    ticks = time <= kShortestExposure ? kShortestTicks : static_cast<uint32_t>(Ticks(time));
  }
  const uint32_t lines = std::max(LinesOf(time), 1U);
  const uint64_t frame = Clock10() / (uint64_t{lineLength_} * Precise());
  return bWriteRegBulk(RegList{{reg::kSequencerSlot, index}}
                           .Add(swirBoard_.board.stepExposure, ticks)
                           .Add(swir::kSequencerFit, lines + kShutterMargin < frame));
}

HRESULT Driver::bSetTec(bool on) {
  const auto lock = Lock();
  const CoolerMap& cooler = traits_.cooler;
  RETURN_IF_FAILED(bSensorEnable(false));
  if (!on) return WriteRegTable({WaitMs(kCoolerPauseMs), {cooler.tecOff, 0}});
  // Mdl55's cooler also starts its fan.
  RegList table = Is(Member::Mdl55) ? RegList{{cooler.fanOn, 0}} : RegList();
  table.Wait(kCoolerPauseMs)
      .Add(cooler.tecOn, 0)
      .Wait(kCoolerPauseMs)
      .Add(cooler.tecPower, cooler.power)
      .Wait(kCoolerPauseMs);
  RETURN_IF_FAILED(WriteRegTable(table));
  return bSensorEnable(true);
}

HRESULT Driver::bSetFan(uint16_t speed) {
  if (Is(Member::Mdl55)) return CooledSwirDriver::bSetFan(speed);
  const auto lock = Lock();
  Sleep(kCoolerPauseMs);
  if (speed != 0) return Write(traits_.cooler.fanOn, 0);
  return WriteRegTable({WaitMs(kCoolerPauseMs), {traits_.cooler.fanOff, 0}});
}

constexpr DriverEntry kModels[] = {
    {"Mdl53", MakeDriver<Driver, kMdl53>},
    {"Mdl54", MakeDriver<Driver, kMdl54>},
    {"Mdl55", MakeDriver<Driver, kMdl55>},
};

}  // namespace
}  // namespace orvex::mdl53

std::span<const orvex::DriverEntry> orvex::Mdl53Family() { return mdl53::kModels; }
