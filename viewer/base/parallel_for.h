#pragma once

#include <QThreadPool>
#include <concepts>

namespace skylarq {

namespace parallel_detail {
using RunOne = void (*)(const void* work, int index);
void ParallelFor(int count, const void* work, RunOne run, QThreadPool& pool);
}  // namespace parallel_detail

/// The threads that bands of rows are spread over. They are kept apart from the global pool: a thread that a pool
/// accepts but cannot start holds its place there for good, and in the global pool that would hold back every job
/// after it and the wait for them as the program ends.
QThreadPool& BandPool();

/// Runs `work(i)` once for each i from 0 to `count` - 1, spread over the calling thread and the idle threads of `pool`,
/// and returns when all are done. The calling thread takes indices until none are left and then waits only for those
/// that a running thread of the pool took, so the work finishes even when a thread of the pool cannot start. A thread
/// that starts after the call returned finds nothing left and does not touch `work`. The first exception that `work`
/// throws is rethrown here once every index that was taken is done; the indices taken after it are skipped.
template <typename Work>
requires std::invocable<const Work&, int>
void ParallelFor(int count, const Work& work, QThreadPool& pool = BandPool()) {
  parallel_detail::ParallelFor(
      count, &work, [](const void* context, int index) { (*static_cast<const Work*>(context))(index); }, pool);
}

}  // namespace skylarq
