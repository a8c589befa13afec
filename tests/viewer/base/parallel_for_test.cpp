#include "viewer/base/parallel_for.h"

#include <QThreadPool>
#include <array>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "tests/viewer/support/address_space.h"
#include "tests/viewer/support/viewer_test.h"

namespace skylarq {
namespace {

TEST(ParallelFor, DoesEveryIndexExactlyOnce) {
  for (const int count : {-1, 0, 1, 2, 1000}) {
    std::vector<std::atomic<int>> done(std::max(count, 0));
    ParallelFor(count, [&](int index) { ++done.at(index); });
    for (int index = 0; index < count; ++index) EXPECT_EQ(done[index], 1) << index << " of " << count;
  }
}

TEST(ParallelFor, RunsOnNoMoreThreadsThanAskedFor) {
  constexpr int kCount = 200;
  for (const int threads : {1, 2}) {
    std::mutex lock;
    std::set<std::thread::id> used;
    ParallelFor(
        kCount,
        [&](int) {
          // Long enough for every idle thread of the pool to take some indices if it were woken.
          std::this_thread::sleep_for(std::chrono::microseconds(200));
          const std::scoped_lock locked(lock);
          used.insert(std::this_thread::get_id());
        },
        threads);
    EXPECT_LE(used.size(), size_t(threads));
    EXPECT_TRUE(used.contains(std::this_thread::get_id()));
  }
}

TEST(ParallelFor, HandsTheFirstExceptionToTheCallerAfterTheIndicesTakenAreDone) {
  constexpr int kCount = 1000;
  std::vector<std::atomic<int>> done(kCount);
  std::atomic<int> running = 0;
  std::atomic<bool> stillRunning = false;
  try {
    ParallelFor(kCount, [&](int index) {
      ++running;
      if (index == 3) {
        --running;
        throw std::runtime_error("band 3");
      }
      ++done[index];
      --running;
    });
    ADD_FAILURE() << "nothing was thrown";
  } catch (const std::runtime_error& error) {
    stillRunning = running != 0;
    EXPECT_STREQ(error.what(), "band 3");
  }
  EXPECT_FALSE(stillRunning) << "the call returned while work was still running";
  EXPECT_EQ(done[3], 0);
  for (int index = 0; index < kCount; ++index) EXPECT_LE(done[index], 1) << index;
}

TEST(ParallelFor, FinishesOnTheCallingThreadWhenNoThreadOfThePoolCanStart) {
  if (!kCanLimitAddressSpace) GTEST_SKIP() << "the address space cannot be limited here";
  constexpr int kCount = 200;
  const auto done = std::make_shared<std::array<std::atomic<int>, kCount>>();
  // Each thread asks for a stack larger than the room left. Never destroyed: a thread that could not start stays
  // counted as busy, and the destructor would wait for it.
  auto* const pool = new QThreadPool;
  pool->setStackSize(1U << 30);
  pool->setMaxThreadCount(2);
  std::promise<void> finished;
  std::future<void> returned = finished.get_future();
  {
    const AddressSpaceLimit limit(size_t{256} << 20);
    ASSERT_TRUE(limit.IsSet());
    // On a thread of its own, so that a call that waits for ever fails the test rather than hanging it.
    std::thread([done, pool, finished = std::move(finished)]() mutable {
      ParallelFor(
          kCount, [&](int index) { ++(*done)[index]; }, kAnyThreads, *pool);
      finished.set_value();
    }).detach();
    ASSERT_EQ(returned.wait_for(std::chrono::seconds(60)), std::future_status::ready) << "the call never returned";
  }
  EXPECT_GT(pool->activeThreadCount(), 0) << "the pool was not given work that it could not start";
  for (int index = 0; index < kCount; ++index) EXPECT_EQ((*done)[index], 1) << index;
}

}  // namespace
}  // namespace skylarq
