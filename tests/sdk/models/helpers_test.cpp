/*
 * Checks the building blocks that the camera drivers share: fitting a window to a sensor's grid,
 * packing a frame into memory, line lengths, denoise weights, link training and cooling. The first
 * four are plain calculations, compared with literals or, for windows, with rules over many
 * requests. The last two need a DriverRig: it is opened first, then a register of its device is
 * pinned or made to refuse writes, and the recorded writes show what the driver did and in which
 * order.
 */
#include <gmock/gmock.h>

#include "sdk/models/common/denoise.h"
#include "sdk/models/common/frame_memory.h"
#include "sdk/models/common/link_training.h"
#include "sdk/models/common/roi_rule.h"
#include "sdk/models/common/sensor_timing.h"
#include "tests/support/usb/driver_rig.h"

namespace orvex {
namespace {

using testing::ElementsAre;

TEST(AlignRoi, GrowsToTheGridAndTowardsTheRoom) {
  // Edges move outwards to the grid, so 17 becomes 16 and 1000 becomes 1008. A window that is
  // still too small grows right and down, or back from the far edge if there is no room: 1600 -
  // 256 = 1344.
  const std::pair<Rect, Rect> kCases[] = {
      {{}, {0, 0, 1600, 1100}},
      {{10, 5, 100, 20}, {0, 4, 256, 36}},
      {{1500, 1090, 1600, 1100}, {1344, 1068, 1600, 1100}},
      {{17, 0, 1000, 1000}, {16, 0, 1008, 1000}},
  };
  for (const auto& [asked, expected] : kCases) EXPECT_EQ(AlignRoi(asked, {}, {1600, 1100}), expected);
}

TEST(AlignRoi, HoldsTheRequestAndStaysInsideAFrameThatIsOffTheGrid) {
  // Neither 300 nor 54 is a multiple of its step. As 64 + 256 is past 300, a window can only start
  // at column 0, and a request that ends at 300 needs an end off the grid.
  constexpr Size kFrame{300, 54};
  constexpr RoiRule kRule{.xStep = 64, .yStep = 4, .minWidth = 256, .minHeight = 32};
  for (int start = 0; start < kFrame.width; start += 3) {
    for (int end = start + 1; end <= kFrame.width; ++end) {
      const Rect asked{start, start % 50, end, start % 50 + 4};
      const Rect window = AlignRoi(asked, kRule, kFrame);
      ASSERT_TRUE(window.Contains(asked) && Rect::FromSize(kFrame).Contains(window)) << start << ' ' << end;
      ASSERT_TRUE(window.Width() >= kRule.minWidth && window.Height() >= kRule.minHeight) << start << ' ' << end;
      ASSERT_TRUE(window.left % kRule.xStep == 0 && window.top % kRule.yStep == 0) << start << ' ' << end;
    }
  }
}

TEST(FrameMemory, PacksAWholeFrameWithTheHeadOfItsTrailer) {
  // 25,333 blocks of 1024 bytes and 44 units of 16 make 25,941,696: the frame's 25,941,632 bytes
  // and 64 of the trailer.
  EXPECT_EQ(FramePacking(6224 * 4168), (RegList{{0x5A00, 44}, {0x5C00, 0x62F5}, {0x5E00, 0}}));
  EXPECT_EQ(FramePacking(6224 * 4168 * 2), (RegList{{0x5A00, 20}, {0x5C00, 0xC5EB}, {0x5E00, 0}}));
}

TEST(SensorTiming, LineLengthIsEvenAndFitsItsRegister) {
  // 996 / 0.13 is 7661.5, rounded up to an even 7662. At one percent 99,600 would overflow the
  // register.
  EXPECT_EQ(LineLengthAt(996, 13), 7662U);
  EXPECT_EQ(LineLengthAt(996, 1), 0xFFFEU);
}

TEST(Denoise, WeightsWidenByTensOfLevels) {
  const BilateralWeights weights = CalcBilateral(50);
  EXPECT_THAT(std::vector(weights.range.begin(), weights.range.begin() + 15),
              ElementsAre(15, 14, 14, 13, 12, 10, 9, 7, 6, 4, 3, 2, 2, 1, 0));
  EXPECT_THAT(std::vector(weights.spatial.begin(), weights.spatial.begin() + 5), ElementsAre(15, 13, 9, 4, 2));
  // Levels 41 to 50 share one set of weights, and 51 begins the next.
  EXPECT_EQ(CalcBilateral(41).range, weights.range);
  EXPECT_NE(CalcBilateral(51).range, weights.range);
  EXPECT_EQ(CalcBilateral(91).spatial, CalcBilateral(255).spatial);
}

TEST(LinkTraining, IsAcceptedOnlyOnceTrainedAndResetFromTheSecondFailure) {
  constexpr LinkTraining kTraining{0x7000, 0x7E00, 0x7200, 0xAA00, 100, 2, RegPair{0x1041, 0x3B32}};
  DriverRig rig;
  ASSERT_EQ(rig.Open(), S_OK);
  // A state of 3 counts as trained, and a state of 1, pinned further down, does not.
  rig.device.PinRegister(0x7E00, 3);
  EXPECT_EQ(rig.WritesOf([&] { return TrainLink(rig.cam, kTraining, "test"); }),
            (Writes{{0x7000, 1}, {0x1041, 0x3B32}, {0x7200, 1}}));

  rig.device.PinRegister(0x7E00, 1);
  rig.bus.Trace().Clear();
  EXPECT_EQ(TrainLink(rig.cam, kTraining, "test"), E_GEN_FAILURE);
  const Writes writes = rig.bus.Trace().Writes();
  EXPECT_EQ(std::ranges::count(writes, 0xAA00, &sim::RegisterWrite::address), 8);
  // The write that accepts the link must not appear after a failed training.
  EXPECT_EQ(std::ranges::count(writes, 0x7200, &sim::RegisterWrite::address), 0);
}

TEST(Cooler, NeverRunsWithoutTheFanAndIsOffAfterAClose) {
  DriverRig rig;
  // Added before the opening, so that the driver sees a camera with a cooler and a fan.
  rig.model.Add(ModelFlag::Tec | ModelFlag::Fan);
  ASSERT_EQ(rig.Open(), S_OK);
  rig.device.RefuseWritesTo(0xB000);
  EXPECT_EQ(rig.cam.bSetTec(true), E_FAIL);
  EXPECT_EQ(rig.device.Register(0x2700), 0);

  rig.device.RefuseWritesTo(std::nullopt);
  // Off first and on last, with the fan and the target between them.
  EXPECT_EQ(rig.WritesOf([&] { return rig.cam.bSetTec(true); }),
            (Writes{{0x2700, 0}, {0xB000, 0}, {0xD000, 0}, {0xA000, 0x30}, {0x2700, 1}}));
  // -200 as a 16-bit two's complement is 0x10000 - 200 = 0xFF38.
  EXPECT_EQ(rig.WritesOf([&] { return rig.cam.bSetTecTarget(-200); }), (Writes{{0x2600, 0xFF38}}));

  rig.bus.Trace().Clear();
  rig.cam.release();
  EXPECT_EQ(rig.bus.Trace().Writes(), (Writes{{0x2700, 0}, {0xF000, 0}, {0x2700, 0}, {0xE000, 0}, {0xF000, 0}}));
}

}  // namespace
}  // namespace orvex
