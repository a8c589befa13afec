#include "viewer/base/parallel_for.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <new>

namespace skylarq::parallel_detail {
namespace {

/// What the calling thread and its helpers share. A helper holds it as long as it runs, which may be after the call
/// returned; it then reads only the counters, never `work`.
struct Shared {
  Shared(int count, const void* work, RunOne run) : count(count), work(work), run(run) {}

  const int count;
  const void* const work;
  const RunOne run;
  std::atomic<int> next = 0;
  std::atomic<int> done = 0;
  std::atomic<bool> failed = false;
  std::exception_ptr error;  // written by whoever set `failed`, read by the caller once all are done
};

/// Takes indices until none are left. Only an index taken here lets the caller wait, and it is done before the count
/// of those done reaches the total.
void TakeIndices(Shared& shared) {
  for (int index; (index = shared.next.fetch_add(1, std::memory_order_relaxed)) < shared.count;) {
    if (!shared.failed.load(std::memory_order_relaxed)) {
      try {
        shared.run(shared.work, index);
      } catch (...) {
        if (!shared.failed.exchange(true)) shared.error = std::current_exception();
      }
    }
    if (shared.done.fetch_add(1, std::memory_order_acq_rel) + 1 == shared.count) shared.done.notify_all();
  }
}

}  // namespace

void ParallelFor(int count, const void* work, RunOne run, int threads, QThreadPool& pool) {
  if (count <= 0) return;
  std::shared_ptr<Shared> shared;
  try {
    const int helpers = std::min({count, threads, pool.maxThreadCount() + 1}) - 1;
    if (helpers > 0) shared = std::make_shared<Shared>(count, work, run);
    // Only threads that are free now, as a busy pool would only start them once this thread is done. A thread that
    // the pool accepts but cannot start never takes an index, and so is never waited for.
    for (int started = 0; started < helpers; ++started) {
      if (!pool.tryStart([shared] { TakeIndices(*shared); })) break;
    }
  } catch (const std::bad_alloc&) {
    // Whatever could not be handed out, this thread does.
  }
  if (!shared) {
    for (int index = 0; index < count; ++index) run(work, index);
    return;
  }
  TakeIndices(*shared);
  for (int done; (done = shared->done.load(std::memory_order_acquire)) != count;) shared->done.wait(done);
  if (shared->error) std::rethrow_exception(shared->error);
}

}  // namespace skylarq::parallel_detail

namespace skylarq {

QThreadPool& BandPool() {
  // Never deleted, as deleting a pool waits for its threads, and never letting its threads go, so that none is left
  // unjoined when the program ends.
  static QThreadPool* const pool = [] {
    auto* made = new QThreadPool;
    made->setExpiryTimeout(-1);
    return made;
  }();
  return *pool;
}

}  // namespace skylarq
