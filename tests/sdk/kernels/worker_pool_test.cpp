#include "sdk/kernels/worker_pool.h"

#include <gtest/gtest.h>

#include <latch>
#include <stdexcept>

#include "sdk/kernels/wavefront.h"

namespace orvex {
namespace {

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
    std::latch together(3);
    std::vector<int> tasksOf(3);
    const auto task = [&](int, int worker) {
      ++tasksOf.at(worker);
      together.arrive_and_wait();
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
        image.At(x, y) = 3 * image.At(x + kPiece, y - 1) + 5 * image.At(x - 1, y) + 7 * image.At(x - kPiece, y + 1);
      }
    });
    return cells;
  };
  EXPECT_EQ(filtered(6), filtered(1));
}

}  // namespace
}  // namespace orvex
