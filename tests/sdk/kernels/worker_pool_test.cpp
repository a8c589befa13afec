/*
 * Checks that a pool gives out each row once, runs its workers side by side, passes a task's
 * exception to the caller and stays usable, and that a wavefront pass equals the pass of a single
 * worker. `Rendezvous` proves the overlap: its tasks finish only once all of them have started, so
 * a pool that ran them in turn would hang rather than fail.
 */
#include "sdk/kernels/worker_pool.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <stdexcept>

#include "sdk/kernels/wavefront.h"

namespace orvex {
namespace {

/// Holds each thread that arrives until all have. Not `std::latch`: mingw's C++ library has no futex to build its
/// waits on, and its stand-in now and then misses a wake-up, which leaves every thread waiting.
class Rendezvous {
 public:
  // Serves one meeting only, as the count is not reset; the pool test makes a new one each round.
  explicit Rendezvous(int count) : left_(count) {}

  void ArriveAndWait() {
    std::unique_lock lock(mutex_);
    if (--left_ == 0) everyone_.notify_all();
    everyone_.wait(lock, [this] { return left_ == 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable everyone_;
  int left_;
};

TEST(WorkerPool, CoversEveryRowOnceJobAfterJob) {
  WorkerPool pool(4);
  for (int height = 0; height < 200; ++height) {
    std::vector<int> visits(height);
    pool.ForEachBand(height, 7, [&](RowRange band, int) {
      for (int y = band.first; y < band.End(); ++y) ++visits.at(y);
    });
    ASSERT_EQ(visits, std::vector<int>(height, 1));
  }
}

TEST(WorkerPool, RunsAllItsWorkersAtOnceAndSurvivesWhatTheyThrow) {
  WorkerPool pool(3);
  for (int round = 0; round < 2; ++round) {
    Rendezvous together(3);
    std::vector<int> tasksOf(3);
    const auto task = [&](int, int worker) {
      ++tasksOf.at(worker);
      together.ArriveAndWait();
      // Throws after the meeting, since a worker that left earlier would keep the others waiting.
      // As each worker is held in its first task, each gets exactly one.
      if (worker == 2) throw std::runtime_error("from a helper");
    };
    EXPECT_THROW(pool.ForEach(3, task), std::runtime_error);
    EXPECT_EQ(tasksOf, std::vector<int>(3, 1));
  }
}

TEST(Wavefront, GivesTheResultOfOnePassInRasterOrder) {
  constexpr int kWidth = 50;
  constexpr int kHeight = 150;
  constexpr int kPiece = 4;
  const auto filtered = [](int workers) {
    WorkerPool pool(workers);
    std::vector<uint32_t> cells(kWidth * kHeight, 1);
    const auto image = ImageView<uint32_t>::Packed(cells.data(), kWidth, kHeight);
    Wavefront(pool, {kPiece, 1, kWidth - kPiece, kHeight - 1}, kPiece, [&](int y, int left, int right) {
      for (int x = left; x < right; ++x) {
        // Needs the new values of the row above, up to `kPiece` to the right, and the old ones of
        // the row below, so a row that runs ahead or lags too far changes the result.
        image.At(x, y) = 3 * image.At(x + kPiece, y - 1) + 5 * image.At(x - 1, y) + 7 * image.At(x - kPiece, y + 1);
      }
    });
    return cells;
  };
  EXPECT_EQ(filtered(6), filtered(1));
}

}  // namespace
}  // namespace orvex
