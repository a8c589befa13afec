#include "viewer/camera/exposure_scale.h"

#include <QLocale>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "viewer/base/fixed_number.h"
#include "viewer/base/settings.h"

namespace skylarq::camera {
namespace {

constexpr uint32_t kMicrosecondsPerSecond = 1'000'000;
constexpr uint32_t kMicrosecondsPerMillisecond = 1'000;
/// The slider's positions are milliseconds at the top of the scale.
constexpr double kUsPerPosition = kMicrosecondsPerMillisecond;
/// The scale needs at least one position; cameras with shorter maxima still get a usable slider.
constexpr uint32_t kSmallestMaximum = 2 * kMicrosecondsPerMillisecond;
constexpr int kPercentUnity = 100;
constexpr double kGainDecibelScale = 10;
const Setting<int> kGainDisplay{"Settings/GainShow", 0, 0, 2};

/// The whole part of a product of typed decimals and a power of ten, as the digits typed give it: 1.001 is held in
/// binary a little under itself, so that 1.001 × 1000 would lose the last millisecond. A product within the error
/// of reading and multiplying, a few units in its last place, of a whole number is that number.
double WholeOfTyped(double scaled) {
  constexpr double kSlack = 4 * std::numeric_limits<double>::epsilon();
  const double nearest = std::round(scaled);
  return std::abs(scaled - nearest) <= std::abs(scaled) * kSlack ? nearest : std::floor(scaled);
}

/// The fraction of a millisecond with as few digits as its trailing zeros allow.
QString Fraction(uint32_t us) {
  if (us % 100 == 0) return QString::number(us / 100);
  if (us % 10 == 0) return QString::asprintf("%02u", us / 10);
  return QString::asprintf("%03u", us);
}

}  // namespace

QString FormatExposureTime(uint32_t t) {
  const uint32_t s = t / kMicrosecondsPerSecond;
  const uint32_t ms = t % kMicrosecondsPerSecond / kMicrosecondsPerMillisecond;
  const uint32_t us = t % kMicrosecondsPerMillisecond;
  QString text = s ? QString::number(s) + 's' : QString();
  if (us == 0) {
    if (s == 0 || ms != 0) text += QString::number(ms) + "ms";
    return text;
  }
  // With whole seconds and no milliseconds the fraction follows the "s" directly: "2s.5ms".
  if (s == 0 || ms != 0) text += QString::number(ms);
  return text + '.' + Fraction(us) + "ms";
}

ExposureScale::ExposureScale(uint32_t minimum, uint32_t maximum)
    : minimum_(minimum), maximum_(std::max(maximum, minimum)) {
  // The scale is laid out as if the camera reached further, but its times never go beyond what it takes.
  const uint32_t reach = std::max(maximum_, kSmallestMaximum);
  top_ = static_cast<int>(std::floor(reach / kUsPerPosition));
  const double product = static_cast<double>(minimum_) * reach * reach;
  // The power 1/3 and not cbrt: the bottom position must agree with the one that stored settings were made with.
  bottom_ = std::min(static_cast<int>(std::floor(std::pow(product, 1.0 / 3) / kUsPerPosition + 1)), top_);
}

int ExposureScale::ToPosition(uint32_t t) const {
  const double position = std::floor(top_ * std::pow(t / (top_ * kUsPerPosition), 1.0 / 3));
  return static_cast<int>(std::clamp(position, static_cast<double>(bottom_), static_cast<double>(top_)));
}

uint32_t ExposureScale::ToTime(int position) const {
  if (position <= bottom_) return minimum_;
  if (position >= top_) return maximum_;
  const double ratio = static_cast<double>(position) / top_;
  const double t = std::floor(kUsPerPosition * ratio * ratio * ratio * top_);
  return static_cast<uint32_t>(std::clamp(t, static_cast<double>(minimum_), static_cast<double>(maximum_)));
}

GainDisplay ChosenGainDisplay() { return static_cast<GainDisplay>(kGainDisplay.Get()); }

const Setting<int>& GainDisplaySetting() { return kGainDisplay; }

QString FormatGain(int64_t gain, int64_t least, GainDisplay display) {
  if (least <= 0) return display == GainDisplay::Percent ? QStringLiteral("%1%").arg(gain) : QString::number(gain);
  switch (display) {
    case GainDisplay::Ratio: return FixedNumber(static_cast<double>(gain) / least, 2);
    case GainDisplay::Decibels:
      return FixedNumber(gain > 0 ? kGainDecibelScale * std::log(static_cast<double>(gain) / least) : 0.0, 2) +
             QStringLiteral("dB");
    case GainDisplay::Percent: break;
  }
  return QStringLiteral("%1%").arg(gain * kPercentUnity / least);
}

Entry ReadWholeNumber(const QString& text, int64_t minimum, int64_t maximum) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return {.error = EntryError::Empty};
  bool ok = false;
  const qlonglong value = trimmed.toLongLong(&ok);
  if (!ok) return {.error = EntryError::NotANumber};
  if (value < minimum || value > maximum) return {.value = value, .error = EntryError::OutOfRange};
  return {.value = value};
}

Entry ReadMilliseconds(const QString& text, uint32_t minimum, uint32_t maximum, Rounding rounding) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return {.error = EntryError::Empty};
  bool ok = false;
  const double milliseconds = trimmed.toDouble(&ok);
  if (!ok || !std::isfinite(milliseconds)) return {.error = EntryError::NotANumber};
  const double scaled = milliseconds * kMicrosecondsPerMillisecond;
  const double microseconds = rounding == Rounding::Nearest ? std::floor(scaled + 0.5) : WholeOfTyped(scaled);
  // Tested as a double, so that a negative or huge time never wraps into the range.
  if (microseconds < minimum || microseconds > maximum) return {.error = EntryError::OutOfRange};
  return {.value = static_cast<int64_t>(microseconds)};
}

TimeParts ReadTimeParts(const QString& seconds, const QString& milliseconds, const QString& microseconds,
                        uint32_t minimum, uint32_t maximum) {
  const std::array<const QString*, 3> texts{&seconds, &milliseconds, &microseconds};
  std::array<double, 3> parts{};
  // Read from the microseconds up, so that the smallest part that is wrong is the one named.
  for (size_t index = texts.size(); index-- > 0;) {
    const QString trimmed = texts[index]->trimmed();
    if (trimmed.isEmpty()) continue;
    bool ok = false;
    // Microseconds are whole; the others may have fractions.
    parts[index] = index == 2 ? static_cast<double>(trimmed.toLongLong(&ok)) : trimmed.toDouble(&ok);
    if (!ok || !std::isfinite(parts[index]) || parts[index] < 0) {
      return {.entry = {.error = EntryError::NotANumber}, .wrongPart = static_cast<int>(index)};
    }
  }
  const double total =
      WholeOfTyped(parts[0] * kMicrosecondsPerSecond + parts[1] * kMicrosecondsPerMillisecond + parts[2]);
  if (total < minimum || total > maximum) return {.entry = {.error = EntryError::OutOfRange}};
  return {.entry = {.value = static_cast<int64_t>(total)}};
}

TimeParts ReadDelay(const QString& seconds, const QString& milliseconds) {
  constexpr double kMsPerSecond = 1000;
  const QString typedSeconds = seconds.trimmed(), typedMs = milliseconds.trimmed();
  bool okSeconds = true, okMs = true;
  const double s = typedSeconds.isEmpty() ? 0 : typedSeconds.toDouble(&okSeconds);
  const double ms = typedMs.isEmpty() ? 0 : static_cast<double>(typedMs.toUInt(&okMs));
  if (!okSeconds || !std::isfinite(s) || s < 0) return {.entry = {.error = EntryError::NotANumber}, .wrongPart = 0};
  if (!okMs) return {.entry = {.error = EntryError::NotANumber}, .wrongPart = 1};
  const double total = WholeOfTyped(s * kMsPerSecond + ms);
  if (total > UINT32_MAX) return {.entry = {.error = EntryError::OutOfRange}, .wrongPart = 0};
  return {.entry = {.value = static_cast<int64_t>(total)}};
}

QString FormatShortMilliseconds(uint32_t v) {
  constexpr uint32_t kTenth = 100, kHundredth = 10, kSmallest = 9;
  QString text;
  if (v == 0) {
    text = QStringLiteral("0");
  } else if (v <= kSmallest) {
    text = QString::asprintf("0.00%u", v);
  } else if (v < kTenth) {
    text = QString::asprintf("0.0%u", v / kHundredth);
  } else if (v % kMicrosecondsPerMillisecond >= kTenth) {
    text = QString::asprintf("%u.%u", v / kMicrosecondsPerMillisecond, v % kMicrosecondsPerMillisecond / kTenth);
  } else {
    text = QString::number(v / kMicrosecondsPerMillisecond);
  }
  text.replace(u'.', QLocale().decimalPoint());
  return text + QStringLiteral("ms");
}

QString FormatMilliseconds(uint32_t microseconds) {
  const uint32_t whole = microseconds / kMicrosecondsPerMillisecond;
  const uint32_t fraction = microseconds % kMicrosecondsPerMillisecond;
  if (fraction == 0) return QString::number(whole);
  QString text = QString::asprintf("%u.%03u", whole, fraction);
  while (text.endsWith(u'0')) text.chop(1);
  return text;
}

const char* EntryErrorKey(EntryError error) {
  switch (error) {
    case EntryError::None: return "ids_inputv";
    case EntryError::Empty: return "ids_inputempty";
    case EntryError::NotANumber: return "ids_inputv";
    case EntryError::OutOfRange: return "ids_outofrange";
  }
  return "ids_inputv";
}

}  // namespace skylarq::camera
