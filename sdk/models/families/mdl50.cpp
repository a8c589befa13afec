// Mdl50 and Mdl51: cooled short-wave infrared sensors of 2560 x 2048 and 2048 x 1536 pixels, which bin by two in the
// sensor, behind a board that takes lists of pairs and reads up to eight regions.

#include "sdk/base/model.h"
#include "sdk/device/multi_roi.h"
#include "sdk/models/common/swir_driver.h"
#include "sdk/models/families/families.h"
#include "sdk/models/families/mdl50_tables.h"
#include "sdk/usb/first_failure.h"

namespace orvex::mdl50 {
namespace {

constexpr uint16_t kChipId = 0x992A;
constexpr uint8_t kHoldOn = 9;
constexpr uint8_t kHoldOff = 8;
// Added to the window's height for the shortest frame: 2048 rows take 2140 lines.
constexpr uint32_t kReadoutMarginRows = 92;
constexpr uint32_t kShutterMargin = 52;
// The largest number that 24 bits hold. PlaceShutter() gets it as the limit of the frame length.
constexpr uint32_t kMaxFrameLines = 0xFFFFFF;
constexpr uint32_t kBinnedLineLength = 489;
constexpr uint32_t kUsb2LineLength = 5774;
constexpr uint32_t kUsb2BinnedLineLength = 2762;
constexpr int32_t kFirstRow = 24;
constexpr uint16_t kSensorColumns = 0x0AA0;
/// The sensor counts the rows of a list of regions up from here, whatever its height.
constexpr int32_t kRowReference = 2048;
constexpr int32_t kRegionColumn = 96;
// InitSensor() does not check the sensor's id on an FPGA older than this.
constexpr uint16_t kIdentifiedFrom = 0x101;
constexpr Reg32 kReadoutTicks{0xEC24, 0xEC25};

// What sets the two models apart. The driver keeps a reference to its descriptor, so a descriptor
// has to outlive the driver, as the constants below do.
struct Descriptor {
  SwirBoard board;
  SwirTiming initial;
  std::span<const RegPair> sensorTable;
  swir::SensorId sensorId;
  // Half the full height plus the readout margin: 1024 + 92 on Mdl50, and 768 + 92 on Mdl51.
  uint32_t binnedRows;
  uint32_t lineLength;  ///< At full resolution on USB 3, for samples of a byte.
  uint32_t deepLineLength;
  bool evenShutter;  ///< Starts the exposure on an even line.
};

// The models share everything about the board but the clock in which the frame trailer counts.
constexpr SwirBoard BoardOf(double ticksPerUs) {
  return {.chipId = kChipId,
          .board = kFirstBoard,
          .send = Send::Pairs,
          .holdOn = kHoldOn,
          .holdOff = kHoldOff,
          .caps = Capabilities::FromWord(0x3000086B),
          .trailer = {.ticksPerUs = ticksPerUs},
          .roi = {.xStep = 8, .yStep = 1, .minWidth = 128, .minHeight = 8}};
}

// The id joins the low three bits of the high word to the low byte of the low word: 7 and 0xE0
// make 0x7E0.
constexpr Descriptor kMdl50{
    .board = BoardOf(kNominalSensorClock),
    .initial = {{2592, 2056}, 488, 2056, 488, 2140},
    .sensorTable = kSensorTable,
    .sensorId = {0x1815, 0x1816, [](uint16_t low, uint16_t high) { return uint16_t(((high & 7) << 8) + (low & 0xFF)); },
                 0x7E0},
    .binnedRows = 1116,
    .lineLength = 560,
    .deepLineLength = 976,
    .evenShutter = true,
};

// Here the id takes only two bits of the high word: 3 and 0xE1 make 0x3E1.
constexpr Descriptor kMdl51{
    .board = BoardOf(100),
    .initial = {{2048, 1536}, 489, 1528, 489, 1528},
    .sensorTable = kMdl51SensorTable,
    .sensorId = {0x1815, 0x1816, [](uint16_t low, uint16_t high) { return uint16_t(((high & 3) << 8) + (low & 0xFF)); },
                 0x3E1},
    .binnedRows = 860,
    .lineLength = 489,
    .deepLineLength = 800,
    .evenShutter = false,
};

// The window, the line length and the exposure build on one another. WriteWindow() records the
// height and the readout rows, bSetBandwidth() derives the shortest frame and the line length from
// them, and bSetExpoTime() places the shutter in the result. A change to an earlier one calls for
// the later ones to be written again.
class Driver final : public PrimedSwirDriver {
 public:
  Driver(const DriverArgs& args, const Descriptor& own)
      : PrimedSwirDriver(args, own.board, own.initial, true), own_(own) {}

  HRESULT bSetExpoTime(uint32_t time) override;
  HRESULT bSetBandwidth(uint8_t percent, bool reapplyRate) override;
  HRESULT bSetPixelFormat(bool deep) override;
  HRESULT bSetBlackLevel(uint16_t level) override { return WriteBlackLevel(BlackLevelCode(level)); }
  HRESULT bSetSequencerExpoTime(uint16_t index, uint32_t time) override;
  HRESULT bCalcRoiN(Rect& merged, std::span<const Rect> regions) override;

 protected:
  HRESULT bSetRoiN(std::span<const Rect> regions, const Rect& merged) override;

 private:
  HRESULT InitSensor() override;
  HRESULT WriteWindow(Size size, int32_t x, int32_t y) override;
  HRESULT ArmTrigger(bool on) override;

  // In the 8-bit pipeline the level is scaled by 16, so 10 is written as 160. In the 16-bit
  // pipeline it is written as it is.
  uint16_t BlackLevelCode(uint16_t level) const {
    return static_cast<uint16_t>(Is16BitPipeline() ? level : level << 4);
  }

  const Descriptor& own_;
};

HRESULT Driver::InitSensor() {
  FirstFailure result;
  result += Write(reg::kDeepOutput, Is16BitPipeline());
  // The sensor is put in standby before its clocks and tables are written. The run table is what
  // starts it.
  result += Write(swir::kStandby.Set(1));
  RETURN_IF_FAILED(result);
  RETURN_IF_FAILED(bWriteRegBulk(RegList(kClockTable)));
  Sleep(10);
  RETURN_IF_FAILED(bWriteRegBulk(RegList(own_.sensorTable)));
  RETURN_IF_FAILED(WriteModeTable());
  RETURN_IF_FAILED(WriteRegTable(RegList(kRunTable)));
  // Has to follow the run table, which has a black level row of its own that would overwrite the
  // setting.
  RETURN_IF_FAILED(WriteBlackLevel(BlackLevelCode(Settings().blackLevel)));
  if (FpgaVersion() < kIdentifiedFrom) return S_OK;
  return CheckSensorId(own_.sensorId);
}

// The vertical offset goes to a different place in each readout. Binned, the board crops it out of
// what the sensor sends. At full resolution the sensor itself starts at row `y` and reads 8 rows
// more than asked, and the board crops at a fixed row. The board counts columns in fours, so a
// width of 2560 is written as 640.
HRESULT Driver::WriteWindow(Size size, int32_t x, int32_t y) {
  window_ = size;
  readoutRows_ = Resolution() == 0 ? size.height + kReadoutMarginRows : own_.binnedRows;
  RegList list;
  if (Resolution() == 1) {
    list = kFirstCrop.Set(size.width >> 2, size.height, x >> 2, y + kFirstRow);
  } else {
    // Only the sensor's rows go into the held group. The crop belongs to the board and is appended
    // after it.
    list = Held(SensorWindow(0, y, kSensorColumns, size.height + 8));
    list.Append(kFirstCrop.Set(size.width >> 2, size.height, x >> 2, kFirstRow));
  }
  FirstFailure result;
  result += bWriteRegBulk(list);
  result += WriteFrameLayout(Send::Pairs);
  result += bFlush();
  return result;
}

HRESULT Driver::bSetRoiN(std::span<const Rect> regions, const Rect& merged) {
  return SetRegions(
      regions, merged,
      {.firstColumn = kRegionColumn, .rowReference = kRowReference, .crop = kFirstCrop, .cropX = 0, .cropY = kFirstRow},
      [this] { return WriteFrameLayout(Send::Pairs); });
}

HRESULT Driver::bCalcRoiN(Rect& merged, std::span<const Rect> regions) {
  return CalcRoiN(merged, regions, {8, 4, 8, 4});
}

HRESULT Driver::bSetBandwidth(uint8_t percent, bool reapplyRate) {
  const auto lock = Lock();
  const bool binned = Resolution() == 1;
  // Uses the height that WriteWindow() stored, so the window has to be written first.
  vmaxMin_ = binned ? own_.binnedRows : window_.height + kReadoutMarginRows;
  FirstFailure result;
  result += WriteFrameLayout(Send::Pairs);
  const bool deep = Is16BitPipeline();
  if (IsFastLink()) {
    // On USB 3 the binned line is the same for both depths. On USB 2 two-byte samples double the
    // length: a full line of 5774 becomes 11,548.
    baseLineLength_ = binned ? kBinnedLineLength : deep ? own_.deepLineLength : own_.lineLength;
  } else {
    baseLineLength_ = (binned ? kUsb2BinnedLineLength : kUsb2LineLength) * (deep ? 2 : 1);
  }
  result += ApplyLineLength(percent, reapplyRate);
  return result;
}

HRESULT Driver::bSetExpoTime(uint32_t time) {
  const auto lock = Lock();
  // One rate feeds both the frame length in lines and the frame ticks below, so that the two
  // agree.
  const uint32_t rate = Precise();
  // An exposure shorter than half a line is still one line.
  const uint32_t lines = std::max(LinesOf(time), 1U);
  Shutter shutter = PlaceShutter(lines, FrameLinesAt(rate),
                                 {.margin = kShutterMargin, .earliestLine = kShutterMargin, .maxVmax = kMaxFrameLines});
  // An odd start line moves up to the next even one, 53 to 54, which shortens the exposure by a
  // line. The frame length stays as it was.
  if (own_.evenShutter) shutter.startLine += shutter.startLine % 2;

  // Shutter, exposure, readout and frame times go out in one list. The readout ticks rest on the
  // rows that WriteWindow() last stored.
  RegList list = ShutterWrites(shutter.startLine, shutter.vmax);
  list.Add(swir::kExposureTicks, ExposureTicksOf(time))
      .Add(reg::kExposureOffset, Ticks(swir::kExposureOffsetUs))
      .Add(kReadoutTicks, ReadoutTicks(readoutRows_))
      .Add(swir::kFrameTicks, FrameTicksAt(rate));
  return bWriteRegBulk(list);
}

// The depth is taken from the pipeline and not from the argument. The FIFO is held while the depth
// and the line length change, and released last, even if a step failed. bSetBandwidth() takes the
// lock again, so the lock has to be re-entrant.
HRESULT Driver::bSetPixelFormat(bool /*deep*/) {
  const auto lock = Lock();
  FirstFailure result;
  result += bWriteRegBulk({{reg::kFifoHold, 1}, {reg::kDeepOutput, Is16BitPipeline()}});
  result += bSetBandwidth(Settings().bandwidth, true);
  Sleep(1);
  result += Write(reg::kFifoHold, 0);
  return result;
}

HRESULT Driver::ArmTrigger(bool on) {
  RETURN_IF_FAILED(bWriteRegBulk(TriggerArming(on, false, swir::kLargeTriggerReadoutOff)));
  // The arming gets 5 ms to settle before the master register is cleared.
  Sleep(5);
  return Write(swir::kMaster.Set(0));
}

HRESULT Driver::bSetSequencerExpoTime(uint16_t index, uint32_t time) {
  // The slot has to be selected first, as the exposure that follows in the list goes to the
  // selected one.
  return bWriteRegBulk(RegList{{reg::kSequencerSlot, index}}.Add(swirBoard_.board.stepExposure, ExposureTicksOf(time)));
}

constexpr DriverEntry kModels[] = {{"Mdl50", MakeDriver<Driver, kMdl50>}, {"Mdl51", MakeDriver<Driver, kMdl51>}};

}  // namespace
}  // namespace orvex::mdl50

std::span<const orvex::DriverEntry> orvex::Mdl50Family() { return mdl50::kModels; }
