#include "viewer/libs/pixwerk/frame_worker.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/viewer/libs/pixwerk/throws.h"

namespace skylarq::pixwerk {
namespace {

SharedImage Frame(int width) { return Share(ImageDib::Create(width, 4, {24})); }

// Work that throws fails its frame alone: the worker tells what it stands for once, and works on the next frame.
TEST(FrameWorker, WorkThatThrowsFailsItsFrameAloneAndTellsWhy) {
  for (const test::Thrown& thrown : test::kThrown) {
    std::vector<int> worked;
    std::vector<FrameFailure> failures;
    FrameWorker worker(
        [&](const ImageDib& frame) {
          if (frame.Width() == 1) thrown.raise();
          worked.push_back(frame.Width());
        },
        [&](FrameFailure failure) { failures.push_back(failure); });
    ASSERT_TRUE(worker.Offer(Frame(1)));
    worker.Settle();
    ASSERT_TRUE(worker.Offer(Frame(8))) << thrown.name;
    worker.Settle();
    EXPECT_EQ(failures, std::vector{thrown.failure}) << thrown.name;
    EXPECT_EQ(worked, std::vector{8}) << thrown.name;
  }
}

}  // namespace
}  // namespace skylarq::pixwerk
