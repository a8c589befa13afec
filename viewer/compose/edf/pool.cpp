#include "viewer/compose/edf/pool.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "viewer/compose/edf/levels.h"

namespace skylarq::edf {
namespace {

// A share of a loop below this many cells costs more to hand over than it saves.
constexpr int64_t kCellsPerThread = 4194304;
constexpr int kMaxThreads = 4;
constexpr int kLeastSide = 128;
constexpr int kLeastPooledStack = 4;

}  // namespace

int RowPool::ThreadsFor(int count, int width, int height) {
  // The loops run over the padded plane.
  const int64_t shares =
      static_cast<int64_t>(count) * PaddedSide(width) * static_cast<int64_t>(PaddedSide(height)) / kCellsPerThread;
  if (count < kLeastPooledStack || shares <= 1 || width < kLeastSide || height < kLeastSide) return 0;
  int threads =
      static_cast<int>(std::min<int64_t>({std::max(1U, std::thread::hardware_concurrency()), kMaxThreads, shares}));
  threads -= threads % 2;
  return threads < 2 ? 0 : threads;
}

int RowPool::ThreadsForEach(int count, int width, int height) {
  return ThreadsFor(std::max(count, kLeastPooledStack), width, height);
}

RowPool::RowPool(int threads) : count_(std::max(threads, 0)) {
  for (int i = 0; i < threads; ++i) threads_.emplace_back([this, i] { Work(i); });
}

RowPool::~RowPool() {
  {
    const std::lock_guard lock(mutex_);
    ending_ = true;
  }
  start_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void RowPool::Run(int rows, const std::function<void(int row)>& task) {
  if (threads_.empty()) {
    for (int row = 0; row < rows; ++row) task(row);
    return;
  }
  std::unique_lock lock(mutex_);
  task_ = &task;
  rows_ = rows;
  finished_ = 0;
  ++round_;
  start_.notify_all();
  done_.wait(lock, [this] { return finished_ == count_; });
  task_ = nullptr;
  if (thrown_) std::rethrow_exception(std::exchange(thrown_, nullptr));
}

void RowPool::Work(int index) {
  unsigned seen = 0;
  std::unique_lock lock(mutex_);
  while (true) {
    start_.wait(lock, [&] { return ending_ || round_ != seen; });
    if (ending_) return;
    seen = round_;
    const std::function<void(int)>& task = *task_;
    const int rows = rows_;
    lock.unlock();
    // Thrown out of this thread, an exception would end the program; the stage that handed the task gets it.
    std::exception_ptr thrown;
    try {
      for (int row = index; row < rows; row += count_) task(row);
    } catch (...) {
      thrown = std::current_exception();
    }
    lock.lock();
    if (thrown && !thrown_) thrown_ = std::move(thrown);
    if (++finished_ == count_) done_.notify_one();
  }
}

}  // namespace skylarq::edf
