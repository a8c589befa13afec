/*
 * Translates numbered IO requests for the camera's four lines into register reads and writes over
 * the USB link. IoControl takes the device lock and sends odd types to Get and even ones to Set;
 * both handle the special cases in a switch and leave the rest to a table of plain settings. Some
 * settings are also kept in members, because several lines share one register or table write, or
 * because a later request depends on them. The trigger delay, for example, depends on the stored
 * trigger, counter and PWM sources, so these should be set before it.
 */
#include "sdk/usb/cio_usb.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "sdk/usb/registers.h"

namespace orvex {
namespace {

// All registers are named by the address that they are written at, also those that can only be read.
constexpr uint16_t kInputActivation = 0xEC02;
constexpr uint16_t kGpioDirection = 0xEC04;  ///< A bit for each of lines 2 and 3 that is an output.
constexpr uint16_t kCounterSource = 0xEC07;
constexpr uint16_t kCounterValue = 0xEC08;
constexpr uint16_t kPwmSource = 0xEC09;
// Indexed by the slot that TriggerDelaySlot returns: 0 to 2 for the input lines, 3 for the
// software trigger.
constexpr std::array<Reg32, 4> kTriggerDelay{{{0xEC11, 0xEC12}, {0xEC13, 0xEC14}, {0xEC15, 0xEC16}, {0xEC17, 0xEC18}}};
constexpr Reg32 kStrobeDuration{0xEC1E, 0xEC1F};
// Bit `line - 1` is set for an output that is not inverted, the opposite of what the inverter
// setting reports.
constexpr uint16_t kUprightOutputs = 0xEC22;
constexpr uint16_t kUserValue = 0xEC23;
constexpr uint16_t kCounterReset = 0xEC27;
constexpr uint16_t kInputState = 0xEC4B;  ///< A bit for each of lines 0, 2 and 3.
constexpr uint16_t kUartEnable = 0xEC56;
constexpr uint16_t kUartLineMode = 0xEC57;
constexpr uint16_t kUartSend = 0xEC58;
constexpr uint16_t kUartLineModeInverse = 0xEC59;
constexpr uint16_t kUartReceive = 0xEC60;
constexpr uint16_t kEffectiveCount = 0xEC86;

/// A register for each line; 0 where the line has none.
using PerLine = std::array<uint16_t, 4>;
constexpr PerLine kDebounceTime{0xEC0B, 0, 0xEC0D, 0xEC0F};
constexpr PerLine kOutputMode{0, 0xEC19, 0xEC1A, 0xEC1B};
constexpr PerLine kUserPulse{0, 0xEC75, 0xEC78, 0xEC7B};  ///< The first of three.
constexpr PerLine kTriggerCount{0xEC80, 0xEC82, 0xEC81, 0xEC82};
constexpr PerLine kDebouncedCount{0xEC83, 0, 0xEC84, 0xEC85};

// A line out of range gives 0, just as one without the register does. Read takes address 0 to mean
// that there is nothing to read and answers 0 with success.
constexpr uint16_t OfLine(const PerLine& registers, uint32_t line) {
  return line < registers.size() ? registers[line] : 0;
}

/// A setting that is read from one register and, unless `CIoUsb::Set` knows better, simply written to it.
struct PlainSetting {
  uint32_t getType;  ///< The type after it sets.
  uint16_t address;
  bool isSwitch = false;
};

// Get finds its type here directly, and Set looks for its type minus one. A type that has its own
// case in either switch never reaches this table there, so an entry may serve reading alone, as
// the trigger source does.
constexpr PlainSetting kPlainSettings[] = {
    {ORVEX_IO_GET_INPUT_ACTIVATION, kInputActivation},
    {ORVEX_IO_GET_TRIGGER_SOURCE, reg::kTriggerSource},
    {ORVEX_IO_GET_BURST_COUNTER, reg::kBurstCount},
    {ORVEX_IO_GET_COUNTER_SOURCE, kCounterSource},
    {ORVEX_IO_GET_COUNTER_VALUE, kCounterValue},
    {ORVEX_IO_GET_PWM_SOURCE, kPwmSource},
    {ORVEX_IO_GET_USER_VALUE, kUserValue},
    {ORVEX_IO_GET_UART_ENABLE, kUartEnable},
    {ORVEX_IO_GET_UART_BAUD_RATE, 0xEC55},
    {ORVEX_IO_GET_UART_LINE_MODE, kUartLineMode},
    {ORVEX_IO_GET_EXPO_ACTIVE_MODE, 0xEC61, true},
    {ORVEX_IO_GET_EXPO_START_LINE, 0xEC67},
    {ORVEX_IO_GET_EXPO_END_LINE, 0xEC68},
    {ORVEX_IO_GET_EXEVT_ACTIVE_MODE, 0xEC77, true},
    {ORVEX_IO_GET_OUTPUT_COUNTER_VALUE, 0xEC37},
};

const PlainSetting* FindPlainSetting(uint32_t getType) {
  const auto* found = std::ranges::find(kPlainSettings, getType, &PlainSetting::getType);
  return found == std::end(kPlainSettings) ? nullptr : found;
}

constexpr uint32_t kCanBeInput = 1;
constexpr uint32_t kCanBeOutput = 2;
constexpr std::array<uint32_t, 4> kLineFormat{5, 5, 2, 2};

// These two values are trigger sources, not lines: TriggerDelaySlot replaces them with the line
// that feeds the counter or the PWM.
constexpr uint8_t kCounterTriggerSource = 3;
constexpr uint8_t kPwmTriggerSource = 4;
constexpr size_t kInputLines = 3;

constexpr bool IsOutputLine(uint32_t line) { return line >= 1 && line <= 3; }
constexpr bool IsGpioLine(uint32_t line) { return line == 2 || line == 3; }

/// Which of high time, low time and number an IO type gets or sets.
constexpr size_t PulseSettingOf(uint32_t type) { return (type - ORVEX_IO_GET_USER_PULSE_HIGH) / 2; }

// Changes one bit and keeps the others: word 0b01 with bit 1 set gives 0b11. The shift binds
// tighter than the `|`, so `set` moves to its place before it is merged.
constexpr uint16_t WithBit(uint32_t word, uint32_t bit, bool set) {
  return static_cast<uint16_t>((word & ~(1U << bit)) | uint32_t{set} << bit);
}

}  // namespace

CIoUsb::CIoUsb(UsbLink& device, double clkPerUs, bool bidirectionalGpio)
    : device_(device), clkPerUs_(clkPerUs), bidirectionalGpio_(bidirectionalGpio) {}

// The lock is held until the return, so the read and the write of a setting such as the GPIO
// direction form one step for other users of the lock. `out` is written only by a get that
// succeeded and may be null; `value` matters only to a set.
HRESULT CIoUsb::IoControl(uint32_t line, uint32_t type, uint32_t value, int32_t* out) {
  const auto lock = device_.Lock();
  if (type % 2 == 0) return Set(line, type, value);
  uint32_t read = 0;
  RETURN_IF_FAILED(Get(line, type, read));
  if (out) *out = static_cast<int32_t>(read);
  return S_OK;
}

// `value` is 0 on entry, which is the answer for a line that lacks the setting.
HRESULT CIoUsb::Get(uint32_t line, uint32_t type, uint32_t& value) {
  switch (type) {
    case ORVEX_IO_GET_SUPPORTED_MODE: value = SupportedMode(line); return S_OK;
    case ORVEX_IO_GET_GPIO_DIR: return GetGpioDir(line, value);
    case ORVEX_IO_GET_FORMAT:
      if (line < kLines) value = kLineFormat[line];
      return S_OK;
    case ORVEX_IO_GET_OUTPUT_INVERTER:
      if (!IsOutputLine(line)) return S_OK;
      // The register marks upright outputs, so the bit is flipped to answer whether the line is
      // inverted.
      RETURN_IF_FAILED(ReadBit(kUprightOutputs, line - 1, value));
      value ^= 1;
      return S_OK;
    case ORVEX_IO_GET_DEBOUNCER_TIME: return Read(OfLine(kDebounceTime, line), value);
    // A trigger source without a delay slot reads as a delay of 0, with success.
    case ORVEX_IO_GET_TRIGGER_DELAY: {
      const std::optional<size_t> slot = TriggerDelaySlot();
      return slot ? ReadTime(kTriggerDelay[*slot], value) : S_OK;
    }
    case ORVEX_IO_GET_OUTPUT_MODE: return Read(OfLine(kOutputMode, line), value);
    case ORVEX_IO_GET_STROBE_DELAY_MODE: value = strobeDelayMode_; return S_OK;
    // The mode, which is held in memory only, decides which of the two delay registers is meant.
    case ORVEX_IO_GET_STROBE_DELAY_TIME:
      return ReadTime(strobeDelayMode_ ? reg::kStrobeDelay1 : reg::kStrobeDelay0, value);
    case ORVEX_IO_GET_STROBE_DURATION: return ReadTime(kStrobeDuration, value);
    case ORVEX_IO_GET_USER_VALUE: return Read(kUserValue, value, 0b111);
    case ORVEX_IO_GET_INPUT_STATE:
      if (line != 0 && !IsGpioLine(line)) return E_INVALIDARG;
      return ReadBit(kInputState, line == 0 ? 0 : line - 1, value);
    case ORVEX_IO_GET_USER_PULSE_HIGH:
    case ORVEX_IO_GET_USER_PULSE_LOW:
    case ORVEX_IO_GET_USER_PULSE_NUMBER:
      // Answered from the values last written successfully, without a register read.
      if (line < kLines) value = userPulse_[line][PulseSettingOf(type)];
      return S_OK;
    case ORVEX_IO_GET_TRIGGER_COUNT: return Read(OfLine(kTriggerCount, line), value);
    case ORVEX_IO_GET_DEBOUNCED_COUNT: return Read(OfLine(kDebouncedCount, line), value);
    case ORVEX_IO_GET_EFFECTIVE_COUNT: return Read(kEffectiveCount, value);
    default:
      const PlainSetting* setting = FindPlainSetting(type);
      return setting ? Read(setting->address, value) : E_NOTIMPL;
  }
}

// `word` holds the low 16 bits of `value`, while `on` tests all 32. A counter value of 65536
// therefore becomes 0 and is rejected, but as a switch it would mean on.
HRESULT CIoUsb::Set(uint32_t line, uint32_t type, uint32_t value) {
  const auto word = static_cast<uint16_t>(value);
  const bool on = value != 0;
  switch (type) {
    case ORVEX_IO_SET_GPIO_DIR: return SetGpioDir(line, on);
    case ORVEX_IO_SET_OUTPUT_INVERTER: return SetOutputInverter(line, on);
    case ORVEX_IO_SET_DEBOUNCER_TIME: return SetDebouncerTime(line, word);
    case ORVEX_IO_SET_TRIGGER_SOURCE: return PutTriggerSource(static_cast<uint8_t>(value));
    case ORVEX_IO_SET_TRIGGER_DELAY: return SetTriggerDelay(value);
    case ORVEX_IO_SET_BURST_COUNTER: return SetBurstCounter(word);
    // The copy is what TriggerDelaySlot consults when the counter is the trigger source; the PWM
    // source below is kept for the same reason.
    case ORVEX_IO_SET_COUNTER_SOURCE: counterSource_ = word; return device_.Write(kCounterSource, word);
    case ORVEX_IO_SET_COUNTER_VALUE: return word == 0 ? E_INVALIDARG : device_.Write(kCounterValue, word);
    case ORVEX_IO_SET_RESET_COUNTER:
      // The 0 ahead of the 1 makes the register rise whatever it held before, and the last 0
      // leaves it ready for the next reset.
      return device_.WriteRegTable({{kCounterReset, 0}, {kCounterReset, 1}, {kCounterReset, 0}});
    case ORVEX_IO_SET_PWM_SOURCE: pwmSource_ = word; return device_.Write(kPwmSource, word);
    // The check also guards the array index, since kOutputMode has just four elements.
    case ORVEX_IO_SET_OUTPUT_MODE: return IsOutputLine(line) ? device_.Write(kOutputMode[line], word) : E_INVALIDARG;
    // Writes nothing to the camera. The new mode takes effect there with the next strobe delay
    // time, which fills one delay and clears the other.
    case ORVEX_IO_SET_STROBE_DELAY_MODE: strobeDelayMode_ = on; return S_OK;
    case ORVEX_IO_SET_STROBE_DELAY_TIME: return SetStrobeDelayTime(value);
    case ORVEX_IO_SET_STROBE_DURATION: return WriteTime(kStrobeDuration, value);
    case ORVEX_IO_SET_UART_ENABLE:
      // The UART takes over both general-purpose lines.
      return device_.WriteRegTable({{kGpioDirection, 0}, {kUartEnable, word}});
    case ORVEX_IO_SET_UART_LINE_MODE: return device_.WriteRegTable({{kUartLineMode, on}, {kUartLineModeInverse, !on}});
    case ORVEX_IO_SET_OUTPUT_PAUSE: return SetOutputPause(on);
    case ORVEX_IO_SET_USER_PULSE_HIGH:
    case ORVEX_IO_SET_USER_PULSE_LOW:
    case ORVEX_IO_SET_USER_PULSE_NUMBER: return SetUserPulse(line, PulseSettingOf(type), value);
    default:
      // A set type is its get type plus one, so subtracting one gives the key of the table.
      // Switches are written as 0 or 1 whatever nonzero value was passed.
      const PlainSetting* setting = FindPlainSetting(type - 1);
      return setting ? device_.Write(setting->address, setting->isSwitch ? uint16_t{on} : word) : E_NOTIMPL;
  }
}

// Takes the address that the register is written at and lets ReadBack turn it into the one to read
// from. Address 0 causes no transfer and gives 0. On failure `value` keeps what it held.
HRESULT CIoUsb::Read(uint16_t address, uint32_t& value, uint16_t mask) {
  uint16_t word = 0;
  if (address != 0) RETURN_IF_FAILED(device_.ReadRegister(reg::ReadBack(address), word));
  value = word & mask;
  return S_OK;
}

HRESULT CIoUsb::ReadBit(uint16_t address, uint32_t bit, uint32_t& value) {
  RETURN_IF_FAILED(Read(address, value));
  value = (value >> bit) & 1;
  return S_OK;
}

// Joins the halves into a tick count and rounds to the nearest microsecond. With 48 ticks per
// microsecond, halves of 1 and 0 make 65536 ticks, or 1365.33, and give 1365. `microseconds` is
// written only when both reads succeed.
HRESULT CIoUsb::ReadTime(Reg32 halves, uint32_t& microseconds) {
  uint32_t high = 0;
  uint32_t low = 0;
  RETURN_IF_FAILED(Read(halves.high, high));
  RETURN_IF_FAILED(Read(halves.low, low));
  microseconds = static_cast<uint32_t>(std::llround((high << 16 | low) / clkPerUs_));
  return S_OK;
}

HRESULT CIoUsb::WriteTime(Reg32 halves, uint32_t microseconds) {
  return device_.WriteRegTable(RegList().Add(halves, Ticks(microseconds)));
}

uint32_t CIoUsb::SupportedMode(uint32_t line) const {
  if (bidirectionalGpio_ && IsGpioLine(line)) return kCanBeInput | kCanBeOutput;
  return line == 1 || line == 3 ? kCanBeOutput : kCanBeInput;
}

// The register is read only for lines that can change direction. For the others the answer follows
// from SupportedMode.
HRESULT CIoUsb::GetGpioDir(uint32_t line, uint32_t& output) {
  if (bidirectionalGpio_ && IsGpioLine(line)) return ReadBit(kGpioDirection, line - 2, output);
  output = SupportedMode(line) == kCanBeOutput;
  return S_OK;
}

HRESULT CIoUsb::SetGpioDir(uint32_t line, bool output) {
  if (!IsGpioLine(line)) return S_FALSE;
  uint32_t directions = 0;
  RETURN_IF_FAILED(Read(kGpioDirection, directions, 0b11));
  return device_.Write(kGpioDirection, WithBit(directions, line - 2, output));
}

HRESULT CIoUsb::SetOutputInverter(uint32_t line, bool inverted) {
  if (IsOutputLine(line)) uprightOutputs_ = WithBit(uprightOutputs_, line - 1, !inverted);
  return device_.Write(kUprightOutputs, uprightOutputs_);
}

HRESULT CIoUsb::SetDebouncerTime(uint32_t line, uint16_t time) {
  if (line < kLines) debounceTime_[line] = time;
  RegList list;
  for (size_t i = 0; i < kLines; ++i) {
    if (kDebounceTime[i] != 0) list.Add(kDebounceTime[i], debounceTime_[i]);
  }
  return device_.WriteRegTable(list);
}

// The counter and the PWM have no delay of their own: they use that of the line that feeds them.
std::optional<size_t> CIoUsb::TriggerDelaySlot() const {
  // With the counter as source (3) and counterSource_ at 2, the slot is 2. With the PWM as source
  // (4) and pwmSource_ at 3, there is none, because 3 is not an input line. The software trigger
  // returns kInputLines, the slot just past those of the lines.
  size_t source = device_.GetTriggerSource();
  if (source == kSoftwareTriggerSource) return kInputLines;
  if (source == kCounterTriggerSource) {
    source = counterSource_;
  } else if (source == kPwmTriggerSource) {
    source = pwmSource_;
  }
  return source < kInputLines ? std::optional(source) : std::nullopt;
}

// Delays are stored in ticks for each slot, and the whole set is written each time. Without a slot
// for the current source the stored delays are sent again unchanged, and the call can still
// succeed.
HRESULT CIoUsb::SetTriggerDelay(uint32_t microseconds) {
  if (const auto slot = TriggerDelaySlot()) triggerDelayTicks_[*slot] = static_cast<uint32_t>(Ticks(microseconds));
  RegList list;
  for (size_t i = 0; i < kDelayedSources; ++i) list.Add(kTriggerDelay[i], triggerDelayTicks_[i]);
  return device_.WriteRegTable(list);
}

// The delay that the mode does not use is set to 0, so that after success at most one of the two
// is in force. If the first write fails, the second is not tried.
HRESULT CIoUsb::SetStrobeDelayTime(uint32_t microseconds) {
  RETURN_IF_FAILED(WriteStrobeDelay1(strobeDelayMode_ ? microseconds : 0));
  return WriteStrobeDelay0(strobeDelayMode_ ? 0 : microseconds);
}

HRESULT CIoUsb::WriteStrobeDelay0(uint32_t microseconds) { return WriteTime(reg::kStrobeDelay0, microseconds); }
HRESULT CIoUsb::WriteStrobeDelay1(uint32_t microseconds) { return WriteTime(reg::kStrobeDelay1, microseconds); }
HRESULT CIoUsb::SetOutputPause(bool pause) { return device_.Write(reg::kOutputPause, pause); }

HRESULT CIoUsb::SetUserPulse(uint32_t line, size_t setting, uint32_t value) {
  if (!IsOutputLine(line)) return E_INVALIDARG;
  RETURN_IF_FAILED(device_.Write(static_cast<uint16_t>(kUserPulse[line] + setting), value));
  userPulse_[line][setting] = value;
  return S_OK;
}

// A count of 0 is refused before anything is written, and burstCounter_ changes only once the
// camera has accepted the new count.
HRESULT CIoUsb::SetBurstCounter(uint16_t count) {
  if (count == 0) return E_INVALIDARG;
  RETURN_IF_FAILED(device_.Write(reg::kBurstCount, count));
  burstCounter_ = count;
  return S_OK;
}

// Only records the source, without a register write. PutTriggerSource records and writes it, and
// WriteTriggerSource writes without recording.
HRESULT CIoUsb::SetTriggerSource(uint8_t source) {
  device_.StoreTriggerSource(source);
  return S_OK;
}

// The source is recorded first, so it stays recorded even when the write fails.
HRESULT CIoUsb::PutTriggerSource(uint8_t source) {
  device_.StoreTriggerSource(source);
  return WriteTriggerSource(source);
}

HRESULT CIoUsb::WriteTriggerSource(uint8_t source) { return device_.Write(reg::kTriggerSource, source); }

// Sends one byte per register write and holds the lock throughout, so that no other holder of it
// comes between the bytes. Returns the number of bytes, or the negative failure code of the first
// write that fails; the bytes before that one have already been written.
int CIoUsb::UartWrite(std::span<const uint8_t> data) {
  const auto lock = device_.Lock();
  for (const uint8_t byte : data) {
    RETURN_IF_FAILED(device_.Write(kUartSend, byte));
    std::this_thread::yield();
  }
  return static_cast<int>(data.size());
}

// One call reads one register word and so returns two bytes at most, low byte first: 0x4241 gives
// 0x41, then 0x42. An empty buffer returns 0 before the register is touched, and a failed read
// returns its negative code.
int CIoUsb::UartRead(std::span<uint8_t> buffer) {
  if (buffer.empty()) return 0;
  uint32_t word = 0;
  RETURN_IF_FAILED(Read(kUartReceive, word));
  const size_t count = std::min(buffer.size(), sizeof(uint16_t));
  for (size_t i = 0; i < count; ++i) buffer[i] = static_cast<uint8_t>(word >> (8 * i));
  return static_cast<int>(count);
}

}  // namespace orvex
