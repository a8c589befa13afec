#include "viewer/camera/lens_values.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "viewer/base/fixed_number.h"
#include "viewer/base/mul_div.h"

namespace skylarq::camera {
namespace {

constexpr double kMicrometresPerMm = 1000.0;
constexpr double kTenths = 10.0;
/// Below this a distance is rounding noise of the line between the ends.
constexpr double kNoDistance = 5.0;
constexpr int kFallbackRepeatMs = 250;
constexpr int kMsPerSecond = 1000;

constexpr std::array<const char*, 30> kFNumbers{"1.2", "1.4", "1.6", "1.8", "2",   "2.2", "2.5", "2.8", "3.2", "3.5",
                                                "4",   "4.5", "5",   "5.6", "6.3", "7.1", "8",   "9",   "10",  "11",
                                                "13",  "14",  "16",  "18",  "20",  "22",  "25",  "29",  "32",  "36"};

/// The whole units of a scaled decimal, the fraction cut off toward zero. A binary double stands a hair below many
/// decimals ("2.01" × 1000 is 2009.999…), so a value within that hair of a whole number is that number.
double CutDecimal(double scaled) {
  constexpr double kHair = 1e-9;
  const double nearest = std::round(scaled);
  return std::abs(scaled - nearest) <= kHair * std::max(1.0, std::abs(scaled)) ? nearest : std::trunc(scaled);
}

/// A decimal scaled to whole units, the fraction cut off toward zero.
Entry ReadScaled(const QString& text, double scale, int64_t minimum, int64_t maximum) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return {.error = EntryError::Empty};
  bool ok = false;
  const double number = trimmed.toDouble(&ok);
  if (!ok || !std::isfinite(number)) return {.error = EntryError::NotANumber};
  const double scaled = CutDecimal(number * scale);
  // Tested as a double, so that a huge entry never wraps into the range.
  if (scaled < static_cast<double>(minimum) || scaled > static_cast<double>(maximum)) {
    return {.error = EntryError::OutOfRange};
  }
  return {.value = static_cast<int64_t>(scaled)};
}

}  // namespace

Entry ReadMillimetres(const QString& text, int64_t minimum, int64_t maximum) {
  return ReadScaled(text, kMicrometresPerMm, minimum, maximum);
}

Entry ReadZoomFactor(const QString& text, int64_t minimum, int64_t maximum) {
  return ReadScaled(text, kTenths, minimum, maximum);
}

QString FormatMillimetres(double micrometres) {
  if (std::abs(micrometres) < kNoDistance) micrometres = 0;
  return FixedNumber(micrometres / kMicrometresPerMm, 2) + QStringLiteral("mm");
}

QString FormatZoomFactor(int tenths) { return QString::asprintf("%d.%dX", tenths / 10, std::abs(tenths % 10)); }

double FocusTravel::DistanceAt(int position) const {
  if (highest <= lowest) return distanceAtLowest;
  // From the lowest position, which need not be 0.
  return static_cast<double>(distanceAtHighest - distanceAtLowest) / (highest - lowest) * (position - lowest) +
         distanceAtLowest;
}

int FocusTravel::DistanceOf(int position) const {
  if (position <= lowest) return distanceAtLowest;
  if (position >= highest) return distanceAtHighest;
  return static_cast<int>(MulDiv(position - lowest, distanceAtHighest - distanceAtLowest, highest - lowest) +
                          distanceAtLowest);
}

int FocusTravel::PositionOf(int64_t distance) const {
  if (!HasDistances()) return lowest;
  const int64_t position =
      MulDiv(distance - distanceAtLowest, highest - lowest, distanceAtHighest - distanceAtLowest) + lowest;
  return static_cast<int>(std::clamp<int64_t>(position, lowest, highest));
}

QString Apertures::FNumber(int step) const {
  const int index = lowest + step;
  if (index < 0 || index >= static_cast<int>(kFNumbers.size())) return {};
  return QString::fromLatin1(kFNumbers[static_cast<size_t>(index)]);
}

std::optional<Apertures> AperturesOf(int highest, int lowest, int current) {
  const int known = static_cast<int>(kFNumbers.size());
  if (lowest < 0 || highest >= known || lowest >= highest) return std::nullopt;
  const int steps = highest - lowest;
  const int step = current - lowest;
  return Apertures{.lowest = lowest, .steps = steps, .current = step >= 0 && step < steps ? step : 0};
}

int RepeatIntervalMs(int repeatsPerSecond) {
  return repeatsPerSecond > 0 ? std::max(1, kMsPerSecond / repeatsPerSecond) : kFallbackRepeatMs;
}

}  // namespace skylarq::camera
