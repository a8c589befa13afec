#pragma once

#include <QThreadPool>
#include <concepts>
#include <limits>

namespace skylarq {

namespace parallel_detail {
using RunOne = void (*)(const void* work, int index);
void ParallelFor(int count, const void* work, RunOne run, int threads, QThreadPool& pool);
}  // namespace parallel_detail

/// No bound on the threads that `ParallelFor` spreads its work over beyond those of its pool.
inline constexpr int kAnyThreads = std::numeric_limits<int>::max();

/// The threads that bands of rows are spread over. They are kept apart from the global pool: a thread that a pool
/// accepts but cannot start holds its place there for good, and in the global pool that would hold back every job
/// after it and the wait for them as the program ends.
QThreadPool& BandPool();

/// Runs `work(i)` once for each i from 0 to `count` - 1, spread over the calling thread and the idle threads of `pool`,
/// `threads` at most in all, and returns when all are done. Waking a thread and putting it back to sleep can cost as
/// much processor time as a tenth of a millisecond of work, so a caller whose work is small asks for few. The calling
/// thread takes indices until none are left and then waits only for those that a running thread of the pool took, so
/// the work finishes even when a thread of the pool cannot start. A thread that starts after the call returned finds
/// nothing left and does not touch `work`. The first exception that `work` throws is rethrown here once every index
/// that was taken is done; the indices taken after it are skipped.
template <typename Work>
requires std::invocable<const Work&, int>
void ParallelFor(int count, const Work& work, int threads = kAnyThreads, QThreadPool& pool = BandPool()) {
  parallel_detail::ParallelFor(
      count, &work, [](const void* context, int index) { (*static_cast<const Work*>(context))(index); }, threads, pool);
}

}  // namespace skylarq
