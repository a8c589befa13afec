#pragma once

#include <QString>
#include <optional>

#include "viewer/camera/control.h"

namespace skylarq::camera {

/// Where the cooler may aim when the camera does not say: -50.0 to 40.0 °C, in tenths.
inline constexpr Range kDefaultCoolerTargets{-500, 400, -100};

/// What a typed target temperature comes to.
struct TargetEntry {
  enum class Outcome { Empty, NotANumber, OutOfRange, Valid };
  Outcome outcome = Outcome::Empty;
  int tenths = 0;  ///< of a degree Celsius, when valid
};

/// Reads a target typed in the user's unit and turns it into tenths of a degree Celsius, cut toward zero: -12.39 °C
/// is -123. A value that is no finite number is refused, and so is one outside `range`.
TargetEntry ReadCoolerTarget(const QString& text, bool celsius, const Range& range);

/// Tenths of a degree Celsius in the user's unit.
double InDisplayUnit(int64_t tenthsOfCelsius, bool celsius);

/// The share of its highest voltage that the cooler uses, "45.0%", or nothing when the camera's readings make no
/// sense.
std::optional<QString> CoolerPower(int voltage, int maximum);

}  // namespace skylarq::camera
