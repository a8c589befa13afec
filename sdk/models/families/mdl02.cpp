// Mdl02 and Mdl56: short-wave infrared sensors of 2048 x 1536 and 2560 x 2048 pixels, which bin by two in the sensor,
// behind a board that takes lists of triples. Mdl02's board also packs 12-bit samples.

#include "sdk/base/model.h"
#include "sdk/device/multi_roi.h"
#include "sdk/models/common/swir_driver.h"
#include "sdk/models/families/families.h"
#include "sdk/models/families/mdl02_tables.h"
#include "sdk/usb/first_failure.h"

namespace orvex::mdl02 {
namespace {

using enum Capability;

constexpr uint16_t kChipId = 0x992B;
constexpr uint8_t kHoldOn = 9;
constexpr uint8_t kHoldOff = 8;
// A full-resolution readout takes this many rows beyond the window: 1536 rows make 1628.
constexpr uint32_t kReadoutMarginRows = 92;
constexpr uint32_t kShutterMargin = 52;
constexpr uint32_t kMaxFrameLines = 0xFFFFFF;
constexpr uint32_t kPrimingExposure = 10;
// Used on USB 3 for each sample format, since bSetBandwidth tests for binning before it looks at
// the format.
constexpr uint32_t kBinnedLineLength = 489;
constexpr uint32_t kUsb2LineLength = 5774;
constexpr uint32_t kUsb2BinnedLineLength = 2762;
constexpr int32_t kFirstColumn = 4;  ///< In fours, on the board.
constexpr int32_t kFirstRow = 24;
constexpr uint16_t kSensorColumns = 0x0AA0;

// FPGA registers.
constexpr uint16_t kBinnedReadout = 0x0400;
constexpr uint16_t kOverclock = 0x1F02;
constexpr uint16_t kPacking = 0xEF00;
constexpr uint16_t kPacked = 1;
constexpr uint16_t kUnpacked = 3;
constexpr Reg32 kReadoutTicks{0xEC0C, 0xEC25};
constexpr Reg32 kStepExposure{0xEC44, 0xEC46};
constexpr uint16_t kThermometerLow = 0x1490;
constexpr uint16_t kThermometerHigh = 0x1491;

// The comparison is strict: version 0x100 skips the identity check, 0x101 makes it.
constexpr uint16_t kIdentifiedAbove = 0x100;
// Added to each frame's bytes when a packing board's memory is divided into slots.
constexpr uint32_t kHeadroomBytes = 4096;

struct Descriptor {
  SwirBoard board;
  SwirTiming initial;
  std::span<const RegPair> sensorTable;
  std::span<const RegPair> runTable;
  swir::SensorId sensorId;
  double overclockedClock;  ///< Only for samples of a byte.
  // Half the sensor's rows plus kReadoutMarginRows: 1536 / 2 + 92 = 860 for Mdl02 and 2048 / 2 +
  // 92 = 1116 for Mdl56. It holds whatever the height of the window.
  uint32_t binnedRows;
  uint32_t lineLength;  ///< At full resolution on USB 3, for samples of a byte.
  uint32_t deepLineLength;
  // Also decides which format callback does the work, bSetPixelFormat or bSwitchPixelFormat.
  bool packs;  ///< Offers packed 12-bit samples, and lays a frame out by its format.
  bool denoises;
};

// Builds a ten-bit number from the two low bits of `high` and the low byte of `low`: 3 and 0xE1
// give 768 + 225 = 993, the number kMdl02 expects.
uint16_t CombineId(uint16_t low, uint16_t high) { return static_cast<uint16_t>(((high & 3) << 8) + (low & 0xFF)); }

// Both models share this board description; only their capabilities differ.
constexpr SwirBoard BoardOf(Capabilities caps) {
  return {.chipId = kChipId,
          .board = kSecondBoard,
          .send = Send::Triples,
          .holdOn = kHoldOn,
          .holdOff = kHoldOff,
          .caps = caps,
          .trailer = {.ticksPerUs = 110},
          .roi = {.xStep = 16, .yStep = 1, .minWidth = 128, .minHeight = 8}};
}

constexpr Descriptor kMdl02{
    .board = BoardOf(Capabilities::FromWord(0x30000843)),
    .initial = {{2048, 1536}, 489, 1528, 489, 1528},
    .sensorTable = kSensorTable,
    .runTable = kRunTable,
    .sensorId = {0x1315, 0x1316, CombineId, 993},
    .overclockedClock = 95.7825,
    .binnedRows = 860,
    .lineLength = 489,
    .deepLineLength = 800,
    .packs = true,
    .denoises = false,
};

// The empty sensor table makes InitSensor skip that step, so this model goes from the clock table
// straight to the mode table.
constexpr Descriptor kMdl56{
    .board = BoardOf(Capabilities::FromWord(0x30000863)),
    .initial = {{2592, 2056}, 488, 2056, 488, 2140},
    .sensorTable = {},
    .runTable = kMdl56RunTable,
    .sensorId = {0x1315, 0x1316, CombineId, 992},
    .overclockedClock = 86.13,
    .binnedRows = 1116,
    .lineLength = 550,
    .deepLineLength = 964,
    .packs = false,
    .denoises = true,
};

class Driver final : public SwirDriver {
 public:
  Driver(const DriverArgs& args, const Descriptor& own) : SwirDriver(args, own.board, own.initial), own_(own) {}

  HRESULT bSetExpoTime(uint32_t time) override;
  HRESULT bSetBandwidth(uint8_t percent, bool reapplyRate) override;
  // This and bSwitchPixelFormat share the work so that just one of them switches. A packing board
  // acts on the change of format, since packed samples alter the frame layout too; the other board
  // acts on the change of depth.
  HRESULT bSetPixelFormat(bool /*deep*/) override { return own_.packs ? S_OK : SwitchDepth(); }
  HRESULT bSwitchPixelFormat(PixelFormat /*previous*/) override { return own_.packs ? SwitchDepth() : S_OK; }
  HRESULT bSetBlackLevel(uint16_t level) override { return WriteBlackLevel(BlackLevelCode(level)); }
  HRESULT bSetOverclock(uint8_t level) override;
  uint8_t bGetOverclockMax() override { return 1; }
  HRESULT bStartStream() override;
  HRESULT bSetTrigger(TriggerMode previous) override;
  HRESULT bTrigger(uint16_t count) override;
  HRESULT bSetSequencerExpoTime(uint16_t index, uint32_t time) override;
  HRESULT bGetTemperature(int16_t& temperature) override;
  HRESULT bCalcRoiN(Rect& merged, std::span<const Rect> regions) override {
    return CalcRoiN(merged, regions, {8, 4, 8, 4});
  }
  HRESULT bSetDenoise(uint8_t level) override {
    return own_.denoises ? bWriteHwBulk(DenoiseRegisters(kDenoiseWithControl, level)) : E_NOTIMPL;
  }

 protected:
  HRESULT bSetRoiN(std::span<const Rect> regions, const Rect& merged) override;

 private:
  HRESULT InitSensor() override;
  void StopSensor() override { Write(swir::kStandby.Set(1)); }
  HRESULT WriteWindow(Size size, int32_t x, int32_t y) override;
  HRESULT ArmTrigger(bool on) override;
  // The faster clock counts only for samples of a byte. InitSensor and SwitchDepth write
  // kOverclock under the same condition, so register and clock must be changed together.
  double Clock() const override {
    return Settings().overclock != 0 && !Is16BitPipeline() ? own_.overclockedClock : kNominalSensorClock;
  }

  // Samples of a byte take the level four bits higher: 16 is written as 256, while with 16-bit
  // samples it stays 16. Levels up to 4095 survive the shift; above that the top bits are cut off.
  uint16_t BlackLevelCode(uint16_t level) const {
    return static_cast<uint16_t>(Is16BitPipeline() ? level : level << 4);
  }
  HRESULT WriteModeTable();
  HRESULT WriteFrameLayout();
  HRESULT SwitchDepth();
  /// Takes two frames at the shortest exposure, which the caller puts back.
  HRESULT Prime(uint16_t lastWaitMs);

  // A reference, so the descriptor must outlive the driver; both descriptors are constants of
  // static storage.
  const Descriptor& own_;
};

// Sets depth, standby and overclock, then writes the clock, sensor, mode and run tables in that
// order. The black level follows the tables, coded for the current depth, and the sensor's number
// is checked last.
HRESULT Driver::InitSensor() {
  Sleep(10);
  RETURN_IF_FAILED(WriteRegTable({{reg::kDeepOutput, Is16BitPipeline()},
                                  swir::kStandby.Set(1),
                                  {kOverclock, Settings().overclock != 0 && !Is16BitPipeline()}}));
  RETURN_IF_FAILED(bWriteHwBulk(RegList(kClockTable)));
  if (!own_.sensorTable.empty()) RETURN_IF_FAILED(bWriteHwBulk(RegList(own_.sensorTable)));
  RETURN_IF_FAILED(WriteModeTable());
  RETURN_IF_FAILED(bWriteHwBulk(RegList(own_.runTable)));
  RETURN_IF_FAILED(WriteBlackLevel(BlackLevelCode(Settings().blackLevel)));
  if (FpgaVersion() <= kIdentifiedAbove) return S_OK;
  return CheckSensorId(own_.sensorId);
}

// Switches sensor and board together between full and binned readout, then sets a window at the
// origin, since WriteWindow chooses its registers by the same resolution.
HRESULT Driver::WriteModeTable() {
  const bool binned = Resolution() == 1;
  RETURN_IF_FAILED(bWriteHwBulk({swir::kWindowMask.Set(binned ? 0 : swir::kWindowZeroAlone),
                                 swir::kReadoutMode.Set(binned ? swir::kBinnedReadout : 0),
                                 {kBinnedReadout, binned}}));
  return WriteWindow(GetResolution(), 0, 0);
}

// In full readout the sensor skips to row `y` and the board cuts out the columns; in binned
// readout the board's crop applies both offsets and the sensor's window is left alone. window_ is
// stored before WriteFrameLayout, which takes the frame's size from it.
HRESULT Driver::WriteWindow(Size size, int32_t x, int32_t y) {
  window_ = size;
  readoutRows_ = Resolution() == 0 ? size.height + kReadoutMarginRows : own_.binnedRows;
  RegList list;
  if (Resolution() != 1) {
    // Eight rows more than the window are read, and the crop starts at row 24 whatever `y` is,
    // because the sensor has already moved. A window 1024 wide at x = 160 is cropped with width
    // 256 and column 160 / 4 + 4 = 44.
    list = Held(SensorWindow(0, y, kSensorColumns, size.height + 8));
    list.Append(kSecondCrop.Set(size.width / 4, size.height, x / 4 + kFirstColumn, kFirstRow));
  } else {
    list = kSecondCrop.Set(size.width / 4, size.height, x / 4 + 1, y + kFirstRow);
  }
  FirstFailure result;
  result += bWriteHwBulk(list);
  result += WriteFrameLayout();
  result += bFlush();
  return result;
}

// Tells board and sensor how large a frame is. It is called after each change of window, format or
// regions, since the size depends on all of them.
HRESULT Driver::WriteFrameLayout() {
  const auto pixels = static_cast<uint32_t>(window_.Area());
  const bool deep = Is16BitPipeline();
  if (!own_.packs) return LayOutFrameInUnits();

  // This board counts the frame memory with the frames of the new layout.
  const bool packed = Settings().pixelFormat == PixelFormat::Raw12Pack;
  // Packed samples take a byte and a half each. A frame of 2048 x 1536 is 3145728 pixels, so
  // 4718592 bytes packed, 6291456 in 16 bits or 3145728 in bytes, each plus the headroom.
  const uint32_t bytes = (packed ? 3 * pixels / 2 : deep ? 2 * pixels : pixels) + kHeadroomBytes;
  const FrameMemory memory = FrameMemory::WithSlot(bytes);
  bufferFrames_ = memory.frames;
  FirstFailure result;
  result += bWriteHwBulk(RegList{{kPacking, packed ? kPacked : kUnpacked}}.Append(memory.Registers(GetRealtime())));
  if (packed) {
    // The frame is counted in units of 128 bits plus four extra, 64 units to a packet of 8192
    // bits. A packed frame of 2048 x 1536 has 37748736 bits, or 294912 units; with the extra four
    // that is 4608 packets and a rest of 4. A last unit that is only partly filled adds one to the
    // rest.
    const uint32_t bits = 12 * pixels;
    const uint32_t rest = (((bits >> 7) + 4) & 0x3F) + (bits % 128 != 0 ? 1 : 0);
    result += Write(swir::kFrameRest, rest << 8);
    result += Write(swir::kFramePackets, (bits + 512) >> 13);
    // The shift of 29 is 13 + 16: the part of the packet count above its low 16 bits.
    result += Write(swir::kFramePacketsHigh, (bits + 512) >> 29);
  } else {
    // The same split for unpacked samples: the low six bits of the unit count are the rest, and
    // what lies above them is the packet count, in two registers.
    const uint32_t units = FrameUnits(pixels, deep);
    result += Write(swir::kFrameRest, (units & 0x3F) << 8);
    result += Write(swir::kFramePackets, units >> 6);
    result += Write(swir::kFramePacketsHigh, units >> 22);
  }
  return result;
}

// Lays the frame out again before the line length is applied, so that one call is enough after a
// change of format, depth or clock. It needs the window_ left by WriteWindow.
HRESULT Driver::bSetBandwidth(uint8_t percent, bool reapplyRate) {
  const auto lock = Lock();
  const bool binned = Resolution() == 1;
  vmaxMin_ = binned ? own_.binnedRows : window_.height + kReadoutMarginRows;
  FirstFailure result;
  result += WriteFrameLayout();
  const bool deep = Is16BitPipeline();
  if (IsFastLink()) {
    constexpr uint32_t kPackedLineLength = 598;
    const bool packed = own_.packs && Settings().pixelFormat == PixelFormat::Raw12Pack;
    // The order of the tests matters: binning outranks the format, and packing outranks the depth.
    baseLineLength_ = binned   ? kBinnedLineLength
                      : packed ? kPackedLineLength
                      : deep   ? own_.deepLineLength
                               : own_.lineLength;
  } else {
    // On USB 2 only binning and depth count: 5774 becomes 11548 for 16-bit samples, and 2762
    // becomes 5524.
    baseLineLength_ = (binned ? kUsb2BinnedLineLength : kUsb2LineLength) * (deep ? 2 : 1);
  }
  result += ApplyLineLength(percent, reapplyRate);
  return result;
}

HRESULT Driver::bSetExpoTime(uint32_t time) {
  const auto lock = Lock();
  const uint32_t rate = Precise();
  uint32_t frame = FrameLinesAt(rate);
  // The frame is made even before the shutter is placed in it, so 1629 lines become 1630. The
  // start line is rounded up in the same way below, 53 to 54.
  frame += frame % 2;
  // An exposure shorter than half a line is still one line.
  const uint32_t lines = std::max(LinesOf(time), 1U);
  Shutter shutter =
      PlaceShutter(lines, frame, {.margin = kShutterMargin, .earliestLine = kShutterMargin, .maxVmax = kMaxFrameLines});
  shutter.startLine += shutter.startLine % 2;

  RegList list = ShutterWrites(shutter.startLine, shutter.vmax);
  // The exposure ticks come from `time` itself, so they are not bound to whole lines or to the
  // even rounding.
  list.Add(swir::kExposureTicks, ExposureTicksOf(time))
      .Add(reg::kExposureOffset, Ticks(swir::kExposureOffsetUs))
      .Add(kReadoutTicks, ReadoutTicks(readoutRows_))
      .Add(swir::kFrameTicks, FrameTicksAt(rate));
  return bWriteHwBulk(list);
}

// Holds the FIFO while depth, clock and line timing change. No step returns early, so the hold is
// released even when one before it has failed. bSetBandwidth takes the lock again, so Lock() must
// allow that on one thread.
HRESULT Driver::SwitchDepth() {
  const auto lock = Lock();
  const bool deep = Is16BitPipeline();
  FirstFailure result;
  result += bWriteHwBulk({{reg::kFifoHold, 1}, {reg::kDeepOutput, deep}});
  result += Write(kOverclock, !deep && Settings().overclock != 0);
  result += bSetBandwidth(Settings().bandwidth, true);
  Sleep(1);
  result += Write(reg::kFifoHold, 0);
  return result;
}

HRESULT Driver::bSetOverclock(uint8_t level) {
  const auto lock = Lock();
  // With 16-bit samples the register is left alone, as Clock() ignores the setting there.
  // SwitchDepth writes it when the samples go back to a byte.
  if (!Is16BitPipeline()) RETURN_IF_FAILED(Write(kOverclock, level != 0));
  return bSetBandwidth(Settings().bandwidth, true);
}

HRESULT Driver::ArmTrigger(bool on) {
  return bWriteHwBulk(TriggerArming(on, false, swir::kLargeTriggerReadoutOff).Wait(5).Add(swir::kMaster.Set(0)));
}

// Leaves the exposure at kPrimingExposure, but puts the burst count back itself. The wait, if
// there is one, stands between the pulse and that last write, so the count of 2 stays in force
// meanwhile.
HRESULT Driver::Prime(uint16_t lastWaitMs) {
  RETURN_IF_FAILED(bSetExpoTime(kPrimingExposure));
  RegList list{{reg::kBurstCount, 2}};
  list.Append(kTriggerPulse);
  if (lastWaitMs != 0) list.Wait(lastWaitMs);
  return bWriteHwBulk(list.Add(reg::kBurstCount, BurstCounter()));
}

// Video mode needs only the flush. In trigger mode the configured source is armed after the
// priming pulse, and the real exposure is set again 10 ms later.
HRESULT Driver::bStartStream() {
  const auto lock = Lock();
  if (!IsVideoMode()) {
    RETURN_IF_FAILED(ArmTrigger(true));
    WriteTriggerSource(kSoftwareTriggerSource);
    RETURN_IF_FAILED(Prime(0));
    RETURN_IF_FAILED(ArmTriggerSource());
    Sleep(10);
    RETURN_IF_FAILED(Host().CallExpoBoth());
  }
  return bFlush();
}

HRESULT Driver::bSetTrigger(TriggerMode previous) {
  // A software trigger waits 30 ms after its priming frames; an external one waits before it resumes.
  return SwitchTrigger(previous, {.prime =
                                      [this](TriggerMode mode) {
                                        FirstFailure result;
                                        // Both steps run even if the first fails, so the exposure
                                        // is set again after a failed priming too.
                                        result += Prime(mode == TriggerMode::Software ? 30 : 0);
                                        result += Host().CallExpoBoth();
                                        return static_cast<HRESULT>(result);
                                      },
                                  .settlesExternal = true});
}

// Cancelling works with the stream paused: it flushes, drops kTriggerArm for 20 ms, raises it and
// flushes again before resuming. It writes the register directly, so the rest of ArmTrigger's list
// is not sent.
HRESULT Driver::bTrigger(uint16_t count) {
  const auto lock = Lock();
  if (count != kTriggerCancel) return FireTrigger(Send::Triples, count);
  RETURN_IF_FAILED(bPause(true));
  RETURN_IF_FAILED(bFlush());
  Sleep(10);
  RETURN_IF_FAILED(bWriteHwBulk({WaitMs(10), {reg::kTriggerArm, 0}, WaitMs(20), {reg::kTriggerArm, 1}}));
  RETURN_IF_FAILED(bFlush());
  RETURN_IF_FAILED(bPause(false));
  Sleep(10);
  return S_OK;
}

HRESULT Driver::bSetSequencerExpoTime(uint16_t index, uint32_t time) {
  // The slot goes first in the list, so that the exposure after it belongs to step `index`.
  return bWriteHwBulk(RegList{{reg::kSequencerSlot, index}}.Add(kStepExposure, ExposureTicksOf(time)));
}

// The callback is WriteFrameLayout, so regions keep the packed layout as well. It reads window_,
// which must hold the merged size by the time it is called.
HRESULT Driver::bSetRoiN(std::span<const Rect> regions, const Rect& merged) {
  return SetRegions(regions, merged,
                    {.firstColumn = 96, .rowReference = 2048, .crop = kSecondCrop, .cropX = 0, .cropY = kFirstRow},
                    [this] { return WriteFrameLayout(); });
}

// The two thermometer writes must succeed before the value is read. On a failure `temperature`
// keeps its old value.
HRESULT Driver::bGetTemperature(int16_t& temperature) {
  const auto lock = Lock();
  RETURN_IF_FAILED(WriteRegTable({swir::kThermometer.Set(0x32), swir::kThermometer.Set(0x33)}));
  int16_t eighths = 0;
  RETURN_IF_FAILED(ReadThermometer(kThermometerLow, kThermometerHigh, eighths));
  temperature = TenthsOfEighths(eighths);
  return S_OK;
}

// MakeUsbDevice compares these codes with the model's; each entry binds the shared Driver to its
// own descriptor.
constexpr DriverEntry kModels[] = {{"Mdl02", MakeDriver<Driver, kMdl02>}, {"Mdl56", MakeDriver<Driver, kMdl56>}};

}  // namespace
}  // namespace orvex::mdl02

// The span shows an array of static storage, so callers may keep it.
std::span<const orvex::DriverEntry> orvex::Mdl02Family() { return mdl02::kModels; }
