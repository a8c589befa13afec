#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <list>
#include <mutex>
#include <vector>

#include "sdk/kernels/scratch.h"
#include "sdk/platform/thread.h"

namespace orvex {

/// Consecutive rows of an image.
struct RowRange {
  int first = 0;
  int count = 0;

  constexpr int End() const { return first + count; }
  bool operator==(const RowRange&) const = default;
};

/// Threads that share the parts of a frame with the thread that calls. Handing out work allocates nothing.
///
/// One thread at a time may use a pool, and a task must not use the pool that runs it.
class WorkerPool {
 public:
  static constexpr int kMaxWorkers = 64;

  /// `workers` counts the caller, so a pool of one starts no thread. It makes do with the threads it can get.
  explicit WorkerPool(int workers = 1);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  int Size() const { return static_cast<int>(threads_.size()) + 1; }

  /// The memory that kernels work in on behalf of a worker. They keep nothing there from one call to the next.
  Scratch& ScratchOf(int worker) { return scratch_[static_cast<size_t>(worker)]; }

  /// Calls `task(index, worker)` for each index below `count`, and returns when all have ended. Indices are begun in
  /// ascending order; `worker` is below `Size()` and is never in two tasks at once. What a task throws is rethrown.
  template <typename Task>
  void ForEach(int count, const Task& task) {
    const auto call = [](const void* erased, int index, int worker) {
      (*static_cast<const Task*>(erased))(index, worker);
    };
    Run({call, &task, count});
  }

  /// Calls `task(RowRange, worker)` for bands of `bandRows` rows that together cover `height` rows.
  template <typename Task>
  void ForEachBand(int height, int bandRows, const Task& task) {
    ForEach((height + bandRows - 1) / bandRows, [&](int band, int worker) {
      const int first = band * bandRows;
      task(RowRange{first, std::min(bandRows, height - first)}, worker);
    });
  }

 private:
  struct Job {
    void (*call)(const void* task, int index, int worker) = nullptr;
    const void* task = nullptr;
    int count = 0;
  };

  void Run(const Job& job);
  void Serve(int worker);
  void Drain(const Job& job, int worker);

  std::mutex mutex_;
  std::condition_variable jobPosted_;
  std::condition_variable helpersLeft_;
  Job job_;                  ///< Has no task once it is too late to join in.
  uint64_t generation_ = 0;  ///< Counts the jobs, so that a helper joins each one once.
  int helpersInside_ = 0;
  bool stopping_ = false;
  std::exception_ptr failure_;
  std::atomic<int> nextIndex_ = 0;
  std::vector<Scratch> scratch_;
  std::list<Thread> threads_;
};

}  // namespace orvex
