#include "sdk/device/interrupt_gate.h"

namespace orvex {

void InterruptGate::Reset() {
  const std::lock_guard lock(mutex_);
  requests_ = 0;
  parked_ = false;
  state_ = State::Run;
}

void InterruptGate::Request() {
  const std::lock_guard lock(mutex_);
  if (state_ == State::ShutDown) return;
  ++requests_;
  state_ = State::Interrupt;
}

bool InterruptGate::WaitParked() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return parked_ || state_ != State::Interrupt; });
  return state_ == State::Interrupt;
}

void InterruptGate::Release() {
  const std::lock_guard lock(mutex_);
  if (state_ != State::Interrupt || --requests_ > 0) return;
  state_ = State::Run;
  changed_.notify_all();
}

void InterruptGate::Shutdown() {
  const std::lock_guard lock(mutex_);
  state_ = State::ShutDown;
  changed_.notify_all();
}

bool InterruptGate::Pass() {
  if (IsRunning()) return true;

  std::unique_lock lock(mutex_);
  parked_ = true;
  changed_.notify_all();
  changed_.wait(lock, [this] { return state_ != State::Interrupt; });
  parked_ = false;
  return state_ == State::Run;
}

}  // namespace orvex
