#include "viewer/camera/trigger_run.h"

#include <algorithm>

namespace skylarq::camera {

TriggerMode TriggerSources::ModeOf(int source) const {
  if (ioLines) return source == kIoSoftware ? TriggerMode::Software : TriggerMode::External;
  return source == 1 ? TriggerMode::External : TriggerMode::Software;
}

std::chrono::milliseconds TriggerTimeout::For(uint32_t exposureUs) const {
  const int64_t t = exposureUs;
  const int64_t share = (t * percent / 100 + static_cast<int64_t>(baseMs) * 1000) / 1000;
  const int64_t floor = t / 1000 + minimumMs;
  return std::chrono::milliseconds(std::max(share, floor));
}

TriggerRun::TriggerRun(TriggerCamera camera, Send send, Now now)
    : camera_(camera), send_(std::move(send)), now_(std::move(now)) {}

void TriggerRun::SetMode(TriggerMode mode, bool mix) {
  Stop();
  mode_ = mode;
  mix_ = mode == TriggerMode::External && mix && camera_.hasMix;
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
  Fire(camera_.repeatsItself ? kEndless : 1);
  return true;
}

bool TriggerRun::StartLoop() { return StartRepeating(RunState::Loop); }

bool TriggerRun::StartRecord() { return StartRepeating(RunState::Record); }

bool TriggerRun::StartMultiple(uint16_t frames) {
  if (!MayStart() || frames == 0 || frames > kMaxCount) return false;
  Begin(RunState::Multiple);
  target_ = frames;
  // A single-trigger camera gets one trigger per frame, the next one after each frame.
  Fire(camera_.singleTrigger ? 1 : frames);
  return true;
}

void TriggerRun::Stop() {
  if (state_ == RunState::Idle) return;
  send_(kCancel);
  state_ = RunState::Idle;
}

bool TriggerRun::RetriggerWanted() const {
  switch (state_) {
    case RunState::Multiple: return camera_.singleTrigger;
    case RunState::Loop:
    case RunState::Record: return !camera_.repeatsItself;
    default: return false;
  }
}

void TriggerRun::OnFrame() {
  switch (state_) {
    case RunState::Idle:
      // Frames of external triggers are counted against the target that was set for them.
      if (mode_ == TriggerMode::External && target_ != 0 && count_ < target_) ++count_;
      return;
    case RunState::Single:
      count_ = 1;
      state_ = RunState::Idle;
      return;
    case RunState::Loop:
    case RunState::Record:
      ++count_;
      if (RetriggerWanted()) Fire(1);
      return;
    case RunState::Multiple:
      ++count_;
      if (count_ >= target_) {
        state_ = RunState::Idle;
      } else if (RetriggerWanted()) {
        Fire(1);
      }
      return;
  }
}

void TriggerRun::OnLostTrigger() {
  if (!camera_.canTrigger || !SoftwareSide()) return;
  const bool again = state_ == RunState::Single ||
                     ((state_ == RunState::Loop || state_ == RunState::Record) && RetriggerWanted()) ||
                     (state_ == RunState::Multiple && count_ < target_);
  // The time of the last trigger stays: a trigger that the camera lost was still sent then.
  if (again) send_(1);
}

void TriggerRun::Poll() {
  if (!camera_.canTrigger || !camera_.singleTrigger || !SoftwareSide()) return;
  const bool waiting = state_ == RunState::Single || (state_ == RunState::Multiple && count_ < target_);
  if (!waiting) return;
  if (now_() - lastTrigger_ > camera_.timeout.For(exposureUs_)) Fire(1);
}

}  // namespace skylarq::camera
