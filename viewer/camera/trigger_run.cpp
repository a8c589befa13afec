#include "viewer/camera/trigger_run.h"

#include <algorithm>
#include <utility>

namespace skylarq::camera {
namespace {

constexpr int64_t kHundredPercent = 100;
constexpr int64_t kUsPerMs = 1000;

}  // namespace

TriggerMode TriggerSources::ModeOf(int source) const {
  if (ioLines) return source == kIoSoftware ? TriggerMode::Software : TriggerMode::External;
  return source == kPlainExternal ? TriggerMode::External : TriggerMode::Software;
}

std::chrono::milliseconds TriggerTimeout::For(uint32_t exposureUs) const {
  const int64_t t = exposureUs;
  const int64_t share = (t * percent / kHundredPercent + static_cast<int64_t>(baseMs) * kUsPerMs) / kUsPerMs;
  const int64_t floor = t / kUsPerMs + minimumMs;
  return std::chrono::milliseconds(std::max(share, floor));
}

TriggerRun::TriggerRun(TriggerCamera camera, Send send, Now now)
    : camera_(camera), send_(std::move(send)), now_(std::move(now)) {}

void TriggerRun::SetMode(TriggerMode mode, bool mix) {
  Stop();
  mode_ = mode;
  mix_ = mode == TriggerMode::External && mix && camera_.hasMix;
  // The count of the last run belongs to the mode that it ran in.
  count_ = 0;
  target_ = 0;
  externalTarget_ = 0;
}

void TriggerRun::SetExternalTarget(uint16_t frames) {
  if (mode_ != TriggerMode::External) return;
  externalTarget_ = frames;
  if (state_ != RunState::Idle) return;
  target_ = frames;
  count_ = 0;
}

void TriggerRun::EndRun() {
  state_ = RunState::Idle;
  // A run of software triggers mixed into external ones used the count for its own frames: the external frames are
  // counted again from the first.
  if (mode_ == TriggerMode::External) {
    target_ = externalTarget_;
    count_ = 0;
  }
}

void TriggerRun::Begin(RunState state) {
  state_ = state;
  count_ = 0;
}

void TriggerRun::Fire(uint16_t frames) {
  lastTrigger_ = now_();
  send_(frames);
}

bool TriggerRun::StartSingle() {
  if (!MayStart()) return false;
  Begin(RunState::Single);
  target_ = 1;
  Fire(1);
  return true;
}

bool TriggerRun::StartRepeating(RunState state) {
  if (!MayStart()) return false;
  Begin(state);
  target_ = 0;
  // A planned sequence steps before each trigger, so the camera must not repeat by itself.
  Fire(camera_.repeatsItself && sequenceMode_ != SequenceMode::Planned ? kEndless : 1);
  return true;
}

bool TriggerRun::StartLoop() { return StartRepeating(RunState::Loop); }

bool TriggerRun::StartRecord() { return StartRepeating(RunState::Record); }

bool TriggerRun::StartMultiple(uint16_t frames, SequenceStep first) {
  if (!MayStart() || frames == 0 || frames > kMaxCount) return false;
  Begin(RunState::Multiple);
  target_ = frames;
  if (sequenceMode_ != SequenceMode::Off && !steps_.empty()) {
    steps_.front().exposureUs = first.exposureUs;
    steps_.front().gain = first.gain;
  }
  if (sequenceMode_ == SequenceMode::Planned) {
    NextSequenceTrigger();
  } else {
    // A single-trigger camera gets one trigger per frame, the next one after each frame.
    Fire(camera_.singleTrigger ? 1 : frames);
  }
  return true;
}

void TriggerRun::Stop() {
  delaying_ = false;
  if (state_ == RunState::Idle) return;
  send_(kCancel);
  EndRun();
}

void TriggerRun::SetSequence(SequenceMode mode, std::vector<SequenceStep> steps, ApplyStep apply, Schedule schedule) {
  sequenceMode_ = mode;
  steps_ = std::move(steps);
  apply_ = std::move(apply);
  schedule_ = std::move(schedule);
}

void TriggerRun::NextSequenceTrigger() {
  if (!Planned()) return Fire(1);
  const size_t index = count_ % steps_.size();
  if (const uint32_t delay = steps_[index].delayMs; delay != 0 && schedule_) {
    delaying_ = true;
    return schedule_(std::chrono::milliseconds(delay));
  }
  StepEntry(index);
}

void TriggerRun::StepEntry(size_t index) {
  const SequenceStep& step = steps_[index];
  if (apply_) apply_({.exposureUs = step.exposureUs, .gain = step.gain});
  Fire(1);
}

void TriggerRun::OnDelayEnded() {
  if (!std::exchange(delaying_, false)) return;
  if (state_ == RunState::Multiple && SoftwareSide() && count_ < target_ && Planned()) {
    StepEntry(count_ % steps_.size());
  }
}

bool TriggerRun::RetriggerWanted() const {
  const bool planned = sequenceMode_ == SequenceMode::Planned;
  switch (state_) {
    case RunState::Multiple: return camera_.singleTrigger || planned;
    case RunState::Loop:
    case RunState::Record: return !camera_.repeatsItself || planned;
    default: return false;
  }
}

void TriggerRun::OnFrame() {
  switch (state_) {
    case RunState::Idle:
      // Frames of external triggers are counted against the target that was set for them, up to it.
      if (mode_ == TriggerMode::External && target_ != 0 && count_ < target_) ++count_;
      return;
    case RunState::Single:
      count_ = 1;
      EndRun();
      return;
    case RunState::Loop:
    case RunState::Record:
      ++count_;
      if (RetriggerWanted()) Fire(1);
      return;
    case RunState::Multiple:
      ++count_;
      if (count_ >= target_) {
        EndRun();
      } else if (RetriggerWanted()) {
        NextSequenceTrigger();
      }
      return;
  }
}

bool TriggerRun::OnLostTrigger() {
  if (!camera_.canTrigger || !SoftwareSide()) return false;
  const bool again = state_ == RunState::Single ||
                     ((state_ == RunState::Loop || state_ == RunState::Record) && RetriggerWanted()) ||
                     (state_ == RunState::Multiple && count_ < target_);
  // The time of the last trigger stays: a trigger that the camera lost was still sent then.
  if (again) send_(1);
  return again;
}

bool TriggerRun::Poll() {
  if (!camera_.canTrigger || !camera_.singleTrigger || !SoftwareSide()) return false;
  const bool waiting = state_ == RunState::Single ||
                       (state_ == RunState::Multiple && count_ < target_ && sequenceMode_ == SequenceMode::Off);
  if (!waiting || now_() - lastTrigger_ <= camera_.timeout.For(exposureUs_)) return false;
  Fire(1);
  return true;
}

}  // namespace skylarq::camera
