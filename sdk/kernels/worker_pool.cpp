/*
 * Runs a job's indices on the calling thread and on helpers that sleep between jobs. Run posts a
 * job under the mutex, and each thread that joins claims indices from one atomic counter in Drain
 * until none are left. Run then closes the job and waits for the helpers still inside, so that the
 * caller's task outlives its use.
 */
#include "sdk/kernels/worker_pool.h"

#include <utility>

namespace orvex {

WorkerPool::WorkerPool(int workers) : scratch_(static_cast<size_t>(std::clamp(workers, 1, kMaxWorkers))) {
  while (static_cast<size_t>(Size()) < scratch_.size()) {
    const int worker = Size();
    if (!threads_.emplace_back().Start("orvex-worker", [this, worker] { Serve(worker); })) {
      threads_.pop_back();
      break;
    }
  }
}

WorkerPool::~WorkerPool() {
  {
    // Held so that a helper between its check of `stopping_` and its sleep cannot miss the notice.
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  jobPosted_.notify_all();
  threads_.clear();
}

void WorkerPool::Run(const Job& job) {
  if (threads_.empty() || job.count <= 1) {
    for (int index = 0; index < job.count; ++index) job.call(job.task, index, 0);
    return;
  }
  {
    const std::lock_guard lock(mutex_);
    job_ = job;
    nextIndex_ = 0;
    ++generation_;
  }
  jobPosted_.notify_all();
  Drain(job, 0);

  // Only helpers that took part are waited for, so one that a busy system wakes late does not hold up the frame.
  std::unique_lock lock(mutex_);
  job_ = {};
  helpersLeft_.wait(lock, [this] { return helpersInside_ == 0; });
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

void WorkerPool::Serve(int worker) {
  uint64_t served = 0;
  std::unique_lock lock(mutex_);
  while (true) {
    jobPosted_.wait(lock, [&] { return stopping_ || (job_.task != nullptr && generation_ != served); });
    if (stopping_) return;
    served = generation_;
    const Job job = job_;
    // Counted before the lock is released, so that Run cannot see zero and return while this
    // helper still uses the task.
    ++helpersInside_;
    lock.unlock();
    Drain(job, worker);
    lock.lock();
    if (--helpersInside_ == 0) helpersLeft_.notify_one();
  }
}

void WorkerPool::Drain(const Job& job, int worker) {
  try {
    for (int index = nextIndex_++; index < job.count; index = nextIndex_++) job.call(job.task, index, worker);
  } catch (...) {
    const std::lock_guard lock(mutex_);
    // An exception ends this worker's loop only; if several workers fail, the last one stored is
    // rethrown.
    failure_ = std::current_exception();
  }
}

}  // namespace orvex
