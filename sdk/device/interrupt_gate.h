#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace orvex {

/// Lets controlling threads halt a worker thread at a point where it holds nothing, and let it go again.
///
/// The worker calls `Pass` at the top of its loop. A controller calls `Request`, wakes whatever the worker may be
/// blocked on, calls `WaitParked`, does its work and calls `Release`. Requests nest: the worker stays parked until
/// every controller has released it. Shutting down is final until `Reset`, and ends every wait on either side.
class InterruptGate {
 public:
  /// Opens the gate for a worker that is about to be started.
  void Reset();

  /// Asks the worker to park at its next `Pass`.
  void Request();

  /// Waits until the worker is parked. False when the gate was shut down instead.
  bool WaitParked();

  /// Withdraws one request.
  void Release();

  /// Tells the worker to leave its loop.
  void Shutdown();

  /// The worker's safe point: blocks while a request stands. False when the worker is to end.
  bool Pass();

  /// True while the gate is open and no request stands. Cheap enough to ask for every packet.
  bool IsRunning() const { return state_ == State::Run; }

 private:
  enum class State { Run, Interrupt, ShutDown };

  std::mutex mutex_;
  std::condition_variable changed_;
  // A gate that never had a worker behaves like one whose worker has left, so that nobody waits for it.
  std::atomic<State> state_ = State::ShutDown;
  int requests_ = 0;
  bool parked_ = false;
};

}  // namespace orvex
