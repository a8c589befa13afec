// Mdl08: a sensor with larger pixels on the board of Mdl04, whose FPGA also finds the picture's black and white points.

#include "sdk/models/common/sensor_timing.h"
#include "sdk/models/families/families.h"
#include "sdk/models/families/mdl04_base.h"
#include "sdk/usb/first_failure.h"

namespace orvex::mdl08 {
namespace {

using namespace mdl04;

constexpr uint32_t kShortestLine = 518;
constexpr int32_t kFirstRow = 4;
constexpr uint32_t kReadoutMargin = 7;  ///< The sensor reads two rows at a time.
/// The share of an area's pixels that may lie below its black point.
constexpr double kClippedShare = 0.006;

// The sensor.
constexpr uint16_t kGainTop = 0x100C;
constexpr uint16_t kGainBottom = 0x100D;
constexpr uint16_t kLowConversionBits = 0x04C0;  ///< In `kGainBottom`.
constexpr RegPair kStartTable[] = {{0x1049, 0xD000}, {0x104A, 0x383C}, {0x104C, 0x2A69}};

constexpr RegPair PixelBias(bool high) { return {0x1048, high ? 0 : 42}; }
constexpr RegPair PixelSwitch(bool high) { return {0x104F, high ? 0x0705 : 0x0715}; }

struct GainRow {
  uint16_t fromPercent;
  uint16_t top;
  uint16_t bottom;
  uint16_t stepCode;
};

constexpr GainRow kGains[] = {
    {725, 0xAA69, 0x201F, 8}, {495, 0x2A69, 0x201B, 7}, {370, 0xAA69, 0x2016, 6},
    {368, 0xAA69, 0x200D, 4}, {249, 0x2A69, 0x2009, 3}, {0, 0xAA69, 0x2004, 2},
};

const GainRow& GainOf(uint16_t percent) {
  return *std::ranges::find_if(kGains, [&](const GainRow& row) { return percent >= row.fromPercent; });
}

constexpr uint16_t kPackedLine = 0x5A00;
constexpr Reg32 kPackedFrame{0x5E00, 0x5C00};
constexpr LinkTraining kTraining{0x7000, 0x7E00, kFirstBoard.rearm, 0x6400, 30, 10};

constexpr RegPair kStop[] = {{kStreamOn, 0}};
constexpr ModelTraits kTraits{
    .chipId = kChipId,
    .hasFwLevel = false,
    .clockPerUs = 21,
    .caps = {Capability::Reload, Capability::TriggerMix, Capability::Denoise, Capability::Sequencer, Capability::Uart},
    .trailer = {.length = 2140, .ticksPerUs = 50},
    .roi = {.xStep = 8, .minWidth = 264},
    .realtime = RealtimeBy::Flag,
    .stop = kStop,
};

class Driver final : public FirstBoardDriver {
 public:
  Driver(const DriverArgs& args, const ModelTraits& traits) : FirstBoardDriver(args, traits) {}

  HRESULT bSetExpoTime(uint32_t time) override;
  HRESULT bSetExpoGain(uint16_t gain) override;
  HRESULT bSetCG(uint8_t mode) override;
  HRESULT bSetSpeed(uint16_t level) override;
  HRESULT bStartStream() override;
  HRESULT bSetTrigger(TriggerMode previous) override;
  HRESULT bTrigger(uint16_t count) override;
  HRESULT bSetSequencerExpoTime(uint16_t index, uint32_t time) override;
  HRESULT bSetSequencerExpoGain(uint16_t index, uint16_t gain) override {
    return WriteRegTable({{reg::kSequencerSlot, index}, {kStepGain, GainOf(gain).stepCode}});
  }

 private:
  HRESULT InitSensor() override;
  HRESULT bSetRoi(const Rect& roi) override;
  std::array<uint32_t, 2> bAreaSplit(const Rect& area) override;

  uint32_t LinePeriod() const { return kShortestLine + lineLength_; }
  uint32_t Gap(uint32_t lines) const { return GapTicks(LinePeriod(), lines, window_.height + kMarginLines); }
  HRESULT WriteLinePacking();
  HRESULT Prime();
  /// `Prime` by software, whatever the trigger source is.
  HRESULT PrimeAndRestoreSource();
};

HRESULT Driver::InitSensor() {
  const bool high = !PlCgIsLcg();
  RETURN_IF_FAILED(WriteDeepOutput());
  RETURN_IF_FAILED(WriteRegTable(RegList{PixelSwitch(high), PixelBias(high)}.Append(kStartTable)));
  RETURN_IF_FAILED(TrainLink(*this, kTraining, "InitSensor"));
  RETURN_IF_FAILED(ApplyResolution());
  RETURN_IF_FAILED(Write(board_.conversionGain, Settings().conversionGain));
  RETURN_IF_FAILED(bFlush());
  return Write(reg::kStreamEnable, 1);
}

HRESULT Driver::bSetRoi(const Rect& roi) {
  const Rect window = WindowOf(roi);
  FirstFailure result;
  result += WriteWindow(window, window.top * Binning() + kFirstRow, window.Height() * Binning() / 2 + kReadoutMargin);
  result += Retime();
  return result += Rearm(100);
}

std::array<uint32_t, 2> Driver::bAreaSplit(const Rect& area) {
  const auto pixels = static_cast<uint32_t>(area.Extent().Area());
  const auto clipped = static_cast<uint32_t>(pixels * kClippedShare);
  return {clipped, pixels - clipped};
}

// In blocks of 512 bytes, and a rest in units of 8.
HRESULT Driver::WriteLinePacking() {
  const PacketCount line = PacketCount::Of(2 * FrameBytes({window_.width, 1}, Is16BitPipeline()));
  const uint32_t blocks = line.RoundedUp() * window_.height;
  return WriteRegTable(
      {{kPackedLine, line.rest << 8 | line.packets}, {kPackedFrame.low, blocks}, {kPackedFrame.high, blocks >> 16}});
}

HRESULT Driver::bSetSpeed(uint16_t level) {
  constexpr uint16_t kFastLink[] = {1040, 518, 260, 30};
  // By resolution, and for 8-bit and deep samples.
  constexpr uint16_t kSlowLink[2][2][4] = {{{11100, 5290, 3354, 2386}, {22716, 11100, 7228, 5290}},
                                           {{1032, 644, 412, 208}, {3354, 2386, 1418, 934}}};
  const auto lock = Lock();
  const auto& extras = IsFastLink() ? kFastLink : kSlowLink[Resolution() != 0][Is16BitPipeline()];
  FirstFailure result;
  result += WriteLinePacking();
  lineLength_ = extras[std::min<size_t>(level, std::size(extras) - 1)];
  return result += Write(board_.lineExtra, LinePeriod());
}

HRESULT Driver::bSetExpoTime(uint32_t time) {
  const auto lock = Lock();
  const uint32_t lines = ExposureLines(time, ClkPerUs(), LinePeriod());
  return bWriteRegBulk(RegList()
                           .Add(board_.exposureLines, lines)
                           .Add(kExposure, Ticks(time))
                           .Add(kFramePeriod, (window_.height + 1) * LinePeriod())
                           .Add(reg::kExpoStartLine, Gap(lines)));
}

HRESULT Driver::bSetSequencerExpoTime(uint16_t index, uint32_t time) {
  const auto lock = Lock();
  const uint32_t lines = ExposureLines(time, ClkPerUs(), LinePeriod());
  return WriteSequencerStep(index, Gap(lines), lines, Ticks(time));
}

HRESULT Driver::bSetExpoGain(uint16_t gain) {
  const GainRow& row = GainOf(gain);
  return bWriteRegBulk({{kGainTop, row.top}, {kGainBottom, row.bottom + (PlCgIsLcg() ? kLowConversionBits : 0)}});
}

HRESULT Driver::bSetCG(uint8_t mode) {
  const auto lock = Lock();
  RETURN_IF_FAILED(WriteRegTable({{board_.conversionGain, mode}, PixelBias(mode != 0), PixelSwitch(mode != 0)}));
  RETURN_IF_FAILED(Host().CallExpoGain());
  return Host().CallExpoBoth();
}

HRESULT Driver::Prime() {
  FirstFailure result;
  result += bSetExpoTime(kPrimingExposure);
  result += WriteRegTable(RegList(kTriggerPulse).Wait(100));
  return result += Host().CallExpoBoth();
}

HRESULT Driver::PrimeAndRestoreSource() {
  FirstFailure result;
  result += WriteTriggerSource(kSoftwareTriggerSource);
  result += Prime();
  return result += ArmTriggerSource();
}

HRESULT Driver::bStartStream() {
  const auto lock = Lock();
  if (IsVideoMode()) {
    RETURN_IF_FAILED(bSetExpoTime(kPrimingExposure));
    Sleep(5);
    return Host().CallExpoBoth();
  }
  RETURN_IF_FAILED(WriteTriggerMode(true));
  RETURN_IF_FAILED(PrimeAndRestoreSource());
  return bFlush();
}

HRESULT Driver::bSetTrigger(TriggerMode /*previous*/) {
  const auto lock = Lock();
  FirstFailure result;
  result += Halt();
  result += WriteTriggerMode(!IsVideoMode());
  if (IsVideoMode()) {
    result += ClearTriggerExtras();
    result += Host().CallExpoBoth();
  } else {
    result += SelectTriggerInput();
    result += GetTriggerMode() == TriggerMode::Software ? Prime() : PrimeAndRestoreSource();
  }
  result += bFlush();
  Sleep(50);
  return result += Resume();
}

HRESULT Driver::bTrigger(uint16_t count) {
  const auto lock = Lock();
  if (count == kTriggerContinuous) return WriteTriggerMode(false);
  if (count != kTriggerCancel) return FireTrigger(Send::Singles, count);
  RETURN_IF_FAILED(Halt());
  RETURN_IF_FAILED(WriteTriggerMode(false));
  Sleep(100);
  RETURN_IF_FAILED(WriteTriggerMode(true));
  RETURN_IF_FAILED(PrimeAndRestoreSource());
  Sleep(5);
  RETURN_IF_FAILED(bFlush());
  RETURN_IF_FAILED(Resume());
  Sleep(10);
  return S_OK;
}

constexpr DriverEntry kModels[] = {{"Mdl08", MakeDriver<Driver, kTraits>}};

}  // namespace
}  // namespace orvex::mdl08

std::span<const orvex::DriverEntry> orvex::Mdl08Family() { return mdl08::kModels; }
