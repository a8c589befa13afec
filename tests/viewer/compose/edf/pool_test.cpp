#include "viewer/compose/edf/pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

namespace skylarq::edf {
namespace {

TEST(RowPool, HelpsOnlyStacksLargeEnoughToShare) {
  if (std::thread::hardware_concurrency() < 4) GTEST_SKIP() << "fewer than four processors";
  struct Case {
    int count;
    int width;
    int height;
    int threads;
  };
  // A 1000 x 1000 picture pads to 1024 x 1024, so that a share is four of them; 128 x 128 pads to 144 x 144.
  const Case cases[] = {
      {3, 4000, 3000, 0},  {8, 127, 8000, 0},   {4, 1000, 1000, 0}, {8, 1000, 1000, 2}, {12, 1000, 1000, 2},
      {16, 1000, 1000, 4}, {10, 4000, 3000, 4}, {500, 128, 128, 2}, {500, 128, 127, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RowPool::ThreadsFor(c.count, c.width, c.height), c.threads)
        << c.count << " x " << c.width << " x " << c.height;
  }
  // A stage that takes the pictures one at a time is worth the threads for a pair of large ones too.
  EXPECT_EQ(RowPool::ThreadsForEach(2, 4000, 3000), 4);
  EXPECT_EQ(RowPool::ThreadsForEach(2, 1000, 1000), 0);
  EXPECT_EQ(RowPool::ThreadsForEach(16, 1000, 1000), 4);
}

TEST(RowPool, RunsEveryRowOnce) {
  for (const int threads : {0, 2, 4}) {
    RowPool pool(threads);
    std::vector<std::atomic<int>> runs(101);
    pool.Run(101, [&](int row) { ++runs[static_cast<size_t>(row)]; });
    for (const std::atomic<int>& count : runs) EXPECT_EQ(count, 1) << threads;
  }
}

// What a task throws on a thread of the pool comes out of the stage that handed it, and the pool runs the next task.
TEST(RowPool, ATaskThatThrowsOnAThreadOfThePoolThrowsWhereItWasHanded) {
  for (const int threads : {0, 2}) {
    RowPool pool(threads);
    EXPECT_THROW(pool.Run(8,
                          [](int row) {
                            if (row == 5) throw std::runtime_error("lost");
                          }),
                 std::runtime_error)
        << threads;
    std::atomic<int> runs = 0;
    pool.Run(8, [&](int) { ++runs; });
    EXPECT_EQ(runs, 8) << threads;
  }
}

}  // namespace
}  // namespace skylarq::edf
