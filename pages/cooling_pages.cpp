/*
 * Keeps the state that the cooler, heater and status pages display, and turns user input into
 * writes through the SensorPort. Event codes drive it: opening or re-reading pulls values from the
 * camera into members, which the accessors hand to the screen, while closing disables the controls
 * or empties the status lines. Slider moves and the cooler switch update the shown state along
 * with the write, without waiting for the next re-read. The once-a-second ticks refresh only the
 * running figures.
 */
#include "pages/cooling_pages.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "pages/camera_page.h"

namespace orvex::pages {
namespace {

/// Lowest and highest target, in tenths of a degree, when the camera does not say.
constexpr int kTargetLowest = -500;
constexpr int kTargetHighest = 400;
/// What the target box reads of a typed text; the rest is ignored.
constexpr size_t kLongestTyped = 256;

// The result is cut to 95 characters plus the terminator. Arguments pass through C varargs, so
// each must match its conversion in the format.
template <typename... Args>
std::string Format(const char* format, Args... args) {
  char text[96];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

}  // namespace

const std::array<ControlSpec, 11> kCoolPageControls{{
    {-1, ControlKind::Label, "TEC", 4, 2, 60, 10},
    {kIdCoolerOn, ControlKind::RadioButton, "On", 10, 13, 50, 12},
    {kIdCoolerOff, ControlKind::RadioButton, "Off", 70, 13, 50, 12},
    {-1, ControlKind::Label, "Target Temperature:", 10, 29, 80, 10},
    {kIdCoolerTarget, ControlKind::Edit, "", 126, 27, 50, 12},
    {-1, ControlKind::Label, "Fan", 4, 43, 60, 10},
    {-1, ControlKind::Label, "Off", 4, 56, 20, 10},
    {kIdFan, ControlKind::Slider, "", 24, 54, 128, 12},
    {-1, ControlKind::Value, "High", 152, 56, 24, 10},
    {kIdLine1, ControlKind::Label, "", 4, 70, 172, 10},
    {kIdLine2, ControlKind::Label, "", 4, 81, 172, 10},
}};
const std::array<ControlSpec, 3> kHeatPageControls{{
    {-1, ControlKind::Label, "Off", 4, 5, 20, 10},
    {kIdHeater, ControlKind::Slider, "", 24, 3, 128, 12},
    {-1, ControlKind::Value, "High", 152, 5, 24, 10},
}};
// The line ids also occur in the cooler table, so an id identifies a control only within its own
// page.
const std::array<ControlSpec, 3> kStatusPageControls{{
    {kIdLine1, ControlKind::Label, "", 4, 3, 172, 10},
    {kIdLine2, ControlKind::Label, "", 4, 14, 172, 10},
    {kIdLine3, ControlKind::Label, "", 4, 25, 172, 10},
}};

void CoolPage::Enable(bool on) { radiosEnabled_ = targetEnabled_ = fan_.enabled = on; }

void CoolPage::OnEvent(int code) {
  if (code == kClosed) Enable(false);
  // Opening enables everything first, then Read narrows that to what the camera reports.
  if (code == kOpened && port_.IsOpen()) Enable(true);
  if ((code == kOpened || code == kReadValues) && port_.IsOpen()) Read();
}

void CoolPage::Read() {
  if (const auto speed = port_.Fan())
    fan_ = {0, port_.FanMax(), *speed, true};
  else
    fan_.enabled = false;
  const auto on = port_.Cooler();
  // On gives 0, off gives 1, and an unreadable cooler gives -1, which also disables both radios
  // and empties the target text.
  checked_ = on ? (*on ? 0 : 1) : -1;
  radiosEnabled_ = on.has_value();
  targetEnabled_ = on.value_or(false);
  const auto target = on ? port_.CoolerTarget() : std::nullopt;
  targetText_ = target ? Format("%.1f", *target / 10.0) : "";
  ShowPower();
}

void CoolPage::ShowPower() {
  if (!port_.IsOpen()) return;
  // A missing value, a maximum below 1 or a negative voltage leaves the previous text standing;
  // the check on the maximum also prevents a division by zero. A voltage of 60 with a maximum of
  // 120 shows 50.0.
  const auto most = port_.Option(kOptionCoolerVoltageMax);
  if (!most || *most < 1) return;
  const auto voltage = port_.Option(kOptionCoolerVoltage);
  if (!voltage || *voltage < 0) return;
  power_ = Format("%s: %.1f", "Cooling Power", *voltage * 100.0 / *most);
}

void CoolPage::Switch(bool on) {
  if (!port_.Cooler()) return;
  port_.SetCooler(on);
  checked_ = on ? 0 : 1;
  targetEnabled_ = on;
  // Switching the cooler on may change the fan.
  if (on)
    if (const auto speed = port_.Fan()) fan_.position = *speed;
}

void CoolPage::MoveFan(int position) {
  fan_.position = position;
  port_.SetFan(position);
  // The cooler is read after the fan is written, so the radios and the target box follow if its
  // state differs from what was shown.
  if (const auto on = port_.Cooler()) {
    checked_ = *on ? 0 : 1;
    targetEnabled_ = *on;
  }
}

bool CoolPage::EnterTarget(const std::string& text) {
  // A cooler that cannot tell counts as on.
  if (!port_.Cooler().value_or(true)) return true;
  const std::string typed = text.substr(0, kLongestTyped);
  if (typed.empty()) return true;
  char* end = nullptr;
  const double degrees = std::strtod(typed.c_str(), &end);
  // The whole text must be one number: "abc" stops at the start and "12a" stops before the end,
  // and both are refused.
  if (end == typed.c_str() || *end != 0) {
    port_.Warn("The input value is invalid.");
    return false;
  }
  int lowest = kTargetLowest;
  int highest = kTargetHighest;
  if (const auto range = port_.Option(kOptionCoolerTargetRange)) {
    // One option packs both limits as signed 16-bit tenths, the lowest in the low half. 0x0190FE0C
    // gives -500 and 400, that is -50.0 to 40.0 degrees.
    lowest = static_cast<int16_t>(*range & 0xFFFF);
    highest = static_cast<int16_t>((static_cast<unsigned>(*range) >> 16) & 0xFFFF);
  }
  // The tenths are cut, not rounded; a number too large for a target is out of range without being converted.
  const double tenths = degrees * 10;
  // The margin of one admits fractions that the cut brings back to a limit: 40.09 becomes 400 and
  // passes a highest of 400, while 40.1 becomes 401 and fails. "nan" and "inf" parse as numbers
  // but fail here.
  const bool inRange = tenths > lowest - 1 && tenths < highest + 1;
  const int target = inRange ? static_cast<int>(tenths) : 0;
  // The cut goes toward zero, so a limit on the far side of zero needs this second check: with a
  // lowest of 5, 4.5 tenths passes the margin but becomes 4.
  if (!inRange || target < lowest || target > highest) {
    port_.Warn(Format("The input value is out of range [%.1f, %.1f].", lowest / 10.0, highest / 10.0));
    return false;
  }
  port_.SetCoolerTarget(target);
  return true;
}

void HeatPage::OnEvent(int code) {
  if (code == kClosed) heater_.enabled = false;
  if ((code != kOpened && code != kReadValues) || !port_.IsOpen()) return;
  if (code == kOpened) heater_.enabled = true;
  // Without a maximum the slider has no range, so it is disabled even though the camera is open.
  // An unreadable level only falls back to 0.
  const auto highest = port_.Option(kOptionHeaterMax);
  if (!highest) {
    heater_.enabled = false;
    return;
  }
  heater_ = {0, *highest, port_.Option(kOptionHeater).value_or(0), true};
}

void HeatPage::Move(int position) {
  if (!heater_.enabled) return;
  heater_.position = position;
  port_.SetOption(kOptionHeater, position);
}

void StatusPage::OnEvent(int code) {
  if (code == kClosed) lines_ = {};
}

void StatusPage::Tick() {
  if (!port_.IsOpen()) return;
  if (const auto counts = port_.FrameRate()) {
    lines_[0] = Format("%s: %u", "Total Frames", counts->total);
    // A zero interval would divide by zero, so the previous rate stays. 45 frames in 1500 ms show
    // 30.0.
    if (counts->milliseconds)
      lines_[1] = Format("%s: %.1f", "Frame Rate", counts->frames * 1000.0 / counts->milliseconds);
  }
  if (const auto temperature = port_.Temperature())
    lines_[2] = Format("%s: %.1f", "Current Temperature", *temperature / 10.0);
}

}  // namespace orvex::pages
