#pragma once

// The exposure page: automatic exposure and its target, the exposure time on a cube-law slider or typed exactly, the
// analogue gain, and the options of automatic exposure. Times are microseconds on the camera, milliseconds on screen.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "include/orvex/options.h"

namespace orvex::pages {

/// What the exposure page asks of the camera. Reads give nothing when they fail.
class ExposurePort {
 public:
  virtual bool IsOpen() const = 0;
  virtual std::optional<bool> AutoExposure() = 0;
  virtual void SetAutoExposure(bool on) = 0;
  virtual std::optional<int> Target() = 0;
  virtual void SetTarget(int target) = 0;
  /// Minimum, maximum and default exposure time.
  virtual std::optional<std::array<unsigned, 3>> TimeRange() = 0;
  virtual std::optional<unsigned> Time() = 0;
  virtual void SetTime(unsigned microseconds) = 0;
  virtual std::optional<unsigned> RealTime() = 0;
  /// Minimum, maximum and default gain.
  virtual std::optional<std::array<int, 3>> GainRange() = 0;
  virtual std::optional<int> Gain() = 0;
  virtual void SetGain(int gain) = 0;
  virtual std::optional<int> Option(unsigned id) = 0;
  virtual void SetOption(unsigned id, int value) = 0;
  virtual std::optional<std::pair<unsigned, int>> MaxAutoTimeGain() = 0;
  virtual void SetMaxAutoTimeGain(unsigned microseconds, int gain) = 0;
  /// The peak percent last typed, remembered across sessions while peak mode is off.
  virtual int StoredPercent() { return 1; }
  virtual void StorePercent(int /*percent*/) {}

 protected:
  ~ExposurePort() = default;
};

/// How automatic exposure shares the work between time and gain.
enum class AutoExposurePolicy : int { ExposureOnly = 0, ExposurePreferred = 1, GainOnly = 2, GainPreferred = 3 };

constexpr unsigned kOptionAutoExposurePolicy = ORVEX_OPTION_AUTOEXP_POLICY;
constexpr unsigned kOptionAutoExposureThreshold = ORVEX_OPTION_AUTOEXP_THRESHOLD;
constexpr unsigned kOptionAutoExposurePercent = ORVEX_OPTION_AUTOEXP_PERCENT;

constexpr int kTargetMin = 16;
constexpr int kTargetMax = 220;
constexpr int kTargetDefault = 120;

/// The exposure-time slider: positions in millisecond steps on a cube law between the camera's limits.
struct TimeSlider {
  unsigned min = 0;
  unsigned max = 0;

  int First() const;
  int Last() const;
  /// The time of a position: exactly the limits at the ends.
  unsigned TimeAt(int position) const;
  /// The position that shows a time.
  int PositionOf(unsigned time) const;
};

/// Reads a typed exposure time in milliseconds: the microseconds, or the message that refuses the text.
struct TimeEntry {
  std::optional<unsigned> microseconds;
  std::string error;
};
TimeEntry ParseExposureTime(std::string_view text, unsigned min, unsigned max);

class ExposurePage {
 public:
  ExposurePage(ExposurePort& port, bool hasGain) : port_(port), hasGain_(hasGain) {}

  /// kOpened opens, kReadValues re-reads, kExposureChanged follows automatic exposure, kRealTimeChanged re-shows
  /// the real time, kClosed disables.
  void OnEvent(int code);

  void CheckAuto(bool on);
  void MoveTarget(int position);
  void MoveTime(int position);
  void MoveGain(int position);
  void Defaults();
  /// The exposure-time dialog confirmed `text`; the message when it was refused.
  std::optional<std::string> EnterTime(std::string_view text);

  bool HasGain() const { return hasGain_; }
  bool Enabled() const { return enabled_; }
  bool Auto() const { return auto_; }
  int Target() const { return target_; }
  const TimeSlider& Slider() const { return slider_; }
  int TimePosition() const { return timePosition_; }
  /// The time that the exposure-time dialog starts from: what the camera actually exposes, else the current time.
  unsigned ExposedTime() { return port_.RealTime().value_or(time_); }
  /// "12.500ms": the time the camera actually exposes.
  const std::string& RealTimeText() const { return realText_; }
  int GainMin() const { return gain_[0]; }
  int GainMax() const { return gain_[1]; }
  int GainPosition() const { return gainValue_; }
  /// The gain as a factor of the minimum: "1.00" at the minimum.
  std::string GainText() const;
  bool TargetEnabled() const { return enabled_ && auto_; }
  bool TimeEnabled() const { return timeEnabled_; }
  bool GainEnabled() const { return gainEnabled_; }

 private:
  void ReadValues(bool following);
  void ApplyAuto(bool on);
  void UpdateEnables();
  void ShowRealTime();

  ExposurePort& port_;
  bool hasGain_;
  bool enabled_ = false;
  bool auto_ = true;
  int target_ = kTargetDefault;
  TimeSlider slider_;
  unsigned defaultTime_ = 0;
  unsigned time_ = 0;
  int timePosition_ = 0;
  unsigned shownReal_ = 0;
  std::string realText_ = "0";
  std::array<int, 3> gain_{100, 100, 100};
  int gainValue_ = 100;
  bool timeEnabled_ = false;
  bool gainEnabled_ = false;
};

/// The options of automatic exposure as their dialog edits them.
struct AutoExposureOptions {
  int policy = 1;
  unsigned maxTimeMs = 350;
  int maxGain = 500;
  int threshold = 5;
  bool peak = false;
  int percent = 1;
};

/// Reads the options from the camera; `storedPercent` is shown while peak mode is off.
AutoExposureOptions ReadAutoExposureOptions(ExposurePort& port, bool hasGain, int storedPercent);
/// Checks the dialog's texts in order; on success writes them to the camera and gives the percent to remember, else
/// the index of the offending field (0 time, 1 gain, 2 threshold, 3 percent).
struct AutoExposureTexts {
  std::string maxTime, maxGain, threshold, percent;
  int policy = 1;
  bool peak = false;
};
struct AutoExposureResult {
  std::optional<int> percentToStore;
  int badField = -1;
};
AutoExposureResult ApplyAutoExposureOptions(ExposurePort& port, bool hasGain, const AutoExposureTexts& texts);

}  // namespace orvex::pages
