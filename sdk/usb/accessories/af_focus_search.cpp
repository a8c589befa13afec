// Focus moves, sharpness measurements and the focus search modes: manual follow, one-shot and continuous.

#include <algorithm>
#include <cstdlib>

#include "sdk/usb/accessories/af_commands.h"

namespace orvex {

using namespace af;

namespace {

// Lens ids whose steps differ from the rest.
constexpr uint16_t kLensWithShortSteps = 237;
constexpr uint16_t kLensWithDepthSteps = 241;

/// Two frames whose luminance differs by less than this see the same light.
constexpr double kSteadyLuminance = 200;
/// A luminance that moved further than this from the one focused on means that the scene changed.
constexpr double kChangedLuminance = 800;
/// Sharpness samples around the peak that vary less than this show a picture without detail to focus on.
constexpr double kFlatVariance = 300;

/// A focus that has moved has settled once this many measurements in a row see the same light; they are taken this
/// often, and at most this many.
constexpr int kSteadyMeasurements = 2;
constexpr uint32_t kSettlePollMs = 50;
constexpr int kSettleMeasurements = 5;
/// How often the continuous search looks at the focal length while the lens zooms, and at the picture otherwise.
constexpr uint32_t kZoomPollMs = 80;
constexpr uint32_t kContinuousPollMs = 100;

}  // namespace

// Moves the motor and blocks until the move's report has come or been given up on. The direction
// comes from direction_ (1 towards the maximum, 0 towards the minimum), so steps is a magnitude.
// Returns whether the lens ran into an end.
bool AfController::MoveFocus(bool toEnd, int32_t steps, uint32_t requests) {
  if (toEnd) {
    const BridgeCommand& command = direction_ == 1 ? kDriveToMaximum : kDriveToMinimum;
    CommandMove(command.address, command.value);
  } else {
    // The register takes a signed count as 16-bit two's complement: 20 steps towards the minimum
    // go out as 65516.
    CommandMove(kRegFocusSteps, static_cast<uint16_t>(direction_ == 1 ? steps : -steps));
  }
  clock_.SleepMs(5);
  WaitMoveReport();
  // The frame at hand may predate the end of the move, so it is marked as used and the next
  // WaitMeasurement waits for another sequence number.
  MarkConsumed();

  // An end that was reached corrects the known range. The middle of the old range tells which end
  // it is: with 0 to 3000 known, a stop at 2900 becomes the upper end.
  if (endReached_) {
    ReadFocusPosition();
    const int32_t at = lens_.curFocusPos;
    // A change of mode gives the run up: a position asked for after the change stands.
    HoldAt(at, ModeChanged() ? std::min(requests, RequestsAtModeChange()) : requests);
    if (at > (lens_.minFocusPos + lens_.maxFocusPos) / 2) {
      upperEnd_ = at;
    } else {
      lowerEnd_ = at;
    }
    lowerBound_ = lowerEnd_ + kBoundMargin;
    upperBound_ = upperEnd_ - kBoundMargin;
    // Lens() copies lens_ on callers' threads, so writes take the lock. The controller's thread is
    // the only writer and reads the fields without it.
    Update([&](LensInfo& lens) {
      lens.minFocusPos = static_cast<int16_t>(lowerEnd_);
      lens.maxFocusPos = static_cast<int16_t>(upperEnd_);
    });
  }
  position_ = lens_.curFocusPos;
  return endReached_;
}

void AfController::MarkConsumed() {
  std::lock_guard lock(reportMutex_);
  if (latest_) consumed_ = latest_->sequence;
}

// Polls for a measurement not used yet. A fresh report is taken before the mode is looked at, so
// true does not prove that the mode still stands, and callers compare afState_ themselves. False
// means that the mode left autofocus, with the result set to Aborted, or that the controller is
// stopping.
bool AfController::WaitMeasurement() {
  std::optional<Sharpness> report;
  while (running_) {
    {
      std::lock_guard lock(reportMutex_);
      // Sequence numbers are compared for difference, not order, so a counter that wraps does no
      // harm. While consumed_ is empty it differs from any number, and the first report is
      // accepted.
      if (latest_ && consumed_ != latest_->sequence) {
        report = latest_;
        consumed_ = latest_->sequence;
        break;
      }
    }
    if (!AfRunning()) {
      SetResult(AfResult::Aborted);
      return false;
    }
    clock_.SleepMs(1);
  }
  if (!report) return false;
  // Settle compares two measurements in a row, so the old luminance is kept before it is
  // overwritten.
  previousLuminance_ = luminance_;
  sharpness_ = report->sharpness;
  luminance_ = report->luminance;
  // A changed window does not cut the measurement short. It is noted in next_, which the scan and
  // the climb look at when their next pass begins.
  if (windowState_ != kWindowUnchanged) next_ = Next::WindowChanged;
  return true;
}

void AfController::RecordSample() {
  WaitMeasurement();
  // The newest sample is at index 4 and the oldest drops out, so index 2 has two neighbours on
  // each side for the peak test in FineClimb.
  std::shift_left(history_.begin(), history_.end(), 1);
  history_.back() = {direction_, position_, sharpness_};
  ++sampleCount_;
  samples_.push_back(sharpness_);
  if (samples_.size() >= kSampleCapacity) {
    next_ = Next::BufferFull;
    fineStep_ = std::abs(position_ - peak_.position);
    return;
  }
  // The sample number counts from 1, since it is the size after the push; 0 means no peak yet. Of
  // equal values the first stays the peak.
  if (sharpness_ > peak_.sharpness) peak_ = {samples_.size(), position_, sharpness_};

  int32_t step = small_;
  // This lens gets a step that depends on aperture and position, kept between small_ and middle_.
  // With an fNumber_ of 2.8 and limits of 20 and 60, position 1000 gives 985 / 8 = 123, cut to 60,
  // while position 5000 gives 69 / 8 = 8, raised to 20.
  if (lens_.lensId == kLensWithDepthSteps) {
    const double n = fNumber_;
    const double p = position_;
    const auto h = static_cast<int32_t>(n * 335.7 + 282.2 - p * 0.06465 - n * 0.06192 * p + p * 1.49e-6 * p) / 8;
    step = h < small_ ? small_ : std::min(h, middle_);
  }
  // The last step is shortened to end at the limit: at 2990 with a maximum of 3000, a step of 20
  // becomes 10. Exactly at the limit the step stays whole, as a step of 0 would never run into the
  // end.
  const int32_t end = direction_ == 1 ? lens_.maxFocusPos : lens_.minFocusPos;
  const int32_t room = direction_ == 1 ? end - position_ : position_ - end;
  if (room < step && position_ != end) step = room;
  fineStep_ = step;
}

// The index is read once because a caller may change it at any moment. The test for an empty list
// comes first, since codeCount_ - 1 would wrap around at 0. With 6 codes, index 9 gives 5.
uint8_t AfController::BoundedApertureIndex() const {
  const uint8_t index = apertureIndex_;
  return codeCount_ == 0 ? 0 : static_cast<uint8_t>(std::min<uint32_t>(index, codeCount_ - 1));
}

// The modes.

void AfController::ManualFollow() {
  ReadFocusPosition();
  ReadApertureRange();
  // The lens holds where it stands, but not over a position the caller asked for once the mode had changed.
  uint32_t requests = RequestsAtModeChange();
  HoldAt(lens_.curFocusPos, requests);
  uint8_t widestAtStart = lens_.widestAperture;
  while (AfStateIs(kManual) && running_) {
    // While this flag is set, neither aperture nor focus is driven; the passes only read the lens
    // again.
    const bool flag = lens_.focusSwitch != 0;
    if (codeCount_ != 0) {
      const uint8_t index = BoundedApertureIndex();
      const uint8_t current = lens_.curAperture;
      // Index 0 asks for the widest aperture. A lens already below the second code counts as open
      // and is left alone; otherwise one command opens it fully. With codes 24 and 32, an aperture
      // of 26 stays and 40 is opened.
      const bool belowSecond = codeCount_ > 1 && current < codes_[1];
      if (index != 0 || belowSecond || flag) {
        const uint8_t wanted = codes_[index];
        if (current != wanted && index != 0 && !flag) {
          // The register takes a relative step, sign-extended to 16 bits: from 40 to 32 the
          // difference is -8, written as 65528.
          const auto difference = static_cast<int8_t>(wanted - current);
          camera_.WriteReg(kRegApertureStep, static_cast<uint16_t>(int16_t{difference}));
          WaitLensReady();
          Update([&](LensInfo& lens) {
            lens.curAperture = static_cast<uint8_t>(
                std::clamp<int>(current + difference, lens.widestAperture, lens.narrowestAperture));
          });
          clock_.SleepMs(kApertureSettleMs);
        }
      } else {
        Command(kOpenAperture.address, kOpenAperture.value);
        Update([](LensInfo& lens) { lens.curAperture = lens.widestAperture; });
        clock_.SleepMs(kApertureSettleMs);
      }
    }

    int32_t target = 0;
    {
      // Target and request count are read under one lock so that they belong together. MoveFocus
      // may then replace this target with the end it reached, but not one asked for later.
      std::lock_guard lock(targetMutex_);
      target = target_;
      requests = targetRequests_;
    }
    const int32_t d = target - lens_.curFocusPos;
    // Targets at or beyond an end are reached by driving to the stop instead of by counted steps.
    // For a target of 5000 on a lens that ends at 3000, MoveFocus makes the reached end the new
    // target, so the next pass sees no distance left and does not drive again.
    if (d < 0 && target <= lens_.minFocusPos + 1 && !flag) {
      direction_ = 0;
      MoveFocus(true, 0, requests);
    } else if (d > 0 && target > lens_.maxFocusPos - 1 && !flag) {
      direction_ = 1;
      MoveFocus(true, 0, requests);
    } else if (std::abs(d) < tolerance_ || flag) {
      // With nothing to move, the pass refreshes what is known of the lens. The mode is checked
      // between the reads so that a change need not wait for all of them.
      ReadLensFlag();
      if (!AfStateIs(kManual)) break;
      ReadFocalLength();
      if (!AfStateIs(kManual)) break;
      ReadApertureRange();
      if (!AfStateIs(kManual)) break;
      ReadFocusPosition();
    } else {
      direction_ = d >= 0 ? 1 : 0;
      MoveFocus(false, std::abs(d));
      // The position is read back after the steps, so an error of tolerance_ or more leads to
      // another move in the next pass.
      ReadFocusPosition();
    }

    clock_.SleepMs(5);
    if (lens_.widestAperture != widestAtStart) {
      BuildApertureList();
      widestAtStart = lens_.widestAperture;
    }
  }
}

// Resets the state of a run and picks step sizes from the focus range. The window state is cleared
// first: a window set from here on ends this run as WindowChanged.
void AfController::PrepareAf() {
  windowState_ = kWindowUnchanged;
  const int32_t maximum = lens_.maxFocusPos;
  const int32_t range = std::abs(maximum - lens_.minFocusPos);
  struct Steps {
    int32_t below, small, middle, coarseMin, coarseCap;
  };
  // The first row whose limit exceeds the range applies: a range of 1500 gives fine steps of 10
  // and 30 and coarse steps from 100 to 400. The last row catches every larger range, so the
  // search always finds one.
  constexpr Steps kSteps[] = {{1000, 6, 20, 40, 100}, {2000, 10, 30, 100, 400}, {INT32_MAX, 20, 60, 150, 1500}};
  const Steps& steps = *std::find_if(std::begin(kSteps), std::end(kSteps), [&](auto& s) { return range < s.below; });
  small_ = steps.small;
  middle_ = steps.middle;
  coarseMin_ = steps.coarseMin;
  coarseMax_ = std::min(static_cast<int32_t>(maximum * 2.0 / 3 + 170), steps.coarseCap);
  if (lens_.lensId == kLensWithShortSteps) {
    small_ = 10;
    middle_ = 30;
    coarseMax_ = 350;
  }
  fineStep_ = small_;
  next_ = Next::None;
  subState_ = 0;
  sampleCount_ = 0;
  SetResult(AfResult::Running);
  history_ = {};
  samples_.clear();
  peak_ = {};
  reversals_ = 0;
  previousLuminance_ = 0;
  samePosition_ = 0;
}

// Finds the neighbourhood of the peak in large steps. It starts from the nearer end, or where the
// lens stands with fixed limits, goes on until the sharpness has clearly fallen, and returns close
// to the best position. If the result is still Running afterwards, FineClimb takes over.
void AfController::CoarseScan(uint32_t startState) {
  ReadFocusPosition();
  ReadApertureRange();
  position_ = lens_.curFocusPos;
  fNumber_ = FNumber(lens_.curAperture);
  const bool fixed = fixedDistance_;
  const int32_t minimum = lens_.minFocusPos;
  const int32_t maximum = lens_.maxFocusPos;

  if (fixed) {
    direction_ = 1;
  } else if (position_ < maximum / 2) {
    direction_ = 0;
    MoveFocus(true);
    direction_ = 1;
  } else {
    direction_ = 1;
    MoveFocus(true);
    direction_ = 0;
  }

  WaitMeasurement();
  clock_.SleepMs(5);
  // The second measurement replaces the first and is the one the scan starts its comparison with.
  WaitMeasurement();
  double best = sharpness_;
  int32_t bestPosition = position_;

  while (running_) {
    // A lens that stays at one position for five further passes ends the scan, which otherwise
    // might never meet an end.
    if (position_ == lastPosition_) {
      if (++samePosition_ >= 5) break;
    } else {
      lastPosition_ = position_;
      samePosition_ = 0;
    }
    if (afState_ != startState || !AfRunning()) return SetResult(AfResult::Aborted);
    if (next_ == Next::WindowChanged) return SetResult(AfResult::WindowChanged);

    position_ = lens_.curFocusPos;
    // Smaller f-numbers have less depth of field and get smaller steps; values above 16 count as
    // 16. With a maximum of 3000, f/16 gives 0.5 * 40 * 16 = 320, while f/4 gives 80, which a
    // lower limit of 150 raises.
    auto step = static_cast<int32_t>((lens_.maxFocusPos / 10000.0 + 0.2) * 40 * std::min(16.0, fNumber_));
    // std::clamp needs an upper limit no lower than the lower one, and coarseMax_ can fall below
    // coarseMin_ when the maximum is negative.
    step = std::clamp(step, coarseMin_, std::max(coarseMin_, coarseMax_));
    // Within one step of either end the step is halved, so that a peak there is not jumped over.
    if (position_ < step || position_ > lens_.maxFocusPos - step) step /= 2;

    if (MoveFocus(false, step)) break;
    if (fixed && position_ >= upperBound_) break;
    WaitMeasurement();

    if (sharpness_ > best) {
      best = sharpness_;
      bestPosition = position_;
    } else {
      // The peak counts as passed only after a drop from a best value that is high enough for the
      // light and lies away from the ends. At a luminance of 12000 the best must exceed 700; a
      // best of 900 then stops the scan at 810, since 810 * 1.1 = 891.
      const double threshold = luminance_ >= 20000 ? 600 : luminance_ >= 10000 ? 700 : 800;
      const bool inside = bestPosition >= minimum + kBoundMargin && bestPosition <= maximum - kBoundMargin;
      if (best > sharpness_ * 1.1 && best > threshold && inside) break;
    }
  }

  if ((bestPosition <= minimum + kBoundMargin || bestPosition >= maximum - kBoundMargin) && !fixed) {
    fineStep_ = 0;
    next_ = Next::AtBound;
    bestPosition = bestPosition <= minimum + kBoundMargin ? minimum + kBoundMargin : maximum - kBoundMargin;
  }
  direction_ = position_ < bestPosition ? 1 : 0;

  if (next_ == Next::AtBound) {
    MoveFocus(false, std::abs(position_ - bestPosition));
    WaitMeasurement();
    best = sharpness_;
    // Near an end the lens tries up to four small steps and goes one back after the first drop.
    // next_ stays AtBound, from which FineClimb takes its result by position.
    for (int i = 0; i < 4; ++i) {
      if (!AfRunning()) return SetResult(AfResult::Aborted);
      MoveFocus(false, small_);
      WaitMeasurement();
      if (sharpness_ < best) {
        Reverse();
        MoveFocus(false, small_);
        WaitMeasurement();
        return;
      }
      best = sharpness_;
    }
    WaitMeasurement();
    return;
  }
  // Stops two small steps short of the best position so that the fine climb can cross the peak.
  // From 1500 with the best at 1200 and small_ at 20, the move is 300 - 40 = 260 and ends at 1240.
  MoveFocus(false, std::abs(std::abs(position_ - bestPosition) - 2 * small_));
  WaitMeasurement();
}

void AfController::OneShotAf() {
  const uint32_t startState = afState_;
  if (startState != kOneShot && startState != kContinuous) return SetResult(AfResult::Aborted);
  PrepareAf();

  if (fixedDistance_ && curve_ && row_) {
    if (lens_.curFocalLength != curveFocal_) LensInit();
    // Caller limits become motor positions. With a nearLimit of 500 and a farLimit of 10000, a
    // near of 1000 starts at its own position, while 300 starts at the minimum. A far value not
    // above near, or not below farLimit, leaves the end at the maximum.
    const int32_t nearest = near_, farthest = far_;
    int32_t start = lens_.minFocusPos;
    if (nearest >= row_->farLimit) {
      start = FocusPolynomial(row_->farLimit, *curve_);
    } else if (nearest >= row_->nearLimit) {
      start = FocusPolynomial(nearest, *curve_);
    }
    const int32_t end =
        farthest > nearest && farthest < row_->farLimit ? FocusPolynomial(farthest, *curve_) : lens_.maxFocusPos;
    direction_ = position_ < start ? 1 : 0;
    MoveFocus(false, std::abs(start - position_));
    WaitMeasurement();
    // Set after the move, because MoveFocus rewrites both bounds when it runs into an end.
    lowerBound_ = start;
    upperBound_ = end;
    clock_.SleepMs(5);
  }

  CoarseScan(startState);
  if (Result() == AfResult::Running) FineClimb(startState);

  const AfResult result = Result();
  if (result == AfResult::WindowChanged) {
    subState_ = 5;
  } else if (result != AfResult::Aborted && result != AfResult::Running) {
    // The run reports its end once it has taken the sharpness that later scenes are compared with: a scene that
    // changes after the report is then one that continuous focusing follows.
    SetResult(AfResult::Running);
    Settle(startState);
    if (Result() != AfResult::Aborted) {
      focusSharpness_ = sharpness_;
      focusLuminance_ = luminance_;
      subState_ = 1;
      // The count is taken before the result is published, so a position asked for by a caller who
      // has seen the result counts as newer, and Run does not replace it.
      requestsAtResult_ = TargetRequests();
      SetResult(result);
    }
  }
}

// Climbs in small steps until five samples enclose a peak, or until an end is met with no turn
// left. bounce_ allows one turn at a bound, and reversals_ limits turns caused by falling
// sharpness to two.
void AfController::FineClimb(uint32_t startState) {
  const auto move = [this] {
    MoveFocus(false, fineStep_);
    lastDirection_ = direction_;
  };

  const int32_t p = position_;
  if (p <= lowerBound_ || p >= upperBound_) {
    direction_ = p <= lowerBound_ ? 1 : 0;
    bounce_ = false;
    reversals_ = 2;
    RecordSample();
  } else {
    direction_ = std::abs(lens_.maxFocusPos - p) <= std::abs(p - lens_.minFocusPos) ? 1 : 0;
    RecordSample();
    const double before = sharpness_;
    fineStep_ = small_;
    if (MoveFocus(false, fineStep_)) {
      Reverse();
      bounce_ = false;
      reversals_ = 2;
      RecordSample();
      // This end has been dealt with by turning round; left set, it would make the loop's first
      // pass take it for the end of the climb.
      endReached_ = false;
    } else {
      RecordSample();
      if (before > sharpness_) Reverse();
      bounce_ = true;
    }
  }

  double previousMean = 0;
  int dips = 0;
  while (running_) {
    if (position_ == lastPosition_) {
      if (++samePosition_ >= 5) return SetResult(AfResult::Flat);
    } else {
      lastPosition_ = position_;
      samePosition_ = 0;
    }
    if (afState_ != startState) return SetResult(AfResult::Aborted);
    switch (next_) {
      case Next::Focused: return SetResult(AfResult::Focused);
      case Next::WindowChanged: return SetResult(AfResult::WindowChanged);
      case Next::AtBound:
      case Next::BufferFull:
        return SetResult(position_ <= lowerBound_  ? AfResult::AtLowerBound
                         : position_ < upperBound_ ? AfResult::Focused
                                                   : AfResult::AtUpperBound);
      case Next::None: break;
    }

    const bool atBound =
        fixedDistance_ ? (direction_ == 1 && position_ >= upperBound_) || (direction_ == 0 && position_ <= lowerBound_)
                       : endReached_;
    if (atBound && !bounce_) {
      EvaluatePeakWindow();
      if (afState_ != startState) SetResult(AfResult::Aborted);
      return;
    }
    if (atBound) {
      Reverse();
      samples_.clear();
      bounce_ = false;
      peak_ = {};
      reversals_ = 2;
    } else if (samples_.size() % 2 == 0) {
      const double mean = (history_[3].sharpness + history_[4].sharpness) / 2;
      const double c = previousMean;
      previousMean = mean;
      if (samples_.size() >= 3 && (c > mean || std::abs(c - mean) < 0.1) && reversals_ < 2) {
        if (std::abs(c - mean) > 0.1 * c || ++dips >= 2) {
          Reverse();
          samples_.clear();
          peak_ = {};
          ++reversals_;
          bounce_ = true;
          previousMean = 0;
          dips = 0;
        }
      } else {
        dips = 0;
      }
    }

    move();
    RecordSample();

    const Sample& middle = history_[2];
    const bool sameDirection = std::all_of(history_.begin(), history_.end(),
                                           [&](const Sample& s) { return s.direction == history_[0].direction; });
    const bool middleHighest =
        std::all_of(history_.begin(), history_.end(), [&](const Sample& s) { return middle.sharpness >= s.sharpness; });
    // Zeroed history slots fail the last test, so five real samples are needed. At 1200, 1220,
    // 1240, 1260 and 1280 with the highest at 1240, the lens goes back 40. If an earlier sample
    // was higher, it returns to that one instead.
    if (sameDirection && middleHighest && history_[0].sharpness > 0) {
      int32_t v = 0;
      if (middle.sharpness == peak_.sharpness) {
        next_ = Next::Focused;
        v = history_[4].position - middle.position;
      } else {
        next_ = Next::AtBound;
        v = history_[4].position - peak_.position;
      }
      fineStep_ = std::abs(v);
      Reverse();
      move();
    }
  }
}

// Judges a climb that ended at a bound from up to five samples on each side of the peak: with 30
// samples and the peak at 8, samples 3 to 13. Too little variance means Flat and the lens stays;
// otherwise it returns to the peak.
void AfController::EvaluatePeakWindow() {
  const size_t n = samples_.size();
  if (n == 0) return SetResult(AfResult::Flat);
  const size_t k = std::max<size_t>(peak_.sample, 1);
  const size_t first = k > 5 ? k - 5 : 1;
  const size_t last = std::min(n, k + 5);
  double mean = 0;
  for (size_t i = first; i <= last; ++i) mean += samples_[i - 1];
  mean /= static_cast<double>(last - first + 1);
  double variance = 0;
  for (size_t i = first; i <= last; ++i) variance += (samples_[i - 1] - mean) * (samples_[i - 1] - mean);
  variance /= static_cast<double>(last - first + 1);
  if (variance < kFlatVariance) return SetResult(AfResult::Flat);

  Reverse();
  MoveFocus(false, std::abs(position_ - peak_.position));
  lastDirection_ = direction_;
  SetResult(position_ <= lowerBound_  ? AfResult::AtLowerBound
            : position_ < upperBound_ ? AfResult::Focused
                                      : AfResult::AtUpperBound);
}

// Waits for steady light before the reference values are taken. When the measurements run out
// without it, the focus result still stands.
void AfController::Settle(uint32_t startState) {
  int steady = 0;
  for (int i = 0; i < kSettleMeasurements; ++i) {
    clock_.SleepMs(kSettlePollMs);
    // Frames that keep coming do not hide a change of mode: the focus then stands for a run that was given up.
    if (!WaitMeasurement() || afState_ != startState) {
      if (running_) SetResult(AfResult::Aborted);
      return;
    }
    if (std::abs(luminance_ - previousLuminance_) < kSteadyLuminance) {
      if (++steady >= kSteadyMeasurements) return;
    } else {
      steady = 0;
    }
  }
}

// The tolerated change grows with the sharpness focused on: at 2500 it is 400, so 2200 is the same
// scene and 2050 a changed one.
bool AfController::SceneChanged() const {
  struct Band {
    double from, allowed;
  };
  constexpr Band kBands[] = {{5000, 1000}, {4000, 800}, {3000, 600}, {2000, 400}, {800, 200}, {0, 100}};
  const double x = focusSharpness_;
  const Band* band = std::find_if(std::begin(kBands), std::end(kBands), [&](const Band& b) { return x >= b.from; });
  const double allowed = band == std::end(kBands) ? 100 : band->allowed;
  return std::abs(sharpness_ - x) > allowed;
}

// Watches the focused scene in state 1 and searches again after a change. State 2 waits for light
// and sharpness to steady, 4 for sharpness alone, 5 for a new window and 6 for the end of a zoom.
// OneShotAf sets subState_ itself, so a search also chooses the next state.
void AfController::ContinuousAf() {
  uint16_t focal = lens_.curFocalLength;
  int lumChange = 1, sharpChange = 1, stable = 0, drift = 0, zoom = 0;
  const auto countZoom = [&] {
    clock_.SleepMs(kZoomPollMs);
    ReadFocalLength();
    zoom = lens_.curFocalLength == focal ? zoom + 1 : 0;
  };

  while (AfStateIs(kContinuous) && Result() != AfResult::Running && running_) {
    // Kept before WaitMeasurement overwrites them; states 2 and 4 compare consecutive
    // measurements.
    const double sharpnessBefore = sharpness_;
    const double luminanceBefore = luminance_;
    clock_.SleepMs(kContinuousPollMs);
    if (!WaitMeasurement()) continue;

    if (AfStateIs(kContinuous)) ReadFocalLength();
    if (AfStateIs(kContinuous)) ReadLensFlag();
    if (AfStateIs(kContinuous) && windowState_ != kWindowUnchanged) subState_ = 5;

    if (lens_.curFocalLength != focal) {
      zoom = 0;
      subState_ = 6;
      // State 2 searches on a steady measurement once stable is 3. Starting from 2, two steady
      // measurements are enough after a zoom, against four from 0.
      stable = 2;
      focal = lens_.curFocalLength;
      countZoom();
      continue;
    }
    switch (subState_) {
      case 1:
        // A change must show in two measurements in a row before the state moves on, so a single
        // odd frame starts nothing.
        if (std::abs(luminance_ - focusLuminance_) > kChangedLuminance) {
          sharpChange = 1;
          if (lumChange == 2) {
            subState_ = 2;
            lumChange = 1;
          } else {
            ++lumChange;
          }
        } else {
          lumChange = 1;
          if (!SceneChanged()) {
            sharpChange = 1;
          } else if (sharpChange == 2) {
            subState_ = 4;
            sharpChange = 1;
          } else {
            ++sharpChange;
          }
        }
        break;
      case 2:
        if (std::abs(luminance_ - luminanceBefore) < kSteadyLuminance && std::abs(sharpness_ - sharpnessBefore) < 50) {
          if (stable == 3) {
            OneShotAf();
            stable = 0;
          } else {
            ++stable;
          }
        } else {
          stable = 0;
        }
        break;
      case 4:
        if (std::abs(sharpness_ - sharpnessBefore) < 50) {
          if (drift == 3) {
            drift = 0;
            // If the sharpness has come back to the reference meanwhile, watching resumes without
            // a search.
            if (SceneChanged()) {
              OneShotAf();
            } else {
              subState_ = 1;
            }
          } else {
            ++drift;
          }
        }
        break;
      case 5:
        if (windowState_ == kWindowNew) OneShotAf();
        break;
      case 6:
        stable = 2;
        if (zoom == 3) {
          subState_ = 2;
          zoom = 0;
        } else {
          countZoom();
        }
        break;
      default: break;
    }
  }
}

}  // namespace orvex
