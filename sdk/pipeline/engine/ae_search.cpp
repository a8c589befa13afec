/*
 * Moves exposure time and gain, one step per usable frame, until the brightness lies within a
 * threshold of the target. Each call of Step builds a short-lived Stepper, which works on a
 * proposed exposure in `now_` and keeps the lasting state and references in the AeSearch. Run
 * first deals with overexposure, then turns away frames that were exposed before the last change,
 * exposures outside the limits and brightness that is already good enough. What remains goes to
 * Advance, which records the frame as a reference, has Compute scale or interpolate from the
 * references, and hands the result to Apply and Settle for damping, alignment and limits. Step
 * then writes the outcome back to the settings.
 */
#include "sdk/pipeline/engine/ae_search.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <tuple>
#include <utility>

#include "sdk/base/log.h"

namespace orvex {
namespace {

constexpr const char* kName = "AutoExposureStep";
/// Three half-periods of the mains, in microseconds, which at 60 Hz is the first whole number.
constexpr uint64_t kThreePeriods50Hz = 30000;
constexpr uint64_t kThreePeriods60Hz = 25000;
/// A time this near to an aligned one is left alone. Microseconds.
constexpr int64_t kSnapTolerance = 9;
// How far the brightness may stray from what the references allow before the scene counts as changed.
constexpr int kMainsTolerance = 6;
constexpr int kSteadyTolerance = 3;
// One step scales the exposure by no more than these.
constexpr double kSmallestFactor = 0.1;
constexpr double kLargestFactor = 10;
/// A step that makes up less than this part of the remaining error shows that the references are stale.
constexpr double kLeastProgress = 0.1;
constexpr int64_t kPerMille = 1000;

// The values of `PlSettings::overexposure`. Greater ones cap the exposure, in thousandths of the maximum.
constexpr uint16_t kOverJumpToMinimum = 0;
constexpr uint16_t kOverNoHandling = 1;

int64_t Scaled(int64_t value, double factor) { return static_cast<int64_t>(static_cast<double>(value) * factor); }
int64_t ScalePermille(int64_t value, int64_t perMille) { return (value * perMille + kPerMille / 2) / kPerMille; }

/// Unlike `std::clamp` this bears limits in the wrong order, which a user can set.
int64_t Limit(int64_t value, int64_t min, int64_t max) { return std::max(min, std::min(value, max)); }

// 0 takes the full step and 1000 none: from 10000 to 30000 with 250 gives 30000 * 0.75 + 10000 *
// 0.25 = 25000. Equal values return early, so that truncating the floating-point sum cannot shift
// a resting value by one.
int64_t Damped(int64_t value, int64_t previous, uint16_t perMille) {
  if (value == previous) return value;
  const double damping = static_cast<double>(perMille) / kPerMille;
  return static_cast<int64_t>(static_cast<double>(value) * (1 - damping) + static_cast<double>(previous) * damping);
}

}  // namespace

uint32_t AntiFlickerExpoTime(uint32_t time, uint8_t lightFrequency, uint32_t expoMax) {
  if (lightFrequency >= kLightDirect) return time;
  const uint64_t threePeriods = lightFrequency == kLight50Hz ? kThreePeriods50Hz : kThreePeriods60Hz;
  // Rounds to the nearest half-period in thirds, which keeps 60 Hz exact until the last division.
  // At 50 Hz a time of 25000 gives (75000 + 15000) / 30000 = 3, or 30000 us; with an `expoMax` of
  // 28000 that is dropped to 2, or 20000 us.
  uint64_t periods = (3 * uint64_t{time} + threePeriods / 2) / threePeriods;
  if (periods > 0 && periods * threePeriods / 3 > expoMax) --periods;
  // At least one half-period is returned, even for time 0 or when `expoMax` is shorter than that.
  return static_cast<uint32_t>(std::max<uint64_t>(periods, 1) * threePeriods / 3);
}

/// One step of the search, with everything that it derives from the settings.
class AeSearch::Stepper {
 public:
  // The brightness is raised to 1 because it becomes a divisor once it is stored as a reference.
  // `start_` keeps the exposure from before the step, which damping and alignment compare with
  // after `now_` has moved.
  Stepper(AeSearch& search, const AeCamera& camera, const PlSettings& settings, int brightness)
      : search_(search),
        camera_(camera),
        settings_(settings),
        brightness_(std::max(brightness, 1)),
        start_{settings.expoTime, settings.expoAGain},
        now_(start_) {}

  Result Run(bool ready);
  const Exposure& Now() const { return now_; }

 private:
  // Deciding.
  bool RepairRange();
  // Only the values that the policy may move are compared, so with gain only the search is at its
  // limit whatever the time is.
  bool IsAtLimit(const Exposure& limit) const { return Controlled(limit) == now_; }
  Result GiveUp(const char* why);
  Result Advance();
  bool SceneChanged() const;
  bool LeftBracket(const Bracket& bracket) const;
  bool IsInverted(const Bracket& bracket) const;
  Result RestartSearch();
  bool Rebalance();
  void RecordWhileScaling(Bracket& bracket, State bracketed, bool usable);
  void RecordInBracket(Bracket& bracket);

  // Computing the next exposure.
  Exposure Compute();
  Exposure Interpolate() const;
  Exposure Brighten(double factor) const;
  Exposure Darken(double factor);
  Exposure DarkenTimeFirst(double factor);
  Exposure DarkenGainFirst(double factor);
  int64_t LerpTime(const Bracket& bracket) const;
  int64_t LerpGain(const Bracket& bracket) const;
  int64_t Lerp(const Bracket& bracket, int64_t Exposure::*value) const;

  // Applying it.
  Result Apply(const Exposure& next);
  Result Settle();

  int64_t Align(int64_t time) const;
  /// Aligns `time`; if that lands on `from`, where the search already is, goes one period further in `direction`.
  int64_t AlignAwayFrom(int64_t time, int64_t from, int direction) const;
  /// To the nearest, because a sensor rounds times to its lines, and 60 Hz periods are not whole microseconds.
  int64_t PeriodsIn(const Bracket& bracket) const {
    return (bracket.bright.time - bracket.dark.time + period_ / 2) / period_;
  }
  /// The present exposure with those parts of `wanted` that the policy lets the search move.
  Exposure Controlled(const Exposure& wanted) const {
    return {policy_ == kAeGainOnly ? now_.time : wanted.time, policy_ == kAeTimeOnly ? now_.gain : wanted.gain};
  }
  Reference Seen() const { return {now_, brightness_}; }
  bool OverExposed() const { return brightness_ > kOverExposed; }
  /// Whether a step down from an overexposed reference is capped by the overexposure policy.
  bool Capped() const {
    return settings_.overexposure > kOverNoHandling && search_.coarse_.dark.brightness > kOverExposed;
  }
  double CapFraction() const { return static_cast<double>(settings_.overexposure) / kPerMille; }
  // A limit on gain times time, so that any split between the two can be held against one number.
  // With a maximum gain of 400, a maximum time of 100000 and the setting 125 it is 40000000 *
  // 0.125 = 5000000.
  int64_t CapProduct() const { return Scaled(max_.gain * camera_.limits.maxTime, CapFraction()); }
  // Makes a hysteresis: a settled search tolerates the trigger threshold, a moving one must come
  // within the ordinary threshold.
  int Threshold() const { return static_cast<int>(search_.settled_ ? settings_.aeThldTrigger : settings_.aeThreshold); }
  void Unsettle(const char* why);
  void LogReferences() const;

  AeSearch& search_;
  const AeCamera& camera_;
  const PlSettings& settings_;
  const int brightness_;
  const Exposure start_;
  Exposure now_;

  // A reference into the search, so that a state set anywhere in the step, even while computing an
  // exposure, holds for the next frame. The members below are initialised in this order, and
  // `min_` and `max_` call Align, which needs the camera and settings above.
  State& state_ = search_.state_;
  const int target_ = settings_.autoExpoTarget;
  const uint8_t policy_ = settings_.aePolicy;
  const bool once_ = settings_.autoExpoEnable == kAeOnce;
  const bool flicker_ = settings_.lightFrequency < kLightDirect;
  const int tolerance_ = flicker_ ? kMainsTolerance : kSteadyTolerance;
  // Asking for 1 us yields the shortest aligned time, 10000 at 50 Hz and 8333 at 60 Hz. Without
  // mains light it is 1, so dividing by it is still valid.
  const int64_t period_ = AntiFlickerExpoTime(1, settings_.lightFrequency, camera_.expoMax);
  const Exposure min_{Align(camera_.limits.minTime), camera_.limits.minGain};
  const Exposure max_{Align(camera_.limits.maxTime), camera_.limits.maxGain};
};

AeSearch::Result AeSearch::Stepper::Run(bool ready) {
  if (OverExposed()) {
    LOG_DEBUG(kName, "over exposure, nBri = %d, aeStatus = %d, autoexpo = %d", brightness_, static_cast<int>(state_),
              static_cast<int>(settings_.autoExpoEnable));
    Unsettle("over exposure, ");
    if (once_ && ready && now_ == min_) return GiveUp("over exposure");
    // When idle there is no reference, and an overexposed one gives too weak a ratio, so the jump
    // to the minimum saves many steps. An existing bracket is kept and searched instead. This
    // comes before the test of `ready`, so the jump does not wait for the frame interval.
    const bool noUsefulReference =
        state_ == State::Idle || (state_ == State::Scaling && search_.coarse_.dark.brightness > kOverExposed);
    if (settings_.overexposure == kOverJumpToMinimum && noUsefulReference && !IsAtLimit(min_)) {
      now_ = Controlled(min_);
      return Settle();
    }
  }
  if (!ready) return Result::NotReady;
  if (RepairRange()) return Result::Moving;

  // The comparison is strict: with target 120 and threshold 5, brightness 116 to 124 counts as
  // stable.
  if (std::abs(brightness_ - target_) < Threshold()) {
    state_ = State::Idle;
    LOG_DEBUG(kName, "stable now, %snBri = %d, threshold = %d", once_ ? "once finish, " : "", brightness_, Threshold());
    return Result::Stable;
  }
  Unsettle("");
  LogReferences();
  const bool tooDark = brightness_ < target_;
  // Continuous control keeps trying at the limit, because the light may change; a single run has
  // to end here.
  if (once_ && IsAtLimit(tooDark ? max_ : min_)) return GiveUp(tooDark ? "too dark" : "too bright");
  return Advance();
}

// Brings an exposure that was set from outside, or that new limits have overtaken, back into range
// and onto the mains grid. The references no longer describe it, so the search goes idle and waits
// for a frame taken with the repaired values.
bool AeSearch::Stepper::RepairRange() {
  Exposure repaired = now_;
  if (flicker_ && std::abs(Align(now_.time) - now_.time) > kSnapTolerance) repaired.time = Align(now_.time);
  // Passing through Controlled leaves a value that the policy holds fixed as it is. Otherwise a
  // fixed time off the grid would count as repaired on each frame, and the search would get no
  // further.
  repaired = Controlled({Limit(repaired.time, min_.time, max_.time), Limit(repaired.gain, min_.gain, max_.gain)});
  if (repaired == now_) return false;
  now_ = repaired;
  state_ = State::Idle;
  return true;
}

AeSearch::Result AeSearch::Stepper::GiveUp(const char* why) {
  LOG_DEBUG(kName, "once exit without stable, %s, nBri = %d, threshold = %d", why, brightness_, Threshold());
  state_ = State::Idle;
  return Result::GaveUp;
}

AeSearch::Result AeSearch::Stepper::Advance() {
  if (SceneChanged()) {
    LOG_DEBUG(kName, "condition change from %d, nBri = %d", static_cast<int>(state_), brightness_);
    return RestartSearch();
  }
  Bracket& coarse = search_.coarse_;
  switch (state_) {
    case State::Idle:
      // Before a new search both values are brought into the split that the policy prefers, since
      // scaling from a mixed split would move the wrong one.
      if (Rebalance()) return Settle();
      coarse.dark = Seen();
      state_ = State::Scaling;
      break;
    // A saturated frame tells only that the exposure is too high, so it replaces the single
    // reference instead of closing the bracket.
    case State::Scaling: RecordWhileScaling(coarse, State::Bracketed, !OverExposed()); break;
    case State::Bracketed:
      RecordInBracket(coarse);
      // No aligned time is left between the two ends, so the gain must cover the rest. This frame
      // was taken at the shorter time, so its brightness can serve as the first reference of the
      // gain search.
      if (flicker_ && policy_ == kAeTimeFirst && PeriodsIn(coarse) == 1 && now_.time == coarse.dark.time) {
        state_ = State::ScalingGain;
        search_.fine_.dark = {{coarse.dark.time, min_.gain}, brightness_};
      }
      break;
    case State::ScalingGain: RecordWhileScaling(search_.fine_, State::BracketedGain, true); break;
    case State::BracketedGain: RecordInBracket(search_.fine_); break;
  }
  return Apply(Compute());
}

// Tells whether the references still fit what the camera sees. While scaling, the brightness must
// not move further from the target than the reference was; within a bracket it must also stay
// between the ends and make progress.
bool AeSearch::Stepper::SceneChanged() const {
  const auto movedAway = [&](const Reference& reference) {
    const int rise = brightness_ - reference.brightness;
    // With target 120 and a reference of 180, a frame at 190 has risen by 10 although the exposure
    // was cut, which is more than either tolerance. A frame at 100 has overshot, and that is no
    // change of scene.
    return (target_ < reference.brightness ? rise : -rise) > tolerance_;
  };
  const auto stalled = [&](int noise) {
    const int progress = std::abs(brightness_ - search_.lastBrightness_);
    // With a noise of 3, a progress of 4 is stalled when 50 is still missing, as 4 < 5, but not
    // when 30 is missing. Progress within the noise proves nothing, so then only overexposure
    // counts.
    return progress > noise ? progress < kLeastProgress * std::abs(brightness_ - target_) : OverExposed();
  };
  // Only the time-first policy searches the gain on its own; the user may have left it since.
  const bool leftPolicy = policy_ != kAeTimeFirst;
  switch (state_) {
    case State::Idle: return false;
    case State::Scaling: return movedAway(search_.coarse_.dark);
    case State::Bracketed: return LeftBracket(search_.coarse_) || IsInverted(search_.coarse_) || stalled(tolerance_);
    case State::ScalingGain: return leftPolicy || movedAway(search_.fine_.dark);
    case State::BracketedGain: return leftPolicy || LeftBracket(search_.fine_) || stalled(0);
  }
  return false;
}

// The target is tested along with the brightness, so a target that the user moves out of the
// bracket ends the search too. For a bracket from 80 to 160 and tolerance 3, brightness 162 still
// passes and 170 does not.
bool AeSearch::Stepper::LeftBracket(const Bracket& bracket) const {
  const auto [lowest, highest] = std::minmax(target_, brightness_);
  return bracket.dark.brightness - lowest > tolerance_ || highest - bracket.bright.brightness > tolerance_;
}

// A dark end with more exposure than the bright end would make interpolation go the wrong way. The
// pairs compare the value that the policy raises last first: with time first, a higher gain
// outweighs any time.
bool AeSearch::Stepper::IsInverted(const Bracket& bracket) const {
  const Reference& dark = bracket.dark;
  const Reference& bright = bracket.bright;
  switch (policy_) {
    case kAeTimeOnly: return dark.time > bright.time;
    case kAeGainOnly: return dark.gain > bright.gain;
    case kAeGainFirst: return std::tie(dark.time, dark.gain) > std::tie(bright.time, bright.gain);
    default: return std::tie(dark.gain, dark.time) > std::tie(bright.gain, bright.time);
  }
}

AeSearch::Result AeSearch::Stepper::RestartSearch() {
  if (settings_.overexposure == kOverJumpToMinimum && OverExposed()) {
    now_ = Controlled(min_);
    state_ = State::Idle;
    return Settle();
  }
  if (Rebalance()) return Settle();
  state_ = State::Idle;
  // The exposure is unchanged here. Step notices the change to idle and lets the very next frame
  // count, which then becomes the new reference.
  return Result::Moving;
}

/// Trades the value that the policy uses last for the one that it uses first, keeping the brightness.
bool AeSearch::Stepper::Rebalance() {
  if (policy_ == kAeTimeFirst && now_.gain != min_.gain && now_.time < max_.time) {
    // Gain 200 at 10000 us with a minimum gain of 100 becomes 20000 us at gain 100. A minimum gain
    // of 0 would divide by zero, so it asks for time 0, which Align and Settle raise to the
    // shortest allowed.
    const int64_t time = min_.gain == 0 ? 0 : (now_.gain * now_.time + min_.gain / 2) / min_.gain;
    now_ = {Align(time), min_.gain};
    return true;
  }
  if (policy_ == kAeGainFirst && now_.time != min_.time && now_.gain < max_.gain) {
    // From 20000 us down to a minimum of 10000 the gain doubles. It may exceed its maximum here,
    // as both callers go on to Settle, which limits it.
    const double shortening = static_cast<double>(now_.time) / static_cast<double>(std::max<int64_t>(min_.time, 1));
    now_ = {min_.time, Scaled(now_.gain, shortening)};
    return true;
  }
  return false;
}

/// Closes the bracket when this frame and the reference lie on opposite sides of the target. A frame that is not
/// `usable` cannot be its bright end.
void AeSearch::Stepper::RecordWhileScaling(Bracket& bracket, State bracketed, bool usable) {
  const Reference known = bracket.dark;
  const bool fell = brightness_ < target_ && known.brightness > target_;
  const bool rose = brightness_ >= target_ && known.brightness < target_ && usable;
  // Two brightnesses at the same exposure mean that the light changed, and they would give a
  // bracket of no width. In that case the newer frame simply replaces the reference.
  if ((fell || rose) && Controlled(known) != now_) {
    bracket = fell ? Bracket{Seen(), known} : Bracket{known, Seen()};
    state_ = bracketed;
    search_.lastBrightness_ = brightness_;
  } else {
    bracket.dark = Seen();
  }
}

void AeSearch::Stepper::RecordInBracket(Bracket& bracket) {
  (brightness_ < target_ ? bracket.dark : bracket.bright) = Seen();
  search_.lastBrightness_ = brightness_;
}

AeSearch::Exposure AeSearch::Stepper::Compute() {
  const auto factorFrom = [&](const Reference& reference) {
    // Target 120 over a reference of 60 gives factor 2. A reference of 5 would give 24 and is held
    // to 10, since very dark readings make poor ratios.
    return std::min(static_cast<double>(target_) / reference.brightness, kLargestFactor);
  };
  const Reference& fine = search_.fine_.dark;
  Exposure next;
  if (state_ == State::Bracketed) {
    next = Interpolate();
  } else if (state_ == State::ScalingGain) {
    next = {fine.time, Scaled(fine.gain, factorFrom(fine))};
  } else if (state_ == State::BracketedGain) {
    next = {fine.time, LerpGain(search_.fine_)};
  } else {
    const double factor = std::max(factorFrom(search_.coarse_.dark), kSmallestFactor);
    // The darkening branch can set the state to idle, which makes the next frame a fresh reference
    // instead of one end of a bracket.
    next = factor > 1 ? Brighten(factor) : Darken(factor);
  }
  // Scaling and interpolation may fill in both values; here the one that the policy holds fixed
  // falls back to the present one.
  return Controlled({Align(next.time), next.gain});
}

// Estimates the exposure for the target between the two ends, moving only the value that the
// policy has in use. With time first the gain stays at its minimum until the dark end has reached
// the longest time.
AeSearch::Exposure AeSearch::Stepper::Interpolate() const {
  const Bracket& bracket = search_.coarse_;
  const Reference& dark = bracket.dark;
  if (policy_ == kAeGainFirst) {
    return dark.gain == max_.gain ? Exposure{LerpTime(bracket), dark.gain} : Exposure{min_.time, LerpGain(bracket)};
  }
  if (policy_ != kAeTimeFirst) return {LerpTime(bracket), LerpGain(bracket)};
  if (dark.time == max_.time) return {dark.time, LerpGain(bracket)};

  // At 50 Hz, ends of 10000 and 40000 us with brightness 100 and 200 and target 110 give 13000,
  // which aligns to 10000, the dark end. One period is added to make 20000, because repeating an
  // end would teach nothing and the bracket would not shrink.
  int64_t time = Align(LerpTime(bracket));
  if (flicker_ && PeriodsIn(bracket) <= 1) {
    time = dark.time;
  } else if (flicker_ && time == dark.time) {
    time += period_;
  } else if (flicker_ && time == bracket.bright.time) {
    time -= period_;
  }
  return {time, min_.gain};
}

AeSearch::Exposure AeSearch::Stepper::Brighten(double factor) const {
  const Reference& from = search_.coarse_.dark;
  const Exposure scaled{Scaled(from.time, factor), Scaled(from.gain, factor)};
  if (policy_ == kAeGainFirst) {
    return from.gain == max_.gain ? Exposure{scaled.time, from.gain} : Exposure{min_.time, scaled.gain};
  }
  if (policy_ != kAeTimeFirst) return scaled;
  // The equality can be reached because Settle limits times to exactly `max_.time`. From there on
  // only the gain can add brightness.
  if (from.time == max_.time) return {from.time, scaled.gain};
  // At 50 Hz, 10000 us times 1.2 is 12000, which aligns back to 10000; the step is then taken to
  // 20000, or the search would stand still.
  return {AlignAwayFrom(scaled.time, from.time, +1), min_.gain};
}

// Darkening first lowers the value that the policy raised last. If the reference is overexposed,
// the cap of the overexposure setting may lower the result further.
AeSearch::Exposure AeSearch::Stepper::Darken(double factor) {
  const Reference& from = search_.coarse_.dark;
  const auto capped = [&](int64_t value, int64_t max) {
    // With a maximum gain of 1600 and the setting 250 the cap is 400, so a scaled gain of 700
    // becomes 400. The result no longer follows from the ratio, so the search starts afresh from
    // the next frame.
    const int64_t cap = ScalePermille(max, settings_.overexposure);
    if (!Capped() || value <= cap) return value;
    state_ = State::Idle;
    return cap;
  };
  if (policy_ == kAeGainOnly || (policy_ == kAeGainFirst && from.time == min_.time)) {
    return {from.time, capped(Scaled(from.gain, factor), max_.gain)};
  }
  if (policy_ == kAeGainFirst) return DarkenGainFirst(factor);

  const Exposure next = policy_ == kAeTimeOnly
                            ? Exposure{capped(Scaled(from.time, factor), camera_.limits.maxTime), from.gain}
                            : DarkenTimeFirst(factor);
  // While the gain does the darkening, the time stays.
  return next.time == from.time ? next : Exposure{AlignAwayFrom(next.time, from.time, -1), next.gain};
}

// Lowers the gain while it is above its minimum, and after that the time. From an overexposed
// reference it may do both in one step and then go idle, because the true brightness is unknown.
AeSearch::Exposure AeSearch::Stepper::DarkenTimeFirst(double factor) {
  const Reference& from = search_.coarse_.dark;
  // Keeps the divisions below valid when the camera reports a minimum gain of 0.
  const int64_t minGain = std::max<int64_t>(min_.gain, 1);
  if (from.gain == min_.gain) {
    state_ = State::Idle;
    const int64_t time = Scaled(from.time, factor);
    return {Capped() ? std::min(time, CapProduct() / minGain) : time, min_.gain};
  }

  Exposure next{from.time, Scaled(from.gain, factor)};
  if (from.brightness <= kOverExposed) return next;
  // What the gain cannot take over goes to the time, keeping the product. From 20000 us at gain
  // 200 and factor 0.25, gain 50 is below a minimum of 100, so 1000000 / 100 gives 10000 us at
  // gain 100.
  if (next.gain < min_.gain) next = {Scaled(from.time * from.gain, factor) / minGain, min_.gain};
  if (Capped() && CapProduct() < next.gain * next.time) {
    // Splits the cap with the time at its longest. With maxima of 400 and 100000 us, setting 500
    // gives gain 200 at 100000 us; setting 125 gives gain 50, below a minimum of 100, so it
    // becomes 5000000 / 100 = 50000 us at gain 100.
    const int64_t gain = Scaled(max_.gain, CapFraction());
    next = gain < min_.gain ? Exposure{CapProduct() / minGain, min_.gain} : Exposure{camera_.limits.maxTime, gain};
  }
  state_ = State::Idle;
  return next;
}

// The mirror image of DarkenTimeFirst: the time falls first, and the gain takes the rest only from
// an overexposed reference.
AeSearch::Exposure AeSearch::Stepper::DarkenGainFirst(double factor) {
  const Reference& from = search_.coarse_.dark;
  Exposure next{Scaled(from.time, factor), from.gain};
  if (from.brightness <= kOverExposed) return next;

  const int64_t minTime = std::max<int64_t>(camera_.limits.minTime, 1);
  // From 2000 us at gain 400 with factor 0.25 and a minimum of 1000 us, the time would be 500, so
  // it stays at 1000 and the gain becomes 200000 / 1000 = 200.
  if (next.time < minTime) next = {minTime, Scaled(from.gain * from.time, factor) / minTime};
  if (Capped() && CapProduct() < next.gain * next.time) {
    const int64_t time = Scaled(camera_.limits.maxTime, CapFraction());
    next = time < minTime ? Exposure{minTime, CapProduct() / minTime} : Exposure{time, max_.gain};
  }
  state_ = State::Idle;
  return next;
}

// An overexposed reference understates its brightness, so these two guess where they cannot interpolate.
int64_t AeSearch::Stepper::LerpTime(const Bracket& bracket) const {
  if (bracket.bright.brightness <= kOverExposed) return Lerp(bracket, &Exposure::time);
  // Stays near the dark end, whose brightness is reliable: between 10000 and 50000 us it picks
  // 20000.
  return bracket.dark.time + (bracket.bright.time - bracket.dark.time) / 4;
}

int64_t AeSearch::Stepper::LerpGain(const Bracket& bracket) const {
  if (bracket.bright.brightness <= kOverExposed) return Lerp(bracket, &Exposure::gain);
  return (bracket.dark.gain + bracket.bright.gain) / 2;
}

int64_t AeSearch::Stepper::Lerp(const Bracket& bracket, int64_t Exposure::*value) const {
  const auto& [dark, bright] = bracket;
  const int span = std::max(bright.brightness - dark.brightness, 1);
  // For 10000 us at brightness 60, 30000 us at 160 and target 110 this is 30000 - 50 * 20000 / 100
  // = 20000. The span is at least 1, so ends of equal brightness do not divide by zero.
  return bright.*value + (target_ - bright.brightness) * (bright.*value - dark.*value) / span;
}

AeSearch::Result AeSearch::Stepper::Apply(const Exposure& next) {
  // Tested before damping, so that a single run ends only when the computed step itself leads
  // nowhere.
  if (once_ && next == now_) return GiveUp("step is too big and result is the same as the last one");
  now_ = next;
  // An overexposed frame takes the full step, since damping would prolong the time in which the
  // picture is burnt out.
  if (OverExposed()) return Result::Moving;
  now_ = {Damped(next.time, start_.time, settings_.expoTimeDamp),
          Damped(next.gain, start_.gain, settings_.expoGainDamp)};
  return Settle();
}

/// Puts the new exposure on the mains grid, where a time that was meant to move must move, and within the limits.
AeSearch::Result AeSearch::Stepper::Settle() {
  const bool movesBoth = policy_ == kAeTimeFirst || policy_ == kAeGainFirst;
  if (flicker_ && movesBoth && now_.time != start_.time) {
    // Damping can leave the grid or shrink a step below half a period. At 50 Hz, 12000 us coming
    // from 10000 would align back to 10000, so it goes on to 20000. The outer Align brings the
    // added period within `expoMax` and to a time that the sensor can keep.
    now_.time = Align(AlignAwayFrom(now_.time, start_.time, now_.time > start_.time ? +1 : -1));
  }
  now_ = Controlled({Limit(now_.time, min_.time, max_.time), Limit(now_.gain, min_.gain, max_.gain)});
  return Result::Moving;
}

int64_t AeSearch::Stepper::Align(int64_t time) const {
  // Computed times may be negative or exceed 32 bits, so they are limited before the cast.
  const auto possible = static_cast<uint32_t>(Limit(time, 0, camera_.expoMax));
  return camera_.actualTime(AntiFlickerExpoTime(possible, settings_.lightFrequency, camera_.expoMax));
}

int64_t AeSearch::Stepper::AlignAwayFrom(int64_t time, int64_t from, int direction) const {
  time = Align(time);
  return flicker_ && time == from ? time + direction * period_ : time;
}

void AeSearch::Stepper::Unsettle(const char* why) {
  const int before = Threshold();
  search_.settled_ = false;
  if (before != Threshold()) LOG_DEBUG(kName, "%sthreshold, old = %d, new = %d", why, before, Threshold());
}

void AeSearch::Stepper::LogReferences() const {
  const auto log = [&](const char* name, auto Reference::*value) {
    const auto of = [&](const Reference& reference) { return static_cast<int>(reference.*value); };
    LOG_DEBUG(kName, "nBri = %d, aeStatus = %d, %s = %d, %d, %d, %d", brightness_, static_cast<int>(state_), name,
              of(search_.coarse_.dark), of(search_.coarse_.bright), of(search_.fine_.dark), of(search_.fine_.bright));
  };
  log("aeRefBri", &Reference::brightness);
  // `time` is inherited, so its member pointer belongs to Exposure, and the lambda's parameter
  // type cannot be deduced from it without the cast.
  log("aeRefTime", static_cast<int64_t Reference::*>(&Reference::time));
  log("aeRefGain", static_cast<int64_t Reference::*>(&Reference::gain));
}

AeSearch::Result AeSearch::Step(const AeMeasurement& frame, const AeCamera& camera, PlSettings& settings) {
  const bool reportsSettings = frame.time == settings.expoTime && frame.gain == settings.expoAGain;
  // A frame whose reported exposure matches the settings is used at once and leaves the counter
  // alone. Otherwise, with an interval of 3, the third frame after a change counts, and then each
  // third one.
  const bool ready = reportsSettings || (camera.frameInterval != 0 && ++framesSeen_ % camera.frameInterval == 0);
  const State before = state_;

  Stepper stepper(*this, camera, settings, frame.brightness);
  const Result result = stepper.Run(ready);
  // The search calculates in 64 bits; these limits keep the narrowing to the types of the settings
  // from wrapping.
  const auto time = static_cast<uint32_t>(Limit(stepper.Now().time, 0, std::numeric_limits<uint32_t>::max()));
  const auto gain = static_cast<uint16_t>(Limit(stepper.Now().gain, 0, std::numeric_limits<uint16_t>::max()));

  if (time != settings.expoTime || gain != settings.expoAGain) {
    framesSeen_ = 0;
  } else if (state_ == State::Idle && before != State::Idle) {
    framesSeen_ = camera.frameInterval - 1;  // Nothing is on its way to the sensor, so the next frame counts.
  }
  settings.expoTime = time;
  settings.expoAGain = gain;

  // The exchange comes last in the condition, so only a stable frame under continuous control
  // marks the search as settled, and the message appears once per convergence.
  if (result == Result::Stable && settings.autoExpoEnable != kAeOnce && !std::exchange(settled_, true)) {
    LOG_IF(HasPrivateFlag(PrivateFlag::kDebugLines) && settings.aeThreshold != settings.aeThldTrigger, "AutoExposure",
           "conv ok, old = %u, new = %u", settings.aeThreshold, settings.aeThldTrigger);
  }
  return result;
}

// The old references stay in memory, but from the idle state Advance stores a new one before
// computing from it. The settled mark survives, so a converged search keeps its wider threshold.
void AeSearch::Restart(uint32_t framesSeen) {
  state_ = State::Idle;
  framesSeen_ = framesSeen;
}

}  // namespace orvex
