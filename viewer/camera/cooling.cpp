/*
 * Converts cooler temperatures between tenths of a degree Celsius and the user's unit, and words
 * the cooler's power as a percentage, without keeping any state.
 */
#include "viewer/camera/cooling.h"

#include <algorithm>
#include <cmath>

#include "viewer/libs/langpak/langpak.h"

namespace skylarq::camera {
namespace {

constexpr double kFahrenheitPerCelsius = 1.8;
constexpr double kFahrenheitAtZero = 32;
constexpr double kTenths = 10;
/// A typed value such as 33.8 °F is 1.0 °C, which binary fractions make 0.99999...: without this margin it would be
/// cut to 0.9.
constexpr double kMargin = 1e-6;
constexpr double kPercent = 100;

}  // namespace

double InDisplayUnit(int64_t tenthsOfCelsius, bool celsius) {
  const double degrees = static_cast<double>(tenthsOfCelsius) / kTenths;
  return celsius ? degrees : degrees * kFahrenheitPerCelsius + kFahrenheitAtZero;
}

TargetEntry ReadCoolerTarget(const QString& text, bool celsius, const Range& range) {
  using enum TargetEntry::Outcome;
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return {Empty};
  bool number = false;
  const double typed = trimmed.toDouble(&number);
  if (!number || !std::isfinite(typed)) return {NotANumber};
  const double degrees = celsius ? typed : (typed - kFahrenheitAtZero) / kFahrenheitPerCelsius;
  const double tenths = degrees * kTenths;
  // The margin takes the value's sign, so both sides of zero are cut alike: -123.9 becomes -123.
  const double cut = std::trunc(tenths + std::copysign(kMargin, tenths));
  // Compared before the cast, since converting a double beyond int's range is undefined.
  if (cut < static_cast<double>(range.minimum) || cut > static_cast<double>(range.maximum)) return {OutOfRange};
  return {Valid, static_cast<int>(cut)};
}

std::optional<QString> CoolerPower(int voltage, int maximum) {
  if (maximum < 1 || voltage < 0) return std::nullopt;
  // A voltage above the maximum counts as the maximum: 130 of 120 gives 100.0%.
  const double share = std::min(kPercent, std::min(voltage, maximum) * kPercent / maximum);
  return langpak::Format("%.1f%%", {share});
}

}  // namespace skylarq::camera
