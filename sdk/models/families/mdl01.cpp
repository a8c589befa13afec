// Mdl01 and Mdl57: short-wave infrared sensors of 1280 x 1024 and 640 x 512 pixels, which bin by two in the sensor,
// behind a board that takes lists of triples. Mdl01's board also bins and shutters.

#include "sdk/base/model.h"
#include "sdk/device/multi_roi.h"
#include "sdk/models/common/board_binning.h"
#include "sdk/models/common/swir_driver.h"
#include "sdk/models/families/families.h"
#include "sdk/models/families/mdl01_tables.h"
#include "sdk/usb/first_failure.h"

namespace orvex::mdl01 {
namespace {

using enum Capability;

constexpr uint16_t kChipId = 0x990B;
constexpr double kOverclockedClock = 123.255;
// Added to the rows of a full-resolution window to get the rows a readout takes: 1024 rows make
// 1070. Binned readout uses the descriptor's fixed binnedRows instead.
constexpr uint32_t kReadoutMarginRows = 46;
// Serves both as the margin and as the earliest start line when bSetExpoTime places the shutter.
constexpr uint32_t kShutterMargin = 15;
// The largest number of 24 bits, the width in which TriggerTiming writes swir::kVmax.
constexpr uint32_t kMaxFrameLines = 0xFFFFFF;
constexpr uint32_t kPrimingTicks = 50;
constexpr uint32_t kUsb3LineLength = 516;
// Not twice the length for samples of a byte, so it has its own constant; on USB 2 the length is
// simply doubled.
constexpr uint32_t kUsb3DeepLineLength = 970;

// FPGA registers.
constexpr uint16_t kBinnedReadout = 0x0400;
constexpr uint16_t kAntiShutter = 0x1F01;
constexpr uint16_t kOverclock = 0x1F02;
constexpr uint16_t kShutter = 0x3900;
constexpr Reg32 kReadoutTicks{0xEC0C, 0xEC25};
constexpr Reg32 kStepExposure{0xEC44, 0xEC46};
constexpr uint16_t kThermometerLow = 0x1490;
constexpr uint16_t kThermometerHigh = 0x1491;

// FPGA versions from which the board has a feature.
constexpr uint16_t kIdentifiedFrom = 0x101;
/// Mdl57's FPGAs that do not read the sensor's identification.
constexpr uint16_t kUnidentified = 0x100;
constexpr uint16_t kUnidentifiedFrom = 0xF00;
constexpr uint16_t kLineTicksFrom = 0x400;
constexpr uint16_t kBinningFrom = 0x500;
constexpr uint16_t kShutterFrom = 0xA00;
constexpr uint16_t kFrameFlagFrom = 0xA00;

// Where a list of regions lands: the last region is read wider, and the board crops the merged window from here.
constexpr int32_t kWiderLastRegion = 100;
constexpr int32_t kRegionCropColumn = 24;  ///< In fours, on the board.
constexpr int32_t kRegionCropRow = 22;

/// The board marks a frame in the first byte of its trailer.
constexpr uint32_t kFlaggedByBoard = 0x200;

// What sets the two models apart, so that one Driver serves both. Differences in values sit here;
// differences in the steps themselves are chosen by isMdl01 in the methods.
struct Descriptor {
  SwirBoard board;
  SwirTiming initial;
  std::span<const RegPair> sensorTable;
  swir::SensorId sensorId;
  bool isMdl01;
  /// The sensor's columns, which full readout always reads.
  uint16_t sensorWidth;
  uint32_t binnedRows;
  int32_t binnedColumns;  ///< Mdl57's first column in binned readout, in fours; Mdl01's follows its binning.
  uint32_t usb2LineLength;
  uint32_t rowReference;  ///< The sensor counts the rows of its windows up from here.
};

// Builds a ten-bit number: the low seven bits of `high` go on top, and the top three bits of the
// low byte go below. For example, 0x7B and 0xC0 give 123 * 8 + 6 = 990, the number kMdl01 expects.
uint16_t CombineId(uint16_t low, uint16_t high) {
  return static_cast<uint16_t>(((high & 0x7F) << 3) + ((low >> 5) & 7));
}

constexpr Capabilities kMdl01Caps = Capabilities::FromWord(0x30000943);
constexpr Capabilities kMdl57Caps = Capabilities::FromWord(0x30000963);

// The column step of 16 keeps the divisions by 4 in WriteWindow exact, as the board's crop takes
// columns in fours.
constexpr Descriptor kMdl01{
    .board = {.chipId = kChipId,
              .board = kSecondBoard,
              .send = Send::Triples,
              .caps = kMdl01Caps,
              .roi = {.xStep = 16, .yStep = 1, .minWidth = 128, .minHeight = 8}},
    .initial = {{1280, 1024}, 656, 1024, 516, 1070},
    .sensorTable = kSensorTable,
    .sensorId = {0x1316, 0x1317, CombineId, 990},
    .isMdl01 = true,
    .sensorWidth = 0x0566,
    .binnedRows = 558,
    .binnedColumns = 13,
    .usb2LineLength = 2786,
    .rowReference = 1024,
};

// Takes its window limits from kMdl01, which must therefore be defined before it.
constexpr Descriptor kMdl57{
    .board = {.chipId = kChipId,
              .board = kSecondBoard,
              .send = Send::Triples,
              .caps = kMdl57Caps,
              .trailer = {.ticksPerUs = kNominalSensorClock},
              .roi = kMdl01.board.roi},
    .initial = {{640, 512}, 516, 562, 516, 562},
    .sensorTable = kMdl57SensorTable,
    .sensorId = {0x1316, 0x1317, CombineId, 991},
    .isMdl01 = false,
    .sensorWidth = 0x02E6,
    .binnedRows = 296,
    .binnedColumns = 13,
    .usb2LineLength = 1363,
    .rowReference = 512,
};

/// Binning in the board: how far each direction is binned, and how the sensor's rows must be shifted for it.
struct BoardBinning {
  int32_t rows = 1;
  int32_t columns = 1;
  int32_t firstRow = 18;
  int32_t binnedShift = 1;  ///< Of the binned readout's rows.
  int32_t binnedColumn = 1;

  // Factors must be at least 1, as 0 would index in front of the tables; 3 and anything from 4 up
  // share the last entry. The shift is looked up by the horizontal factor first, then the vertical
  // one. Binning two by two gives firstRow 8, binnedShift 0 and binnedColumn 1; no binning gives
  // the defaults of the fields.
  static BoardBinning Of(const HardwareBin& bin) {
    constexpr int32_t kShifts[3][3] = {{1, 10, 16}, {-10, 0, 6}, {-16, -5, 1}};
    const auto index = [](uint8_t factor) { return factor >= 4 ? 2 : factor - 1; };
    const int32_t vertical = index(bin.y);
    const int32_t horizontal = index(bin.x);
    constexpr int32_t kFirstRows[] = {18, 8, 3};
    return {bin.y, bin.x, kFirstRows[vertical], kShifts[horizontal][vertical],
            horizontal == 0 && vertical == 1 ? 0 : 1};
  }
};

class Driver final : public SwirDriver {
 public:
  Driver(const DriverArgs& args, const Descriptor& own) : SwirDriver(args, own.board, own.initial), own_(own) {}

  Capabilities bQueryCaps() const override;
  HRESULT bSetExpoTime(uint32_t time) override;
  HRESULT bSetBandwidth(uint8_t percent, bool reapplyRate) override;
  HRESULT bSetPixelFormat(bool deep) override;
  HRESULT bSetBlackLevel(uint16_t level) override;
  HRESULT bSetOverclock(uint8_t level) override;
  uint8_t bGetOverclockMax() override { return 1; }
  HRESULT bStartStream() override;
  HRESULT bSetTrigger(TriggerMode previous) override;
  HRESULT bTrigger(uint16_t count) override;
  HRESULT bSetSequencerExpoTime(uint16_t index, uint32_t time) override;
  HRESULT bGetTemperature(int16_t& temperature) override;
  HRESULT bCalcRoiN(Rect& merged, std::span<const Rect> regions) override {
    return CalcRoiN(merged, regions, {8, 8, 8, 8});
  }
  HRESULT bSetDenoise(uint8_t level) override { return bWriteHwBulk(DenoiseRegisters(kDenoiseWithControl, level)); }
  HRESULT bSetMechanicalShutter(uint8_t mode) override { return own_.isMdl01 ? Write(kShutter, mode) : E_NOTIMPL; }
  std::vector<const char*> bBinValues() override;
  std::vector<const char*> bBinMethods() override;
  HRESULT bSetBinning() override { return HasBinning() ? Write(board_binning::Method(GetHardwareBin())) : E_NOTIMPL; }

 protected:
  HRESULT bSetRoiN(std::span<const Rect> regions, const Rect& merged) override;

 private:
  // Starts Mdl01 with its shutter register at 0, whatever it held before the device was opened.
  HRESULT OnOpened() override { return own_.isMdl01 ? Write(kShutter, 0) : S_OK; }
  HRESULT InitSensor() override;
  void StopSensor() override { WriteRegTable({swir::kStandby.Set(1), WaitMs(5)}); }
  HRESULT WriteWindow(Size size, int32_t x, int32_t y) override;
  HRESULT ArmTrigger(bool on) override;
  TrailerLayout Trailer() const override;
  void ReadTrailer(FrontBuffer& frame, std::span<const uint8_t> trailer) override;
  // Follows the stored setting, not the register. TriggerTiming converts its readout time with
  // this clock, and Mdl57's trailer uses it as ticks per microsecond, so setting and register must
  // agree.
  double Clock() const override { return Settings().overclock != 0 ? kOverclockedClock : kNominalSensorClock; }

  // Binning exists only on a middle range of versions: 0x500 to 0x9FF have it, 0x4FF and 0xA00 do
  // not.
  bool HasBinning() const { return own_.isMdl01 && FpgaVersion() >= kBinningFrom && FpgaVersion() < kShutterFrom; }
  bool HasLineTicks() const { return own_.isMdl01 && FpgaVersion() >= kLineTicksFrom; }
  // Mdl57 gets the defaults, factors of 1, so WriteWindow and bSetBandwidth can use one formula
  // for both models.
  BoardBinning Binning() const { return own_.isMdl01 ? BoardBinning::Of(GetHardwareBin()) : BoardBinning{}; }
  std::span<const RegPair> DepthTable() const { return Is16BitPipeline() ? kDeepTable : kByteTable; }

  HRESULT WriteModeTable();
  RegList TriggerTiming() const;

  // A reference, so the descriptor must outlive the driver; kMdl01 and kMdl57 are constants of
  // static storage.
  const Descriptor& own_;
};

// Mdl57's capabilities come unchanged from the base class. Mdl01's depend on the FPGA: version
// 0x4FF adds Denoise, 0x500 to 0x9FF add nothing here, and 0xA00 adds both MechanicalShutter and
// Denoise.
Capabilities Driver::bQueryCaps() const {
  Capabilities caps = SwirDriver::bQueryCaps();
  if (!own_.isMdl01) return caps;
  if (FpgaVersion() >= kShutterFrom) caps.Add(MechanicalShutter);
  if (FpgaVersion() < kBinningFrom || FpgaVersion() >= kShutterFrom) caps.Add(Denoise);
  return caps;
}

// Mdl57's ticks per microsecond are worked out at each call, so they change with the overclock
// setting.
TrailerLayout Driver::Trailer() const { return own_.isMdl01 ? TrailerLayout{} : TrailerLayout{.ticksPerUs = Clock()}; }

void Driver::ReadTrailer(FrontBuffer& frame, std::span<const uint8_t> trailer) {
  // The first byte is read without a length check, so the trailer must not be empty on these
  // boards. The flag is or-ed in, which keeps the flags already set on the frame.
  if (own_.isMdl01 && FpgaVersion() >= kFrameFlagFrom && trailer[0] != 0) frame.info.flag |= kFlaggedByBoard;
}

// Writes depth, standby and overclock first, then the clock, sensor, mode, depth and run tables in
// that order, stopping at the first failure. WriteModeTable also sets the window, so the readout
// geometry is in place before the run table goes out.
HRESULT Driver::InitSensor() {
  const RegList wake{WaitMs(15),
                     {reg::kDeepOutput, Is16BitPipeline()},
                     swir::kStandby.Set(1),
                     {kOverclock, Settings().overclock != 0}};
  // The same list goes out one way or the other, by model.
  RETURN_IF_FAILED(own_.isMdl01 ? WriteRegTable(wake) : bWriteHwBulk(wake));
  RETURN_IF_FAILED(bWriteHwBulk(RegList(kClockTable)));
  RETURN_IF_FAILED(bWriteHwBulk(RegList(own_.sensorTable)));
  RETURN_IF_FAILED(WriteModeTable());
  RETURN_IF_FAILED(bWriteHwBulk(RegList(DepthTable())));
  RETURN_IF_FAILED(bWriteHwBulk(RegList(kRunTable)));

  const uint16_t version = FpgaVersion();
  // The sensor's number is compared only where the FPGA can supply it. Mdl01 at 0x100 flushes and
  // succeeds without the check. Mdl57 skips it at 0x100 and from 0xF00 up, so 0x101 to 0xEFF are
  // checked.
  if (own_.isMdl01 && version < kIdentifiedFrom) return bFlush();
  if (!own_.isMdl01 && (version >= kUnidentifiedFrom || version == kUnidentified)) return S_OK;
  return CheckSensorId(own_.sensorId);
}

// Switches sensor and board between full and binned readout, then lays out a window at the origin.
// Mdl01's board binning is written first, and its window is the size left after binning, because
// WriteWindow multiplies the rows back by the factor.
HRESULT Driver::WriteModeTable() {
  if (own_.isMdl01) {
    RETURN_IF_FAILED(WriteRegTable(board_binning::Writes(GetHardwareBin())));
  }
  const bool binned = Resolution() == 1;
  RETURN_IF_FAILED(bWriteHwBulk({swir::kWindowMask.Set(binned ? 0 : swir::kWindowZeroAlone),
                                 swir::kReadoutMode.Set(binned ? swir::kBinnedReadout : 0),
                                 {kBinnedReadout, binned}}));
  const Size size = own_.isMdl01 ? GetBinSize() : GetResolution();
  return WriteWindow(size, 0, 0);
}

// `size` is what leaves the board. In full readout the sensor skips rows itself through `y`, while
// all its columns are read and the board cuts out `x`. In binned readout the sensor's window is
// left alone and the board's crop applies both offsets. window_ and readoutRows_ are stored for
// bSetBandwidth, bSetExpoTime and TriggerTiming.
HRESULT Driver::WriteWindow(Size size, int32_t x, int32_t y) {
  const BoardBinning binning = Binning();
  window_ = size;
  const bool full = Resolution() == 0;
  readoutRows_ = full ? binning.rows * size.height + kReadoutMarginRows : own_.binnedRows;

  RegList list;
  if (Resolution() != 1) {
    // The sensor reads eight rows more than the window needs. A 640 x 512 window binned two by two
    // reads 512 * 2 + 8 = 1032 rows, and the board then crops width 160 (in fours), height 512,
    // column 26 / 2 = 13 and row 8.
    const int32_t rows = size.height * binning.rows + 8;
    list = Held(SensorWindow(0, y, own_.sensorWidth, rows));
    list.Append(kSecondCrop.Set(size.width / 4, size.height, 26 / binning.columns + x / 4 + binning.columns / 4,
                                binning.firstRow));
  } else {
    const int32_t column = own_.isMdl01 ? 13 / binning.columns + binning.binnedColumn : own_.binnedColumns;
    // Without board binning Mdl01 gets row 19 - 1 + y, the same 18 + y as Mdl57.
    const int32_t row = own_.isMdl01 ? 19 / binning.columns - binning.binnedShift + y : y + 18;
    list = kSecondCrop.Set(size.width / 4, size.height, column + x / 4, row);
  }
  FirstFailure result;
  // All three steps run even if an earlier one fails, as adding to `result` does not return.
  result += bWriteHwBulk(list);
  result += LayOutFrameInUnits();
  result += bFlush();
  return result;
}

// Sets the shortest frame and the base line length, then has the line length worked out from them.
// It relies on the window_ that WriteWindow stored, and leaves vmaxMin_ and baseLineLength_ for
// TriggerTiming.
HRESULT Driver::bSetBandwidth(uint8_t percent, bool reapplyRate) {
  const auto lock = Lock();
  const bool full = Resolution() == 0;
  // The same rule as readoutRows_ in WriteWindow; the two must change together.
  vmaxMin_ = full ? window_.height * Binning().rows + kReadoutMarginRows : own_.binnedRows;
  FirstFailure result;
  result += LayOutFrameInUnits();
  const bool deep = Is16BitPipeline();
  // On USB 2 the length doubles with the sample size: Mdl01 goes from 2786 to 5572.
  baseLineLength_ =
      IsFastLink() ? (deep ? kUsb3DeepLineLength : kUsb3LineLength) : own_.usb2LineLength * (deep ? 2 : 1);
  result += ApplyLineLength(percent, reapplyRate, HasLineTicks());
  return result;
}

// Works out shutter, frame length and readout together and sends them as one list. The exposure
// ticks come from `time` itself, not from the rounded line count, so the board keeps the finer
// value.
HRESULT Driver::bSetExpoTime(uint32_t time) {
  const auto lock = Lock();
  const uint32_t rate = Precise();
  const uint32_t exposureTicks = ExposureTicksOf(time);
  // An exposure shorter than half a line is still one line.
  const uint32_t lines = std::max(LinesOf(time), 1U);
  const uint32_t frame = FrameLinesAt(rate);
  const Shutter shutter =
      PlaceShutter(lines, frame, {.margin = kShutterMargin, .earliestLine = kShutterMargin, .maxVmax = kMaxFrameLines});
  // Adding in 64 bits keeps a huge line count from wrapping round and seeming to fit. In a frame
  // of 1070 lines, 1054 lines fit (1069 < 1070) and 1055 do not.
  const bool fits = uint64_t{lines} + kShutterMargin < frame;
  uint32_t readout = ReadoutTicks(readoutRows_);
  if (HasLineTicks()) readout = ReadoutAfter(readout, exposureTicks);
  const bool antiShutter = Settings().antiShutter != 0 && fits;

  RegList list = ShutterWrites(shutter.startLine, shutter.vmax);
  // Written at every exposure change, so the bit is cleared once the exposure no longer fits the
  // frame.
  list.Add(kAntiShutter, antiShutter)
      .Add(swir::kExposureTicks, exposureTicks)
      .Add(reg::kExposureOffset, Ticks(swir::kExposureOffsetUs))
      .Add(kReadoutTicks, readout)
      .Add(swir::kFrameTicks, FrameTicksAt(rate));
  return bWriteHwBulk(list);
}

// Ignores its argument and reads the depth from Is16BitPipeline(), which must already show the new
// format. The depth table is written with the FIFO held and the sensor in standby; standby is
// lifted before the hold.
HRESULT Driver::bSetPixelFormat(bool /*deep*/) {
  const auto lock = Lock();
  RegList list{{reg::kFifoHold, 1}, swir::kStandby.Set(1)};
  list.Append(DepthTable()).Add(reg::kDeepOutput, Is16BitPipeline()).Add(swir::kStandby.Set(0)).Add(reg::kFifoHold, 0);
  FirstFailure result;
  result += bWriteHwBulk(list);
  // Frame layout and line length both depend on the depth, so they are worked out again.
  // bSetBandwidth takes the lock a second time, so Lock() has to allow that on one thread.
  result += bSetBandwidth(Settings().bandwidth, true);
  Sleep(1);
  return result;
}

HRESULT Driver::bSetBlackLevel(uint16_t level) {
  // Samples of a byte get a fixed offset of 10, so level 0 is written as 10; 16-bit levels go
  // through unchanged.
  return WriteBlackLevel(static_cast<uint16_t>(Is16BitPipeline() ? level : level + 10));
}

// Any level but 0 turns the faster clock on. Clock() reads the stored setting rather than `level`,
// so the setting must hold the new level by the time the timing is worked out.
HRESULT Driver::bSetOverclock(uint8_t level) {
  const auto lock = Lock();
  RETURN_IF_FAILED(Write(kOverclock, level != 0));
  return bSetBandwidth(Settings().bandwidth, true);
}

HRESULT Driver::ArmTrigger(bool on) {
  // kMaster is set to 0 five milliseconds after the arming registers, for arming and disarming
  // alike.
  return bWriteHwBulk(TriggerArming(on, HasLineTicks()).Wait(5).Add(swir::kMaster.Set(0)));
}

// Two or three frames at the shortest exposure, with the frame at its shortest, settle the sensor in trigger mode.
RegList Driver::TriggerTiming() const {
  // Line length times rows counts sensor clocks; dividing by Clock() gives microseconds, and
  // ClkPerUs() turns these into board ticks. At 123.255 clocks per microsecond, 516 * 1070 clocks
  // last about 4479 microseconds.
  const auto readout =
      static_cast<uint32_t>(static_cast<uint64_t>(baseLineLength_ * ClkPerUs() * readoutRows_ / Clock()));
  RegList list = Held(RegList()
                          .Add(swir::kHmax, baseLineLength_, 16)
                          .Add(swir::kVmax, vmaxMin_, 24)
                          .Add(swir::kExposureTicks, kPrimingTicks)
                          .Add(kReadoutTicks, readout));
  // The priming count applies to this one pulse, after which the user's burst count and the normal
  // line length return. Exposure and frame length are not put back here, so both callers go on to
  // Host().CallExpoBoth().
  list.Add(reg::kBurstCount, Resolution() != 0 ? 3 : 2)
      .Append(kTriggerPulse)
      .Add(reg::kBurstCount, BurstCounter())
      .Wait(15)
      .Append(LineLength());
  return list;
}

// Video mode needs only the flush. In trigger mode the sensor is armed and primed from the
// software source first, and the configured source is armed last, once the exposure has been set
// again.
HRESULT Driver::bStartStream() {
  const auto lock = Lock();
  if (!IsVideoMode()) {
    RETURN_IF_FAILED(ArmTrigger(true));
    WriteTriggerSource(kSoftwareTriggerSource);
    RETURN_IF_FAILED(bWriteHwBulk(TriggerTiming()));
    RETURN_IF_FAILED(Host().CallExpoBoth());
    RETURN_IF_FAILED(ArmTriggerSource());
  }
  return bFlush();
}

HRESULT Driver::bSetTrigger(TriggerMode previous) {
  return SwitchTrigger(previous, {.prime =
                                      [this](TriggerMode /*mode*/) {
                                        FirstFailure result;
                                        // CallExpoBoth runs even if the priming fails, so the
                                        // short exposure is not simply left in place by an early
                                        // return.
                                        result += bWriteHwBulk(TriggerTiming());
                                        result += Host().CallExpoBoth();
                                        return static_cast<HRESULT>(result);
                                      },
                                  .armsFromVideoOnly = true});
}

// Cancelling disarms and arms the trigger again while the stream is paused, and flushes before the
// pause is lifted. Mdl01 goes through ArmTrigger with 50 ms between; Mdl57 only toggles
// kTriggerArm, with 10 ms before each write.
HRESULT Driver::bTrigger(uint16_t count) {
  const auto lock = Lock();
  if (count != kTriggerCancel) return FireTrigger(Send::Triples, count);
  RETURN_IF_FAILED(bPause(true));
  if (own_.isMdl01) {
    RETURN_IF_FAILED(ArmTrigger(false));
    Sleep(50);
    RETURN_IF_FAILED(ArmTrigger(true));
  } else {
    RETURN_IF_FAILED(bWriteHwBulk({WaitMs(10), {reg::kTriggerArm, 0}, WaitMs(10), {reg::kTriggerArm, 1}}));
  }
  RETURN_IF_FAILED(bFlush());
  RETURN_IF_FAILED(bPause(false));
  Sleep(10);
  return S_OK;
}

HRESULT Driver::bSetSequencerExpoTime(uint16_t index, uint32_t time) {
  const auto lock = Lock();
  const uint32_t lines = std::max(LinesOf(time), 1U);
  // The product is taken in 64 bits so that it cannot wrap. Line length and rate must both be
  // nonzero, as they form the divisor.
  const uint64_t frame = Clock10() / (uint64_t{lineLength_} * Precise());
  return bWriteHwBulk(RegList{{reg::kSequencerSlot, index}}
                          .Add(kStepExposure, ExposureTicksOf(time))
                          .Add(kAntiShutter, lines + kShutterMargin < frame));
}

// SetRegions gets a callback to lay out the frame. The crop column of 24 counts in fours, so it
// stands for column 96.
HRESULT Driver::bSetRoiN(std::span<const Rect> regions, const Rect& merged) {
  return SetRegions(regions, merged,
                    {.rowReference = static_cast<int32_t>(own_.rowReference),
                     .widerLast = kWiderLastRegion,
                     .crop = kSecondCrop,
                     .cropX = kRegionCropColumn,
                     .cropY = kRegionCropRow},
                    [this] { return LayOutFrameInUnits(); });
}

// `temperature` is left untouched when the thermometer cannot be read.
HRESULT Driver::bGetTemperature(int16_t& temperature) {
  const auto lock = Lock();
  int16_t eighths = 0;
  RETURN_IF_FAILED(ReadThermometer(kThermometerLow, kThermometerHigh, eighths));
  temperature = TenthsOfEighths(eighths);
  return S_OK;
}

std::vector<const char*> Driver::bBinValues() {
  // An empty list stands for no binning: Mdl57, and Mdl01 boards outside versions 0x500 to 0x9FF.
  if (!HasBinning()) return {};
  return board_binning::Values();
}

std::vector<const char*> Driver::bBinMethods() {
  if (!own_.isMdl01) return {};
  return board_binning::Methods();
}

// Ties each code to its descriptor. MakeUsbDevice compares these codes with the model's, so they
// must match exactly.
constexpr DriverEntry kModels[] = {{"Mdl01", MakeDriver<Driver, kMdl01>}, {"Mdl57", MakeDriver<Driver, kMdl57>}};

}  // namespace
}  // namespace orvex::mdl01

// The array has static storage, so the span stays valid after the call.
std::span<const orvex::DriverEntry> orvex::Mdl01Family() { return mdl01::kModels; }
