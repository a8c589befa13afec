/*
 * Turns window, exposure, gain, frame-rate and trigger settings into register lists for a sensor
 * reached through an FPGA's ports. Window changes set window_, from which the frame layout sizes
 * the board's memory and packet counts, and are followed by a bandwidth pass, since the line
 * length feeds the line, frame and tick conversions. Trigger changes halt the frames, arm the
 * sensor, take priming frames by software trigger, flush them and only then resume with the real
 * source. Sequences built on FirstFailure go on after a failed step, while those built on
 * RETURN_IF_FAILED stop at it. The cooled classes add the thermometer and its cooler feedback,
 * image filters and the shutdown order.
 */
#include "sdk/models/common/swir_driver.h"

#include <utility>

#include "sdk/base/model.h"
#include "sdk/usb/first_failure.h"

namespace orvex {
namespace {

/// The exposure of the two frames that prime a triggered stream.
constexpr uint32_t kPrimingExposureUs = 50;

// SensorWindow masks positions and sizes to these widths, so columns run to 8191 and rows to 4095;
// anything larger would wrap.
constexpr int kWindowXBits = 13;
constexpr int kWindowYBits = 12;
constexpr int kCounterBits = 24;
constexpr int kGainBits = 9;
constexpr int kThermometerBits = 12;

/// The slowest trigger loop: the longest line, and a minute.
constexpr double kLongestTriggerWaitUs = 60'000'000;
// One line less than 24 bits can hold, the width that ShutterWrites gives the frame length.
constexpr uint64_t kLongestFrameLines = 0xFFFFFE;

ModelTraits TraitsOf(const SwirBoard& board, uint32_t lineLength, std::span<const RegPair> stop) {
  return {.chipId = {.reg = board.board.chipId, .value = board.chipId},
          .versionRegister = board.board.version,
          .hasIo = board.hasIo,
          .lineLength = lineLength,
          .caps = board.caps,
          .trailer = board.trailer,
          .roi = board.roi,
          .cooler = kSecondCooler,
          .stop = stop};
}

}  // namespace

// The board is kept by reference and must outlive the driver. lineTicks_ starts as the base line
// length in sensor clocks and becomes a count of FPGA ticks once ApplyLineLength runs for a board
// that counts them.
SwirDriver::SwirDriver(const DriverArgs& args, const SwirBoard& board, const SwirTiming& initial,
                       std::span<const RegPair> stop)
    : TriggeredDriver(args, TraitsOf(board, initial.lineLength, stop),
                      board.send == Send::Triples ? HaltBy::Pause : HaltBy::FrameEngine),
      swirBoard_(board),
      window_(initial.window),
      vmaxMin_(initial.vmaxMin),
      baseLineLength_(initial.baseLineLength),
      readoutRows_(initial.readoutRows),
      lineTicks_(initial.baseLineLength) {}

// The hold values come from the board description, so a list must go through here rather than
// write 1 and 0 itself.
RegList SwirDriver::Held(const RegList& writes) const {
  return RegList{swir::kHold.Set(swirBoard_.holdOn)}.Append(writes).Add(swir::kHold.Set(swirBoard_.holdOff));
}

// The start line has a meaning only relative to the frame length, so both change under one hold;
// otherwise a frame could pair a new start with an old length.
RegList SwirDriver::ShutterWrites(uint32_t shs, uint32_t vmax) const {
  return Held(RegList().Add(swir::kShs, shs, kCounterBits).Add(swir::kVmax, vmax, kCounterBits));
}

// GainCode turns percent into tenths of a decibel: 200 gives 60, and 100 or less gives 0. Nine
// bits hold up to 511, which is 51.1 dB.
RegList SwirDriver::Gain(uint16_t gain) const {
  return Held(RegList().Add(swir::kGain, swir::GainCode(gain), kGainBits));
}

RegList SwirDriver::SensorWindow(int32_t x, int32_t y, int32_t width, int32_t height, int index) {
  PortReg field = swir::kWindow;
  // Window 1 starts at offset 0x28. The offset is a single byte, so indexes above 27 would wrap
  // round to other registers.
  field.offset = static_cast<uint8_t>(field.offset + 8 * index);
  RegList list;
  for (const auto& [value, bits] :
       {std::pair{x, kWindowXBits}, {y, kWindowYBits}, {width, kWindowXBits}, {height, kWindowYBits}}) {
    // The mask also makes negative values fit: -1 as a column becomes 8191. Each field still
    // travels as 16 bits, two offsets apart.
    list.Add(field, static_cast<uint32_t>(value) & ((1U << bits) - 1), 16);
    field.offset = static_cast<uint8_t>(field.offset + 2);
  }
  return list;
}

RegList SwirDriver::Regions(std::span<const Rect> regions, const Rect& merged, const RegionLayout& layout) const {
  constexpr int32_t kTallerLast = 8;
  // Two mask bits per region, x and y: two regions give 0x0F. Eight regions fill the 16 bits, so
  // that is the most this list can describe.
  const auto mask = static_cast<uint16_t>((1U << (2 * regions.size())) - 1);
  RegList list{swir::kMaster.Set(1), swir::kStandby.Set(1), swir::kHold.Set(swirBoard_.holdOn)};
  list.Add(swir::kWindowMask, mask, 16);
  for (size_t i = 0; i < regions.size(); ++i) {
    const Rect& region = regions[i];
    const bool last = i + 1 == regions.size();
    // Rows are flipped, so the picture's bottom edge becomes the region's start: with a
    // rowReference of 1000, a region whose bottom is 300 starts at row 700.
    list.Append(SensorWindow(region.left + layout.firstColumn, layout.rowReference - region.bottom,
                             region.Width() + (last ? layout.widerLast : 0), region.Height() + (last ? kTallerLast : 0),
                             static_cast<int>(i)));
  }
  // The steps are undone from the inside out, and kMaster is released last, so that the readout
  // starts only when the board's crop matches the new regions. The crop takes its width in fours:
  // 640 columns are sent as 160.
  return list.Add(swir::kHold.Set(swirBoard_.holdOff))
      .Add(swir::kStandby.Set(0))
      .Append(layout.crop.Set(merged.Width() / 4, merged.Height(), layout.cropX, layout.cropY))
      .Add(swir::kMaster.Set(0));
}

RegList SwirDriver::TriggerArming(bool on, bool countsLineTicks, uint8_t readoutOff) {
  RegList list{swir::kMaster.Set(1), swir::kStandby.Set(1), swir::kSensorTrigger.Set(on)};
  if (countsLineTicks) {
    list.Add(swir::kTriggerSetting.Set(on ? swir::kLineTickedTriggerOn : swir::kLineTickedTriggerOff))
        .Add(swir::kTriggerReadout2.Set(1));
  } else {
    // With the default of 0x11, switching on writes 0x13; with 0x29 it writes 0x2B.
    list.Add(swir::kTriggerReadout.Set(readoutOff + 2 * on));
  }
  return list.Add(swir::kStandby.Set(0)).Add(reg::kTriggerArm, on);
}

HRESULT SwirDriver::SetRegions(std::span<const Rect> regions, const Rect& merged, const RegionLayout& layout,
                               const std::function<HRESULT()>& writeFrameLayout) {
  const auto lock = Lock();
  FirstFailure result;
  if (regions.empty()) {
    result += WriteWindow(GetBinSize(), 0, 0);
    result += bSetBandwidth(Settings().bandwidth, true);
  } else {
    result += bWriteRegBulk(Regions(regions, merged, layout));
    // WriteWindow stores the size in the other branch, but the region list does not, so it is
    // stored here. It has to happen before writeFrameLayout, which may size the frame by window_.
    window_ = merged.Extent();
  }
  result += writeFrameLayout();
  result += bFlush();
  result += bSetBandwidth(Settings().bandwidth, true);
  return result;
}

// The caller has already stored the new mode, which is read back here; `previous` only decides
// whether arming can be left out.
HRESULT SwirDriver::SwitchTrigger(TriggerMode previous, const TriggerSwitch& how) {
  const auto lock = Lock();
  FirstFailure result;
  result += Halt();
  Sleep(10);
  const TriggerMode mode = GetTriggerMode();
  switch (mode) {
    case TriggerMode::Video:
      result += bFlush();
      result += Resume();
      result += ClearTriggerExtras();
      result += Host().CallExpoBoth();
      result += ArmTrigger(false);
      break;
    case TriggerMode::Software:
    case TriggerMode::External: {
      const bool software = mode == TriggerMode::Software;
      if (!how.armsFromVideoOnly || previous == TriggerMode::Video) result += ArmTrigger(true);
      if (software) {
        result += PutTriggerSource(kSoftwareTriggerSource);
      } else {
        result += Write(reg::kTriggerMix, GetTriggerMix());
        // Even for an external trigger the source is software while priming, so that the priming
        // frames need no outside signal. The real source is set once they have been taken, and the
        // flush then drops them.
        result += WriteTriggerSource(kSoftwareTriggerSource);
      }
      result += how.prime(mode);
      if (!software) result += PutTriggerSource(GetTriggerSource());
      result += bFlush();
      if (software ? how.settlesSoftware : how.settlesExternal) Sleep(10);
      result += Resume();
      break;
    }
    default: break;
  }
  return result;
}

HRESULT SwirDriver::bSetExpoGain(uint16_t gain) { return Write(swirBoard_.send, Gain(gain)); }

HRESULT SwirDriver::bSetCG(uint8_t mode) {
  return GetModel().Has(ModelFlag::ConversionGain) ? Write(swir::kConversionGain.Set(mode != 0)) : E_NOTIMPL;
}

HRESULT SwirDriver::bSetSequencerExpoGain(uint16_t index, uint16_t gain) {
  // The slot is selected first, and the gain that follows lands in it. A step's gain is one above
  // the plain gain code: 100 percent writes 1, and 200 percent writes 61.
  return Write(swirBoard_.send, {{reg::kSequencerSlot, index}, {swirBoard_.board.stepGain, swir::GainCode(gain) + 1}});
}

HRESULT SwirDriver::bSetRoi(const Rect& roi) {
  const Rect window = WindowOf(roi);
  FirstFailure result;
  result += WriteWindow(window.Extent(), window.left, window.top);
  result += bSetBandwidth(Settings().bandwidth, true);
  return result;
}

// In tenths of a frame per second. At a 100 MHz clock with 2000-clock lines and 1000 lines, video
// gives 1e9 / 2e6 = 500, or 50 frames a second. A triggered loop with as many readout rows has one
// microsecond more per frame and gives 499.
uint32_t SwirDriver::bGetMaxFrameRate() {
  const auto lock = Lock();
  if (!IsVideoMode()) return MaxLoopRate(readoutRows_, lineLength_, Clock());
  return static_cast<uint32_t>(Clock10() / (uint64_t{vmaxMin_} * lineLength_));
}

uint32_t SwirDriver::bGetMinFrameRate() {
  const auto lock = Lock();
  if (!IsVideoMode()) {
    return static_cast<uint32_t>(kRateTimesPeriod / (lineLength_ * (65535.0 / Clock()) + kLongestTriggerWaitUs));
  }
  // The division truncates, and the truncated rate could need a frame longer than the counter
  // holds; adding one gives a rate that fits and is never zero.
  return static_cast<uint32_t>(Clock10() / (baseLineLength_ * kLongestFrameLines) + 1);
}

uint32_t SwirDriver::LinesOf(uint32_t time) const {
  // The offset is subtracted in floating point, so a time under 8 microseconds goes negative
  // instead of wrapping. At 100 MHz and 2000-clock lines, 1008 microseconds give 50.5, which
  // truncates to 50 lines.
  const double lines = (static_cast<double>(time) - swir::kExposureOffsetUs) * Clock() / lineLength_ + 0.5;
  return lines < 0 || lines > UINT32_MAX ? 0 : static_cast<uint32_t>(lines);
}

// The rate divides and must not be zero. At 100 MHz and 2000-clock lines a rate of 300, which is
// 30 frames a second, gives 1666 lines, unless the shortest frame is longer.
uint32_t SwirDriver::FrameLinesAt(uint32_t rate) const {
  return std::max(vmaxMin_, static_cast<uint32_t>(Clock10() / (uint64_t{lineLength_} * rate)));
}

uint32_t SwirDriver::ReadoutTicks(uint32_t lines) const {
  return static_cast<uint32_t>(static_cast<uint64_t>(lineLength_ * ClkPerUs() * lines / Clock()));
}

uint32_t SwirDriver::ExposureTicksOf(uint32_t time) const {
  // A time within the sensor's own offset leaves the FPGA nothing to count; it must not wrap to a long exposure.
  if (time <= swir::kExposureOffsetUs) return 0;
  return static_cast<uint32_t>(Ticks(static_cast<double>(time - swir::kExposureOffsetUs)));
}

HRESULT SwirDriver::ApplyLineLength(uint8_t percent, bool reapplyRate, bool countsLineTicks) {
  FirstFailure result;
  // Stored before anything is sent, because LineLength and the tick count below both read it. A
  // base of 1000 at 75 percent gives 1333, made even as 1334.
  lineLength_ = LineLengthAt(baseLineLength_, percent);
  if (countsLineTicks) {
    lineTicks_ = static_cast<uint32_t>(lineLength_ * ClkPerUs() / Clock());
    result += Write(swir::kLineTicks, lineTicks_);
  }
  result += Write(swirBoard_.send, LineLength());
  // Comes last, since a frame rate turns into a number of lines only by way of the new line
  // length.
  if (reapplyRate) result += Host().SetPrecise(Settings().precise);
  return result;
}

HRESULT SwirDriver::LayOutFrameMemory(uint32_t bytes, uint32_t headroom, Send how) {
  const FrameMemory memory = FrameMemory::WithSlot(bytes + headroom);
  // The total still counts the frames of the layout before, which the board has been relying on.
  const uint16_t before = std::exchange(bufferFrames_, memory.frames);
  return Write(how, memory.Registers(GetRealtime(), before));
}

HRESULT SwirDriver::LayOutFrameInUnits() {
  constexpr uint32_t kHeadroomBytes = 4096;
  const bool deep = Is16BitPipeline();
  const auto pixels = static_cast<uint32_t>(window_.Area());
  FirstFailure result;
  result += LayOutFrameMemory(deep ? 2 * pixels : pixels, kHeadroomBytes, Send::Triples);
  const uint32_t units = FrameUnits(pixels, deep);
  // The low six bits go into the upper byte here, and the rest into the packet register. An 8-bit
  // 640 x 512 frame is 20480 + 4 units: the rest is 4, sent as 0x400, and the packets are 320.
  result += Write(swir::kFrameRest, (units & 0x3F) << 8);
  result += Write(swir::kFramePackets, units >> 6);
  return result;
}

HRESULT SwirDriver::WriteBlackLevel(uint16_t code) {
  // The code spans two neighbouring registers, low byte first; the lock covers both writes so that
  // another locked call cannot come between them.
  const auto lock = Lock();
  PortReg high = swir::kBlackLevel;
  ++high.offset;
  FirstFailure result;
  result += Write(swir::kBlackLevel.Set(code));
  result += Write(high.Set(code >> 8));
  return result;
}

HRESULT SwirDriver::ReadThermometer(uint16_t low, uint16_t high, int16_t& eighths) {
  uint16_t lowByte = 0;
  uint16_t highByte = 0;
  RETURN_IF_FAILED(ReadRegister(low, lowByte));
  RETURN_IF_FAILED(ReadRegister(high, highByte));
  const int raw = (highByte & 0x0F) << 8 | (lowByte & 0xFF);
  // Sign-extends 12 bits: a raw 0xFF0 is 4080, at least 2048, so 4096 is taken off, giving -16
  // eighths or -2 degrees.
  eighths = static_cast<int16_t>(raw >= 1 << (kThermometerBits - 1) ? raw - (1 << kThermometerBits) : raw);
  return S_OK;
}

HRESULT SwirDriver::CheckSensorId(const swir::SensorId& id) {
  uint16_t low = 0;
  uint16_t high = 0;
  RETURN_IF_FAILED(ReadRegister(id.low, low));
  RETURN_IF_FAILED(ReadRegister(id.high, high));
  return id.combine(low, high) == id.expected ? S_OK : E_GEN_FAILURE;
}

// Multiplies before dividing to keep the fraction, and truncates toward zero: -13 eighths give -16
// tenths.
int16_t TenthsOfEighths(int16_t eighths) { return static_cast<int16_t>(eighths * 10 / 8); }

uint16_t CoolerFeedback(int16_t eighths) {
  const double tenths = eighths * 10.0 / 8;
  // Adding 65536 yields the 16-bit two's-complement pattern without converting a negative double
  // to unsigned, which is undefined. -16 eighths become 65516, that is -20. Fractions below zero
  // round down, so -13 eighths feed back -17 where TenthsOfEighths reports -16.
  return static_cast<uint16_t>(tenths >= 0 ? tenths : tenths + 65536);
}

}  // namespace orvex

namespace orvex {
namespace {

constexpr uint16_t kThermometerLow = 0x1A90;
constexpr uint16_t kThermometerHigh = 0x1A91;
constexpr uint16_t kCoolerThermometer = 0x8800;
constexpr uint16_t kTecVoltage = 0x8200;
constexpr uint16_t kBinnedBoard = 0x8000;
constexpr uint16_t kIoSwitch = 0x7F00;
constexpr std::array<uint16_t, 2> kSharpen{0x7800, 0x4200};
constexpr int kSharpenDivisor = 3;
constexpr uint32_t kFrameHeadroom = 4104;

constexpr DenoiseMap kDenoise{
    {0x6000, 0x6200, 0x6400, 0x6600, 0x6800, 0x6A00, 0x6C00, 0x6E00, 0x7000, 0xC200, 0xC400, 0xC600, 0xC800, 0xCA00,
     0xCC00, 0xCE00, 0x7200, 0x7400, 0xD400, 0xD600, 0xD800, 0xDA00, 0xDC00, 0xDE00, 0x7600, 0xF200, 0xF400, 0xF600},
    0xF800,
    DenoiseMap::Last::Control};

}  // namespace

// Reading the temperature also refreshes the cooler's feedback, so it is more than a query. The
// output is set only when both the reading and the feedback write succeed.
HRESULT CooledSwirDriver::bGetTemperature(int16_t& temperature) {
  const auto lock = Lock();
  if (latchesThermometer_) {
    RETURN_IF_FAILED(WriteRegTable({swir::kThermometer.Set(0x32), swir::kThermometer.Set(0x33)}));
  }
  int16_t eighths = 0;
  RETURN_IF_FAILED(ReadThermometer(kThermometerLow, kThermometerHigh, eighths));
  // The cooler regulates by the sensor's temperature.
  const uint16_t feedback = CoolerFeedback(eighths);
  RETURN_IF_FAILED(WriteRegTable({{kCoolerThermometer, feedback}, {kCoolerThermometer, feedback}}));
  temperature = TenthsOfEighths(eighths);
  return S_OK;
}

int CooledSwirDriver::bGetTecVoltage() {
  const auto lock = Lock();
  uint16_t voltage = 0;
  // A reading is never negative, so -1 can only mean a failed read.
  return SUCCEEDED(ReadSensorReg(kTecVoltage, voltage)) ? voltage : -1;
}

HRESULT CooledSwirDriver::bSetSharpen(int strength, int /*radius*/, int /*threshold*/) {
  const auto lock = Lock();
  // Truncates, so strengths 0 to 2 all give level 0, and 100 gives 33.
  const int level = static_cast<uint16_t>(strength) / kSharpenDivisor;
  return WriteRegTable({{kSharpen[0], level}, {kSharpen[1], level}});
}

HRESULT CooledSwirDriver::bSetDenoise(uint8_t level) { return bWriteRegBulk(DenoiseRegisters(kDenoise, level)); }

HRESULT CooledSwirDriver::WriteModeTable() {
  const bool binned = Resolution() == 1;
  // 0x03 is the mask that Regions would compute for a single region; the binned readout selects
  // none. The window written afterwards covers the whole resolution, so a smaller one has to be
  // set after this.
  RETURN_IF_FAILED(WriteRegTable({swir::kWindowMask.Set(binned ? 0 : swir::kWindowZeroAlone),
                                  swir::kReadoutMode.Set(binned ? swir::kBinnedReadout : 0),
                                  {kBinnedBoard, binned}}));
  return WriteWindow(GetResolution(), 0, 0);
}

HRESULT CooledSwirDriver::WriteFrameLayout(Send memory) {
  const auto pixels = static_cast<uint32_t>(window_.Area());
  const bool deep = Is16BitPipeline();
  FirstFailure result;
  result += LayOutFrameMemory(deep ? 2 * pixels : pixels, kFrameHeadroom, memory);
  // The frame and 64 bytes more, in words of eight bytes.
  const uint32_t words = deep ? (pixels + 32) >> 2 : (pixels + 64) >> 3;
  // Splits the count into its low six bits, the next sixteen and what lies above. An 8-bit 640 x
  // 512 frame has 40968 words: rest 8, packets 640, high part 0.
  result += WriteRegTable(
      {{swir::kFrameRest, words & 0x3F}, {swir::kFramePackets, words >> 6}, {swir::kFramePacketsHigh, words >> 22}});
  return result;
}

HRESULT CooledSwirDriver::SetOutputPause(bool pause) { return Write(kIoSwitch, pause); }

// No result is checked, so a failed write does not keep the fan and the cooler from being switched
// off.
void CooledSwirDriver::StopSensor() {
  Write(swir::kStandby.Set(1));
  Sleep(kCoolerPauseMs);
  bSensorEnable(false);
  const CoolerMap& cooler = traits_.cooler;
  WriteRegTable({WaitMs(kCoolerPauseMs), {cooler.fanOff, 0}, WaitMs(kCoolerPauseMs), {cooler.tecOff, 0}});
}

HRESULT PrimedSwirDriver::Prime() {
  RETURN_IF_FAILED(bSetExpoTime(kPrimingExposureUs));
  // With a burst count of 2, one pulse releases both frames. The configured count is restored in
  // the same list, and CallExpoBoth then replaces the short exposure.
  RETURN_IF_FAILED(
      bWriteRegBulk(RegList{{reg::kBurstCount, 2}}.Append(kTriggerPulse).Add(reg::kBurstCount, BurstCounter())));
  return Host().CallExpoBoth();
}

HRESULT PrimedSwirDriver::bStartStream() {
  const auto lock = Lock();
  if (!IsVideoMode()) {
    RETURN_IF_FAILED(ArmTrigger(true));
    // Prime's pulse needs the software source; ArmTriggerSource follows once the two frames are
    // released, and the final flush discards them.
    RETURN_IF_FAILED(WriteTriggerSource(kSoftwareTriggerSource));
    RETURN_IF_FAILED(Prime());
    RETURN_IF_FAILED(ArmTriggerSource());
    Sleep(10);
  }
  return bFlush();
}

HRESULT PrimedSwirDriver::bSetTrigger(TriggerMode previous) {
  // armsFromVideoOnly stays false, so the sensor is armed again on changes between software and
  // external too.
  return SwitchTrigger(
      previous,
      {.prime = [this](TriggerMode /*mode*/) { return Prime(); }, .settlesSoftware = true, .settlesExternal = true});
}

HRESULT PrimedSwirDriver::bTrigger(uint16_t count) {
  const auto lock = Lock();
  if (count != kTriggerCancel) return FireTrigger(Send::Pairs, count);
  RETURN_IF_FAILED(Halt());
  // Cancelling drops the FPGA's trigger and arms it again, leaving the sensor's own trigger
  // readout as it was. The flush comes before the resume, so frames left from the cancelled
  // trigger are not delivered.
  RETURN_IF_FAILED(WriteRegTable({WaitMs(10), {reg::kTriggerArm, 0}, WaitMs(10), {reg::kTriggerArm, 1}}));
  RETURN_IF_FAILED(bFlush());
  RETURN_IF_FAILED(Resume());
  Sleep(10);
  return S_OK;
}

}  // namespace orvex
