/*
 * Turns exposure, frame rate, gain and region into register values, and runs the trigger sequences
 * that the drivers built on it share. Register addresses that depend on the board come from
 * board_, while the second class uses fixed addresses of the first board. The methods meet in
 * shared state: WriteWindow sets window_, WriteLineExtra sets lineLength_, and the timing and
 * packing read window_ and vmaxMin_. A driver must therefore store a new region and renew vmaxMin_
 * before it asks for timing. Rearm and the trigger sequences go back through the host to restore
 * the exposure.
 */
#include "sdk/models/families/mdl04_base.h"

#include <cmath>

#include "common/byte_io.h"
#include "sdk/base/model.h"
#include "sdk/models/common/sensor_timing.h"
#include "sdk/usb/first_failure.h"

namespace orvex::mdl04 {
namespace {

constexpr uint16_t kScanReversed = 0x0400;
constexpr uint32_t kMostBlankLines = 0xFFFF;
/// Tenths of a frame times samples of one byte that USB 2.0 carries in a second.
constexpr uint32_t kSlowLinkRate = 330'000'000;

constexpr uint16_t kFrameRest = 0x5A00;
constexpr Reg32 kFrameBlocks{0x5E00, 0x5C00};

// The first board.
constexpr uint16_t kFirstSensorRow = 0x8000;
constexpr uint16_t kReadoutLines = 0x6200;
constexpr uint16_t kBinning = 0x8200;
constexpr uint16_t kBinningMethod = 0x8400;
constexpr Reg32 kStepGap{0xEC38, 0xEC39};
constexpr Reg32 kStepLines{0xEC41, 0xEC42};
constexpr Reg32 kStepExposure{0xEC45, 0xEC46};
constexpr uint8_t kReadPower = 0x90;
constexpr float kMilliwattsPerCount = 2.5012217F;

constexpr DenoiseMap kDenoise{
    {0xA000, 0xB200, 0xB400, 0xB600, 0xB800, 0xBA00, 0xBC00, 0xBE00, 0xC000, 0xC200, 0xC400, 0xC600, 0xC800, 0xCA00,
     0xCC00, 0xCE00, 0xD000, 0xD200, 0xD400, 0xD600, 0xD800, 0xDA00, 0xDC00, 0xDE00, 0xF000, 0xF200, 0xF400, 0xF600},
    0xF800,
    DenoiseMap::Last::Control};

}  // namespace

// The analog part takes steps of 50 percent up to 31, and the digital part rises only from step 33
// on. So 300 percent is step 4 and gives 4 and 34, and 1900 is step 36 and gives 31 and 38. A
// percentage below 100 ends at the lower limits.
GainSteps GainSteps::Of(uint16_t percent) {
  const int steps = (percent - 100) / 50;
  return {static_cast<uint16_t>(std::clamp(steps, 1, 31)), static_cast<uint16_t>(std::clamp(steps, 32, 40) + 2)};
}

// Arming first withdraws the frame request and flushes, so that no free-running frame is taken for
// a triggered one. The way back disarms before it requests frames again, and Rearm sends the
// exposure anew.
HRESULT Base::WriteTriggerMode(bool on) {
  if (on) {
    RETURN_IF_FAILED(WriteRegTable({{board_.frameRequest, 0}, WaitMs(1)}));
    RETURN_IF_FAILED(bFlush());
    return Write(reg::kTriggerArm, 1);
  }
  RETURN_IF_FAILED(Write(reg::kTriggerArm, 0));
  RETURN_IF_FAILED(bFlush());
  RETURN_IF_FAILED(WriteRegTable({{board_.frameRequest, 0}, {board_.frameRequest, kTriggerContinuous}}));
  return Rearm(0);
}

HRESULT Base::Rearm(uint16_t settleMs) {
  Sleep(settleMs);
  RETURN_IF_FAILED(Write(board_.rearm, 1));
  return Host().CallExpoBoth();
}

// Going through video mode first gives a known state. The pulse is fired with the priming exposure
// under the software source, and the stored exposure is back before the real source is armed.
HRESULT Base::ArmAtStart(Send how, const RegList& pulse) {
  RETURN_IF_FAILED(WriteTriggerMode(false));
  Sleep(1);
  RETURN_IF_FAILED(WriteTriggerMode(true));
  RETURN_IF_FAILED(WriteTriggerSource(kSoftwareTriggerSource));
  RETURN_IF_FAILED(WriteRegTable({{board_.frameRequest, 1}, {board_.rearm, 1}}));
  RETURN_IF_FAILED(bSetExpoTime(kPrimingExposure));
  RETURN_IF_FAILED(Write(how, pulse));
  Sleep(50);
  RETURN_IF_FAILED(Host().CallExpoBoth());
  RETURN_IF_FAILED(ArmTriggerSource());
  return Write(reg::kTriggerMix, GetTriggerMix());
}

// The burst count is set to one for the pulse and then restored, as is the exposure, even if a
// step before has failed.
HRESULT Base::PrimeOnce(uint16_t frames, Send how) {
  FirstFailure result;
  result += WriteRegTable({{board_.frameRequest, frames}, {board_.rearm, 1}});
  result += bSetExpoTime(kPrimingExposure);
  result += Write(how, RegList{{reg::kBurstCount, 1}}.Append(kTriggerPulse));
  result += Host().CallExpoBoth();
  return result += SetBurstCounter(BurstCounter());
}

// The gap is the part of the frame before the exposure: 100 lines in a frame of 1000 at 560 ticks
// leave 504000. An exposure as long as the frame or longer gets one line, which also keeps the
// unsigned difference from wrapping.
uint32_t Base::GapTicks(uint32_t linePeriod, uint32_t lines, uint32_t frameLines) const {
  return linePeriod * (lines < frameLines ? frameLines - lines : 1);
}

// The rate sets the frame length, but not below vmaxMin_, so the subtraction cannot wrap. If the
// rate asks for 1500 lines and vmaxMin_ is 1060, 440 are blank. An exposure longer than the frame
// needs no blank lines, and one that rounds to zero counts as one line.
FrameTiming Base::TimeFrame(uint32_t time, uint32_t linePeriod) {
  const auto lines = static_cast<uint32_t>(std::llround(time * ClkPerUs() / linePeriod));
  const uint32_t frameLines = std::max(FrameReciprocal(ClkPerUs(), linePeriod, Precise()), vmaxMin_);
  const uint32_t blank = lines <= frameLines ? std::min(frameLines - vmaxMin_, kMostBlankLines) : 0;
  return {std::max(lines, 1U), frameLines, blank, GapTicks(linePeriod, std::max(lines, 1U), frameLines)};
}

uint32_t Base::MaxRate(uint32_t linePeriod) const {
  const uint32_t rate = FrameReciprocal(ClkPerUs(), linePeriod, vmaxMin_);
  if (IsFastLink()) return rate;
  // The full sensor width counts here even for a narrower window. A frame of 1,000,000 bytes is
  // held to 330, or 33 frames a second.
  return std::min(rate, kSlowLinkRate / FrameBytes({kSensorSize.width, window_.height}, Is16BitPipeline()));
}

uint32_t Base::MinRate(uint32_t linePeriod) const {
  return FrameReciprocal(ClkPerUs(), linePeriod, vmaxMin_ + kMostBlankLines);
}

HRESULT Base::WriteLineExtra(uint32_t ticks) {
  const auto lock = Lock();
  // More would not fit the register, and the timing would be worked out for a line that the camera does not have.
  if (ticks > UINT16_MAX) return E_INVALIDARG;
  lineLength_ = ticks;
  return Write(board_.lineExtra, ticks);
}

// The size goes in as blocks of 512 bytes and a rest in units of eight: 1,000,000 bytes and the
// trailer make 1953 blocks and a rest of 16.
HRESULT Base::WriteFramePacking() {
  constexpr uint32_t kPackedTrailerBytes = 64;
  const uint32_t bytes = FrameBytes(window_, Is16BitPipeline()) + kPackedTrailerBytes;
  return WriteRegTable(
      {{kFrameRest, bytes % 512 / 8}, {kFrameBlocks.low, bytes / 512}, {kFrameBlocks.high, bytes / 512 >> 16}});
}

// The low gain is split: 7 puts 1 in the top register and 3 in bits 14 and 15 of the bottom one.
// That register also holds the scan direction, which must be added here, or a change of gain would
// undo it.
RegList Base::GainWrites(const GainBase& base, HdrGains gains, uint16_t digital) const {
  return {{kHighGain, base.high + (gains.high << 4)},
          {kLowGainTop, base.lowTop + (gains.low >> 2)},
          {kLowGainBottom, base.lowBottom + ((gains.low & 3) << 14) + (scanReversed_ ? kScanReversed : 0)},
          {kDigitalGain, (digital << 10) + 0x1F1}};
}

HRESULT Base::WriteScanDirection(int32_t direction) {
  constexpr int32_t kReverse = 1;
  constexpr int32_t kAlternate = 2;
  const auto lock = Lock();
  uint16_t word = 0;
  // The word is read back so that the gain bits beside the direction bit survive. scanReversed_
  // changes only after the write has succeeded.
  RETURN_IF_FAILED(ReadRegister(board_.lowGainReadBack, word));
  const bool reversed = direction == kReverse;
  RETURN_IF_FAILED(Write(board_.send, {{kLowGainBottom, reversed ? word | kScanReversed : word & ~kScanReversed},
                                       {board_.scanMode, reversed || direction == kAlternate ? direction : 0}}));
  scanReversed_ = reversed;
  return S_OK;
}

HRESULT Base::ReadScanDirection(int32_t& direction) {
  uint16_t value = 0;
  RETURN_IF_FAILED(ReadRegister(board_.scanDirection, value));
  direction = value;
  return S_OK;
}

void Base::ReadThermometerRecord(uint32_t tag, uint32_t gap) {
  std::array<uint8_t, 4> record{};
  if (!ReadTaggedRecord(tag, "ZQV", record, gap)) return;
  tempSlope_ = LoadLe<uint16_t>(&record[0]);
  tempOffset_ = LoadLe<uint16_t>(&record[2]);
}

HRESULT Base::ReadTemperature(int16_t& temperature) {
  const auto lock = Lock();
  uint16_t raw = 0;
  RETURN_IF_FAILED(ReadRegister(board_.temperature, raw));
  // The product needs 64 bits, since two 16-bit factors can exceed 32 signed ones. A slope of 500,
  // a raw 2000 and an offset of 700 give 300.
  temperature = static_cast<int16_t>(int64_t{tempSlope_} * raw / 1000 - tempOffset_);
  return S_OK;
}

HRESULT FirstBoardDriver::bSetDenoise(uint8_t level) { return bWriteRegBulk(DenoiseRegisters(kDenoise, level)); }

HRESULT FirstBoardDriver::bGetPower(int32_t& milliwatts) {
  uint16_t word = 0;
  RETURN_IF_FAILED(QueryWord(kReadPower, Scramble(0), Scramble(0), word));
  // The reading lies in the upper twelve bits: 0x1900 is a count of 400 and gives 1000 mW.
  milliwatts = static_cast<int32_t>(static_cast<float>(word >> 4) * kMilliwattsPerCount);
  return S_OK;
}

// The FIFO is held while depth and timing change, and released at the end even if a step failed.
HRESULT FirstBoardDriver::bSetPixelFormat(bool deep) {
  const auto lock = Lock();
  FirstFailure result;
  result += WriteRegTable({{board_.fifoHold, 1}, {reg::kDeepOutput, deep}});
  result += Retime();
  return result += WriteRegTable({WaitMs(1), {board_.fifoHold, 0}});
}

HRESULT FirstBoardDriver::WriteWindow(const Rect& window, int32_t firstRow, uint32_t readoutLines) {
  window_ = window.Extent();
  return WriteRegTable({{kFirstCrop.y, window.top},
                        {kFirstCrop.height, window_.height * Binning()},
                        {kFirstCrop.x, window.left},
                        {kFirstCrop.width, window_.width},
                        {kFirstSensorRow, firstRow},
                        {kReadoutLines, readoutLines}});
}

HRESULT FirstBoardDriver::ApplyResolution() {
  FirstFailure result;
  // Goes to the bSetRoi of the concrete driver, so the timing follows as well, and a region chosen
  // earlier is replaced.
  result += bSetRoi({});
  return result += WriteRegTable({{kBinning, Resolution()}, {kBinningMethod, 0}});
}

HRESULT FirstBoardDriver::WriteSequencerStep(uint16_t index, uint32_t gapTicks, uint32_t lines, uint64_t ticks) {
  return WriteRegTable(
      RegList{{reg::kSequencerSlot, index}}.Add(kStepGap, gapTicks).Add(kStepLines, lines).Add(kStepExposure, ticks));
}

}  // namespace orvex::mdl04
