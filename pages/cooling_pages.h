#pragma once

// The thermal pages: the cooler with its target and the fan, the heater, and the running figures of the camera.

#include <array>
#include <string>

#include "include/orvex/options.h"
#include "pages/control_table.h"
#include "pages/sensor_port.h"

namespace orvex::pages {

constexpr int kIdCoolerOn = 1036, kIdCoolerOff = 1038, kIdCoolerTarget = 1041, kIdFan = 1445, kIdHeater = 1444,
              kIdLine1 = 1453, kIdLine2 = 1454, kIdLine3 = 1182;
/// Options of the thermal side.
constexpr unsigned kOptionCoolerVoltage = ORVEX_OPTION_TEC_VOLTAGE,
                   kOptionCoolerVoltageMax = ORVEX_OPTION_TEC_VOLTAGE_MAX, kOptionHeaterMax = ORVEX_OPTION_HEAT_MAX,
                   kOptionHeater = ORVEX_OPTION_HEAT, kOptionCoolerTargetRange = ORVEX_OPTION_TEC_TARGET_RANGE;

extern const std::array<ControlSpec, 11> kCoolPageControls;
extern const std::array<ControlSpec, 3> kHeatPageControls;
extern const std::array<ControlSpec, 3> kStatusPageControls;

class CoolPage {
 public:
  explicit CoolPage(SensorPort& port) : port_(port) {}

  void OnEvent(int code);
  void Switch(bool on);
  void MoveFan(int position);
  /// Enter in the target box: false when the text was refused, and the box should take the focus again.
  bool EnterTarget(const std::string& text);
  /// Once a second.
  void Tick() { ShowPower(); }

  /// The radio checked: 0 for "On", 1 for "Off", -1 for none.
  int Checked() const { return checked_; }
  bool RadiosEnabled() const { return radiosEnabled_; }
  const std::string& TargetText() const { return targetText_; }
  bool TargetEnabled() const { return targetEnabled_; }
  const SliderState& Fan() const { return fan_; }
  const std::string& PowerText() const { return power_; }

 private:
  void Read();
  void ShowPower();
  void Enable(bool on);

  SensorPort& port_;
  int checked_ = -1;
  bool radiosEnabled_ = false;
  bool targetEnabled_ = false;
  std::string targetText_;
  SliderState fan_;
  std::string power_;
};

class HeatPage {
 public:
  explicit HeatPage(SensorPort& port) : port_(port) {}

  void OnEvent(int code);
  /// The heater takes the level at once.
  void Move(int position);
  const SliderState& Heater() const { return heater_; }

 private:
  SensorPort& port_;
  SliderState heater_;
};

class StatusPage {
 public:
  explicit StatusPage(SensorPort& port) : port_(port) {}

  void OnEvent(int code);
  /// Once a second.
  void Tick();
  /// Total frames, frame rate and temperature.
  const std::array<std::string, 3>& Lines() const { return lines_; }

 private:
  SensorPort& port_;
  std::array<std::string, 3> lines_;
};

}  // namespace orvex::pages
