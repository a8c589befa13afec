/*
 * Carries out requests on the camera's IO lines, guided by one table that gives each setting its
 * range and traits. `ControlIoLine` finds the setting, checks that the camera offers it and that
 * the line exists, and then goes to `Read` or `Write`. `Write` checks the value, sends it to the
 * device and stores it in the configuration if the device accepts it. `RestoreIoLines` reads those
 * stored values and sends them through `ControlIoLine` again, so they pass the same checks as a
 * fresh request.
 */
#include "sdk/camera/io_lines.h"

#include <algorithm>
#include <string>

#include "sdk/base/log.h"

namespace orvex {
namespace {

/// The software trigger has a delay of its own, and for that alone counts as a line.
constexpr uint32_t kSoftwareTriggerLine = 4;
// The table's limit for trigger delay, strobe delay and strobe duration. All three are also
// `kWithinExposure`, so the longest exposure can lower it further.
constexpr uint32_t kLongestDelay = 5'000'000;
constexpr uint32_t kLastRow = 16384;

// What sets an IO setting apart.
constexpr uint8_t kStored = 1 << 0;          // Kept in the configuration.
constexpr uint8_t kCameraWide = 1 << 1;      // Belongs to no line.
// Checked in `Write` against the pipeline's exposure range at that moment, since that limit is not
// a constant the table could hold.
constexpr uint8_t kWithinExposure = 1 << 2;  // A time that must not exceed the longest exposure.
constexpr uint8_t kNeedsUart = 1 << 3;
constexpr uint8_t kNeedsExposureSignals = 1 << 4;

/// One setting. Its type writes it, and the odd type just below reads it.
struct IoLineType {
  uint32_t type;
  const char* name;
  uint32_t min;
  uint32_t max;
  uint8_t traits = 0;

  // True if any bit of `trait` is set, so a combination of traits asks for one of them, not for
  // all.
  bool Is(uint8_t trait) const { return (traits & trait) != 0; }
};

// The order matters to `RestoreIoLines`, which sends the stored rows from top to bottom and can
// give up partway through a line. The minimum of a stored row is also the value restored when the
// configuration has none, so a burst counter starts at 1. A row without `kStored` is sent to the
// device but not remembered.
constexpr IoLineType kIoLineTypes[] = {
    {ORVEX_IO_SET_GPIO_DIR, "GPIODIR", 0, 1, kStored},
    {ORVEX_IO_SET_FORMAT, "FORMAT", 0, 5, kStored},
    {ORVEX_IO_SET_OUTPUT_INVERTER, "OUTPUTINVERTER", 0, 1, kStored},
    {ORVEX_IO_SET_INPUT_ACTIVATION, "INPUTACTIVATION", 0, 3, kStored | kCameraWide},
    {ORVEX_IO_SET_DEBOUNCER_TIME, "DEBOUNCERTIME", 0, 20000, kStored},
    {ORVEX_IO_SET_TRIGGER_SOURCE, "TRIGGERSOURCE", 0, kSoftwareTriggerSource},
    {ORVEX_IO_SET_TRIGGER_DELAY, "TRIGGERDELAY", 0, kLongestDelay, kStored | kWithinExposure},
    {ORVEX_IO_SET_BURST_COUNTER, "BURSTCOUNTER", 1, UINT16_MAX, kStored | kCameraWide},
    {ORVEX_IO_SET_COUNTER_SOURCE, "COUNTERSOURCE", 0, 2, kStored | kCameraWide},
    {ORVEX_IO_SET_COUNTER_VALUE, "COUNTERVALUE", 1, UINT16_MAX, kStored | kCameraWide},
    {ORVEX_IO_SET_RESET_COUNTER, "RESETCOUNTER", 0, UINT32_MAX},
    {ORVEX_IO_SET_PWM_FREQ, "PWM_FREQ", 0, UINT32_MAX},
    {ORVEX_IO_SET_PWM_DUTY_RATIO, "PWM_DUTYRATIO", 0, 100},
    {ORVEX_IO_SET_PWM_SOURCE, "PWMSOURCE", 0, 2, kStored | kCameraWide},
    {ORVEX_IO_SET_OUTPUT_MODE, "OUTPUTMODE", 0, 5, kStored},
    {ORVEX_IO_SET_STROBE_DELAY_MODE, "STROBEDELAYMODE", 0, 1, kStored},
    {ORVEX_IO_SET_STROBE_DELAY_TIME, "STROBEDELAYTIME", 0, kLongestDelay, kStored | kWithinExposure},
    {ORVEX_IO_SET_STROBE_DURATION, "STROBEDURATION", 0, kLongestDelay, kStored | kWithinExposure},
    {ORVEX_IO_SET_USER_VALUE, "USERVALUE", 0, 7, kStored},
    {ORVEX_IO_SET_UART_ENABLE, "UART_ENABLE", 0, 1, kNeedsUart},
    {ORVEX_IO_SET_UART_BAUD_RATE, "UART_BAUDRATE", 0, 4, kNeedsUart},
    {ORVEX_IO_SET_UART_LINE_MODE, "UART_LINEMODE", 0, 1, kNeedsUart},
    {ORVEX_IO_SET_EXPO_ACTIVE_MODE, "EXPO_ACTIVE_MODE", 0, 1, kStored | kCameraWide | kNeedsExposureSignals},
    {ORVEX_IO_SET_EXPO_START_LINE, "EXPO_START_LINE", 0, kLastRow, kStored | kNeedsExposureSignals},
    {ORVEX_IO_SET_EXPO_END_LINE, "EXPO_END_LINE", 0, kLastRow, kStored | kCameraWide | kNeedsExposureSignals},
    {ORVEX_IO_SET_EXEVT_ACTIVE_MODE, "EXEVT_ACTIVE_MODE", 0, 1, kStored | kCameraWide | kNeedsExposureSignals},
    {ORVEX_IO_SET_OUTPUT_COUNTER_VALUE, "OUTPUTCOUNTERVALUE", 0, UINT16_MAX, kStored | kCameraWide},
    {ORVEX_IO_SET_OUTPUT_PAUSE, "OUTPUT_PAUSE", 0, 1},
    {ORVEX_IO_SET_USER_PULSE_HIGH, "USER_PULSE_HIGH", 0, UINT32_MAX},
    {ORVEX_IO_SET_USER_PULSE_LOW, "USER_PULSE_LOW", 0, UINT32_MAX},
    {ORVEX_IO_SET_USER_PULSE_NUMBER, "USER_PULSE_NUMBER", 0, UINT32_MAX},
};

bool IsRead(uint32_t type) { return type % 2 != 0; }

/// Types that the table does not know are the device's business.
IoLineType SettingOf(uint32_t type) {
  // Set types are even and the matching read is one lower, so 7 and 8 both look up row 8.
  const uint32_t setType = IsRead(type) ? type + 1 : type;
  const IoLineType* found = std::ranges::find(kIoLineTypes, setType, &IoLineType::type);
  return found != std::end(kIoLineTypes) ? *found : IoLineType{setType, "", 0, UINT32_MAX};
}

std::string KeyOf(uint32_t line, uint32_t type) { return "Io" + std::to_string(line) + "x" + std::to_string(type); }

bool IsOffered(const Cam& device, const IoLineType& setting) {
  if (setting.Is(kNeedsUart)) return device.Supports(Capability::Uart);
  // A setting that needs neither capability is offered on every camera.
  return !setting.Is(kNeedsExposureSignals) || device.Supports(Capability::ExpoActiveMode);
}

// Names the counters whose reads are worth a log line; null for any other type keeps `Read`
// silent.
const char* CounterName(uint32_t type) {
  switch (type) {
    case ORVEX_IO_GET_TRIGGER_COUNT: return "external trigger number";
    case ORVEX_IO_GET_DEBOUNCED_COUNT: return "number after debounce";
    case ORVEX_IO_GET_EFFECTIVE_COUNT: return "effective number";
    default: return nullptr;
  }
}

HRESULT Read(CIo& io, uint32_t line, uint32_t type, uint32_t value, int32_t* out) {
  // A read has nowhere else to put its answer, whereas `Write` passes a null `out` on, as
  // `RestoreIoLines` does.
  if (!out) return E_POINTER;
  const HRESULT result = io.IoControl(line, type, value, out);
  const char* counter = CounterName(type);
  if (counter && SUCCEEDED(result)) LOG_DEBUG("IoControl", "%s, line = %u, val = %d", counter, line, *out);
  if (counter && FAILED(result)) LOG_DEBUG("IoControl", "%s, line = %u, hr = 0x%08x", counter, line, result);
  return result;
}

HRESULT Write(const CameraParts& camera, uint32_t line, const IoLineType& setting, uint32_t value, int32_t* out) {
  const auto shown = [](uint32_t number) { return static_cast<int>(number); };
  // The value is unsigned, so a caller's -1 arrives as 4294967295 and fails any smaller maximum.
  // The log casts it back and shows -1.
  if (value < setting.min || value > setting.max) {
    LOG_DEBUG("IoControl", "out of range, line = %u, type = %u(%s), out = %d, range = [%d, %d]", line, setting.type,
              setting.name, shown(value), shown(setting.min), shown(setting.max));
    return E_INVALIDARG;
  }
  // Comes on top of the table's range: if the longest exposure is 2,000,000, a delay of 3,000,000
  // is within the table's limit but refused here.
  if (const uint32_t longest = camera.pipeline.State().expoRange.max; setting.Is(kWithinExposure) && value > longest) {
    LOG_DEBUG("IoControl", "max exposure time, line = %u, type = %u(%s), out = %d > %d", line, setting.type,
              setting.name, shown(value), shown(longest));
    return E_INVALIDARG;
  }
  LOG_DEBUG("IoControl", "line = %u, type = %u(%s), out = %d", line, setting.type, setting.name, shown(value));

  // `Io()` is used without a null check, which relies on `ControlIoLine` having made it.
  const HRESULT result = camera.device.Io()->IoControl(line, setting.type, value, out);
  // Stored only after the device has accepted it, so a refused value does not come back at the
  // next restore.
  if (SUCCEEDED(result) && setting.Is(kStored)) camera.cfg.putUInt(KeyOf(line, setting.type), value);
  return result;
}

}  // namespace

HRESULT ControlIoLine(const CameraParts& camera, uint32_t line, uint32_t type, uint32_t value, int32_t* out) {
  const IoLineType setting = SettingOf(type);
  CIo* io = camera.device.Io();
  // Whatever the camera lacks gives E_NOTIMPL, while bad lines and values give E_INVALIDARG.
  // `RestoreIoLines` depends on the difference to tell a missing setting from a failed one.
  if (camera.model.ioLineCount == 0 || !io || !IsOffered(camera.device, setting)) return E_NOTIMPL;

  const bool softwareDelay = line == kSoftwareTriggerLine && setting.type == ORVEX_IO_SET_TRIGGER_DELAY;
  if (line >= camera.model.ioLineCount && !softwareDelay) {
    LOG_DEBUG("IoControl", "bad, line = %u", line);
    return E_INVALIDARG;
  }
  // Done after the line check, so a line that does not exist is refused even for a camera-wide
  // setting.
  if (setting.Is(kCameraWide)) line = 0;
  return IsRead(type) ? Read(*io, line, type, value, out) : Write(camera, line, setting, value, out);
}

void RestoreIoLines(const CameraParts& camera) {
  CIo* io = camera.device.Io();
  if (!camera.cfg.HasTree() || camera.model.ioLineCount == 0 || !io) return;
  // Restored on its own because its row is not `kStored` and the loop below passes it over. With
  // nothing stored, the software trigger becomes the source.
  io->SetTriggerSource(
      camera.cfg.getByte(KeyOf(0, ORVEX_IO_SET_TRIGGER_SOURCE), kSoftwareTriggerSource, 0, kSoftwareTriggerSource));

  for (uint32_t line = 0; line < camera.model.ioLineCount; ++line) {
    for (const IoLineType& setting : kIoLineTypes) {
      if (!setting.Is(kStored) || (line != 0 && setting.Is(kCameraWide))) continue;
      const uint32_t value = camera.cfg.getUInt(KeyOf(line, setting.type), setting.min, setting.min, setting.max);
      // A setting that this line lacks must not cost it those that follow.
      const HRESULT result = ControlIoLine(camera, line, setting.type, value, nullptr);
      // Any other failure ends this line's settings, and the loop goes on with the next line.
      if (FAILED(result) && result != E_NOTIMPL) break;
    }
  }
}

}  // namespace orvex
