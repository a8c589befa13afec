#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "viewer/compose/edf/job.h"

namespace skylarq::edf {

/// The focus-stacking engine: one worker thread for the life of the program, which runs one job at a time.
class Engine {
 public:
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  /// Waits until no job runs, then hands `job` to the worker. A job that cannot be run is refused at once: with more
  /// sources than `MaxSources`, `Failure::TooMany`; without sources, or with an output of another size than theirs,
  /// `Failure::Memory`. Nothing is reported for a refused job.
  std::optional<Failure> Post(Job job);

  /// Stops the running job at its next check and returns once the worker is idle. The stopped job reports
  /// `Failure::Cancelled` unless it had already finished.
  void Cancel();

  bool Busy() const;

 private:
  void Work();

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<Job> pending_;
  bool busy_ = false;
  bool ending_ = false;
  std::atomic<bool> running_ = false;
  std::thread worker_;
};

/// How many sources a job of `method` takes at most.
size_t MaxSources(Method method);

/// Runs one job on the calling thread; what the engine's worker does. For tests and benchmarks.
void RunJob(const Job& job, const std::atomic<bool>& running);

}  // namespace skylarq::edf
