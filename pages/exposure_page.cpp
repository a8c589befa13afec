/*
 * Holds the exposure page's state and maps between slider positions, typed texts and camera
 * values. Opening loads the ranges and then the current values; later events re-read values,
 * follow automatic exposure or refresh the real time. User actions update the members and write to
 * the camera through the same ExposurePort. What can be operated is worked out in one place from
 * the open state, the automatic mode and its policy. The free functions at the end read, check and
 * write the options of automatic exposure for their dialog.
 */
#include "pages/exposure_page.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "pages/camera_page.h"

namespace orvex::pages {
namespace {

/// The most decimal digits that always fit a `long long`.
constexpr size_t kMostDigits = 18;

std::string Milliseconds(unsigned microseconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3fms", microseconds / 1000.0);
  return text;
}

/// A whole decimal number and nothing else.
std::optional<long long> WholeNumber(std::string_view text) {
  // The length limit keeps the accumulation below from overflowing. Signs, spaces and decimal
  // points are refused too, so the result is never negative.
  if (text.empty() || text.size() > kMostDigits) return std::nullopt;
  long long value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

// Positions count whole milliseconds of the maximum, so a maximum below 1000 microseconds gives 0,
// which the conversions below must allow for.
int TimeSlider::Last() const { return static_cast<int>(max / 1000); }

// Solves the cube law for the minimum and steps past it, so the result is at least 1. With limits
// of 100 and 1000000 the root gives 46.4 and the first position is 47. The cast makes the whole
// product a double; in unsigned arithmetic it would wrap.
int TimeSlider::First() const { return static_cast<int>(std::cbrt(static_cast<double>(min) * max * max) / 1000 + 1); }

unsigned TimeSlider::TimeAt(int position) const {
  const int first = First();
  const int last = Last();
  if (position <= first) return min;
  if (position >= last) return max;
  // Here the position lies strictly between first and last, so last cannot be zero. With a last of
  // 1000, position 500 gives a ratio of 0.5 and a time of 125000 microseconds.
  const double ratio = static_cast<double>(position) / last;
  const double time = std::min(std::trunc(ratio * ratio * ratio * last * 1000), static_cast<double>(max));
  return time < min ? min : static_cast<unsigned>(time);
}

int TimeSlider::PositionOf(unsigned time) const {
  const int first = First();
  const int last = Last();
  if (last <= 0) return first;
  const int position = static_cast<int>(last * std::cbrt(time / (last * 1000.0)));
  // std::clamp requires its lower bound not to exceed the upper one, and a narrow range can put
  // first beyond last.
  return std::clamp(position, first, std::max(first, last));
}

TimeEntry ParseExposureTime(std::string_view text, unsigned min, unsigned max) {
  text = text.substr(0, 256);
  if (text.empty()) return {std::nullopt, "The exposure time must not be empty."};
  const std::string copy(text);
  char* end = nullptr;
  const double value = std::strtod(copy.c_str(), &end);
  // strtod accepts "inf" and "nan", so finiteness is checked separately from leftover characters.
  if (end == copy.c_str() || *end != '\0' || !std::isfinite(value))
    return {std::nullopt, "The exposure time is invalid."};
  const double scaled = std::trunc(value * 1000);
  // The comparison is made on the double because converting a value outside the unsigned range is
  // undefined. "12.5" is 12500 microseconds here.
  if (scaled < min || scaled > max) return {std::nullopt, "The exposure time is out of range."};
  return {static_cast<unsigned>(scaled), {}};
}

void ExposurePage::OnEvent(int code) {
  switch (code) {
    case kClosed: enabled_ = false; break;
    case kOpened:
      if (!port_.IsOpen()) {
        enabled_ = false;
        break;
      }
      // The ranges come before ReadValues, which needs the slider limits to place the time and the
      // defaults to stand in for failed reads. A failed range read keeps the earlier range.
      if (const auto range = port_.TimeRange()) {
        slider_ = {(*range)[0], (*range)[1]};
        defaultTime_ = (*range)[2];
      }
      if (hasGain_)
        if (const auto range = port_.GainRange()) gain_ = *range;
      enabled_ = true;
      ReadValues(false);
      break;
    case kReadValues:
      if (port_.IsOpen()) ReadValues(false);
      break;
    case kExposureChanged:
      if (port_.IsOpen()) ReadValues(true);
      break;
    case kRealTimeChanged:
      if (port_.IsOpen()) ShowRealTime();
      break;
    default: break;
  }
  UpdateEnables();
}

void ExposurePage::ReadValues(bool following) {
  if (!following) {
    auto_ = port_.AutoExposure().value_or(true);
    ApplyAuto(auto_);
  }
  target_ = port_.Target().value_or(kTargetDefault);
  const unsigned time = port_.Time().value_or(following ? time_ : defaultTime_);
  // While following, an unchanged time must not move the slider, because the conversion back
  // rounds down. With limits of 100 and 1000000, position 48 gives 110 microseconds, which would
  // come back as position 47.
  if (!following || time != time_) {
    time_ = time;
    timePosition_ = slider_.PositionOf(time);
  }
  ShowRealTime();
  if (hasGain_) gainValue_ = port_.Gain().value_or(gain_[2]);
}

void ExposurePage::CheckAuto(bool on) {
  port_.SetAutoExposure(on);
  ApplyAuto(on);
}

void ExposurePage::ApplyAuto(bool on) {
  auto_ = on;
  UpdateEnables();
  ShowRealTime();
}

void ExposurePage::UpdateEnables() {
  if (!enabled_) {
    timeEnabled_ = gainEnabled_ = false;
    return;
  }
  if (!hasGain_) {
    timeEnabled_ = !auto_;
    gainEnabled_ = false;
    return;
  }
  // With automatic exposure on, the time is free only under GainOnly and the gain only under
  // ExposureOnly; the two mixed policies lock both. An unreadable policy counts as 1,
  // ExposurePreferred.
  const auto policy = static_cast<AutoExposurePolicy>(port_.Option(kOptionAutoExposurePolicy).value_or(1));
  timeEnabled_ = !auto_ || policy == AutoExposurePolicy::GainOnly;
  gainEnabled_ = !auto_ || policy == AutoExposurePolicy::ExposureOnly;
}

void ExposurePage::ShowRealTime() {
  const auto real = port_.RealTime();
  // A failed read keeps the last text. The remembered value starts at 0, so the initial "0" stays
  // until a nonzero time arrives.
  if (!real || *real == shownReal_) return;
  shownReal_ = *real;
  realText_ = Milliseconds(*real);
}

void ExposurePage::MoveTarget(int position) {
  target_ = std::clamp(position, kTargetMin, kTargetMax);
  port_.SetTarget(target_);
}

void ExposurePage::MoveTime(int position) {
  timePosition_ = position;
  time_ = slider_.TimeAt(position);
  port_.SetTime(time_);
  ShowRealTime();
}

void ExposurePage::MoveGain(int position) {
  gainValue_ = std::clamp(position, gain_[0], gain_[1]);
  port_.SetGain(gainValue_);
}

void ExposurePage::Defaults() {
  time_ = defaultTime_;
  target_ = kTargetDefault;
  port_.SetTarget(kTargetDefault);
  port_.SetTime(defaultTime_);
  ShowRealTime();
  timePosition_ = slider_.PositionOf(defaultTime_);
  if (hasGain_) {
    gainValue_ = gain_[2];
    port_.SetGain(gainValue_);
  }
}

std::optional<std::string> ExposurePage::EnterTime(std::string_view text) {
  const TimeEntry entry = ParseExposureTime(text, slider_.min, slider_.max);
  // A refused text changes neither the page nor the camera.
  if (!entry.microseconds) return entry.error;
  time_ = *entry.microseconds;
  port_.SetTime(time_);
  ShowRealTime();
  timePosition_ = slider_.PositionOf(time_);
  return std::nullopt;
}

std::string ExposurePage::GainText() const {
  char text[32];
  // A gain of 250 over a minimum of 100 shows 2.50. A minimum of zero or less shows 0.00 instead
  // of dividing by it.
  std::snprintf(text, sizeof text, "%.2f", gain_[0] > 0 ? static_cast<double>(gainValue_) / gain_[0] : 0.0);
  return text;
}

AutoExposureOptions ReadAutoExposureOptions(ExposurePort& port, bool hasGain, int storedPercent) {
  AutoExposureOptions options;
  if (const auto limits = port.MaxAutoTimeGain()) {
    options.maxTimeMs = limits->first / 1000;
    options.maxGain = limits->second;
  }
  options.policy = hasGain ? port.Option(kOptionAutoExposurePolicy).value_or(1) : 0;
  options.threshold = port.Option(kOptionAutoExposureThreshold).value_or(5);
  const int percent = port.Option(kOptionAutoExposurePercent).value_or(1);
  // The percent option doubles as the mode switch: 1 to 99 means peak mode, and anything else
  // shows the stored percent instead, held to the same range.
  options.peak = percent >= 1 && percent <= 99;
  options.percent = options.peak ? percent : std::clamp(storedPercent, 1, 99);
  return options;
}

AutoExposureResult ApplyAutoExposureOptions(ExposurePort& port, bool hasGain, const AutoExposureTexts& texts) {
  const auto time = WholeNumber(texts.maxTime);
  if (!time || *time < 10 || *time > 5000) return {std::nullopt, 0};
  int gain = 500;
  if (hasGain) {
    const auto typed = WholeNumber(texts.maxGain);
    // The gain travels as 16 bits: what lies beyond them does not count.
    if (!typed || (*typed & 0xFFFF) < 100 || (*typed & 0xFFFF) > 5000) return {std::nullopt, 1};
    gain = static_cast<int>(*typed & 0xFFFF);
  }
  const auto threshold = WholeNumber(texts.threshold);
  if (!threshold || *threshold < 2 || *threshold > 15) return {std::nullopt, 2};
  const auto percent = WholeNumber(texts.percent);
  if (!percent || *percent == 0 || *percent > 99) return {std::nullopt, 3};
  // Writing starts only after all the texts have passed, so a refusal leaves the camera untouched.
  // With a closed camera nothing is written, yet the percent is still returned for storing.
  if (port.IsOpen()) {
    port.SetMaxAutoTimeGain(static_cast<unsigned>(*time) * 1000, gain);
    if (hasGain) port.SetOption(kOptionAutoExposurePolicy, texts.policy);
    port.SetOption(kOptionAutoExposureThreshold, static_cast<int>(*threshold));
    // Zero switches peak mode off on the camera, while the typed percent survives through the
    // returned result.
    port.SetOption(kOptionAutoExposurePercent, texts.peak ? static_cast<int>(*percent) : 0);
  }
  return {static_cast<int>(*percent), -1};
}

}  // namespace orvex::pages
