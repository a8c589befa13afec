#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace skylarq::edf {

/// A few threads that split the rows of a loop between them: thread i of t takes rows i, i + t, i + 2t, ... A stage
/// hands one task at a time and continues when every thread has done its share, so no two tasks overlap.
class RowPool {
 public:
  /// How many threads a stack of `count` pictures of `width` x `height` is worth, by the cells of their padded planes:
  /// none for small stacks and narrow pictures, else an even number of at most four.
  static int ThreadsFor(int count, int width, int height);
  /// How many threads a stage that works through the `count` images one at a time is worth: each image is a loop of
  /// its own, so a short stack of large images is worth as many as the shortest stack that is pooled.
  static int ThreadsForEach(int count, int width, int height);

  explicit RowPool(int threads);
  ~RowPool();
  RowPool(const RowPool&) = delete;
  RowPool& operator=(const RowPool&) = delete;

  /// Runs `task(row)` for every row of 0 .. rows - 1, on the calling thread when the pool has no threads. What a task
  /// throws on a thread of the pool ends that thread's share, and comes out of here once every share is done.
  void Run(int rows, const std::function<void(int row)>& task);

 private:
  void Work(int index);

  const int count_;
  std::mutex mutex_;
  std::condition_variable start_;
  std::condition_variable done_;
  const std::function<void(int)>* task_ = nullptr;
  int rows_ = 0;
  unsigned round_ = 0;
  int finished_ = 0;
  std::exception_ptr thrown_;  ///< the first of the round
  bool ending_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace skylarq::edf
