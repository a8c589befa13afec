/*
 * Checks the limits on recordings, time lapses and batches by passing in made-up instants, all
 * offsets from one fixed start, so no test sleeps or reads a clock. Each test builds its own
 * object, so the order of calls matters only within a test.
 */
#include "viewer/capture/capture_controller.h"

#include <gtest/gtest.h>

namespace skylarq::capture {
namespace {

const Instant kStart{};

TEST(RecordingLimiterTest, TheFrameLimitAdmitsExactlyThatMany) {
  RecordingLimiter limiter({.frames = 3}, kStart);
  int admitted = 0;
  for (int i = 0; i < 10; ++i) admitted += limiter.Admit(kStart + Seconds(i)) ? 1 : 0;
  EXPECT_EQ(admitted, 3);
  EXPECT_TRUE(limiter.IsOver());
}

TEST(RecordingLimiterTest, TheTimeLimitEndsAtItsSecondForGood) {
  RecordingLimiter limiter({.seconds = 2}, kStart);
  EXPECT_TRUE(limiter.Admit(kStart));
  EXPECT_TRUE(limiter.Admit(kStart + std::chrono::milliseconds(1999)));
  // The limit is exclusive: 1999 ms is still inside two seconds, 2000 ms is not.
  EXPECT_FALSE(limiter.TimeIsUp(kStart + std::chrono::milliseconds(1999)));
  EXPECT_TRUE(limiter.TimeIsUp(kStart + Seconds(2)));
  EXPECT_FALSE(limiter.Admit(kStart + Seconds(2)));
  // A frame stamped earlier that comes late does not reopen it.
  EXPECT_FALSE(limiter.Admit(kStart + Seconds(1)));
  // The two refused frames leave the count alone.
  EXPECT_EQ(limiter.Frames(), 2);
}

TEST(RecordingLimiterTest, AFrameThatFailedDoesNotCount) {
  RecordingLimiter limiter({.frames = 2}, kStart);
  ASSERT_TRUE(limiter.Admit(kStart));
  // Gives the slot back, so two more frames fit before the third is refused.
  limiter.Unadmit();
  EXPECT_TRUE(limiter.Admit(kStart));
  EXPECT_TRUE(limiter.Admit(kStart));
  EXPECT_FALSE(limiter.Admit(kStart));
}

TEST(RecordingLimiterTest, NoLimitsNeverEnd) {
  RecordingLimiter limiter({}, kStart);
  for (int i = 0; i < 1000; ++i) ASSERT_TRUE(limiter.Admit(kStart + Seconds(i * 100)));
}

TEST(TimeLapseTest, TakesTheFirstFrameThenOnePerIntervalUpToTheTotal) {
  TimeLapse lapse({.total = 3, .interval = 10}, kStart);
  std::vector<int> taken;
  for (int second = 0; second < 60; second += 3) {
    if (lapse.Take(kStart + Seconds(second))) taken.push_back(second);
  }
  // Frames come every 3 s. Due times stay on the 10 s grid instead of restarting at each taken
  // frame: 12 is the first past 10, and 21 the first past 20, whereas counting from 12 would give
  // 24.
  EXPECT_EQ(taken, (std::vector{0, 12, 21}));
  EXPECT_TRUE(lapse.IsDone());
}

TEST(TimeLapseTest, EveryFrameWithoutTotalAndUntake) {
  // With totalLimit off, the total of 1 must be ignored.
  TimeLapse lapse({.everyFrame = true, .totalLimit = false, .total = 1}, kStart);
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(lapse.Take(kStart));
  lapse.Untake();
  EXPECT_EQ(lapse.Taken(), 4u);
  EXPECT_FALSE(lapse.IsDone());
}

TEST(TimeLapseTest, LimitsAreKeptToTheirRange) {
  TimeLapse lapse({.total = 0, .interval = 0}, kStart);  // both become 1
  EXPECT_TRUE(lapse.Take(kStart));
  EXPECT_TRUE(lapse.IsDone());
  // Five seconds exceeds the interval of 1, so only the reached total can refuse this frame.
  EXPECT_FALSE(lapse.Take(kStart + Seconds(5)));
}

TEST(BatchRecordingTest, StartsTheNextAfterTheIntervalUntilTheNumber) {
  BatchRecording batch({.number = 2, .interval = 0});
  batch.Started();
  EXPECT_EQ(batch.Ended(kStart + Seconds(5)), kStart + Seconds(5));
  batch.Started();
  // The second of two has ended, so there is no next start time.
  EXPECT_EQ(batch.Ended(kStart + Seconds(9)), std::nullopt);
  BatchRecording spaced({.number = 3, .interval = 30});
  spaced.Started();
  EXPECT_EQ(spaced.Ended(kStart), kStart + Seconds(30));
}

}  // namespace
}  // namespace skylarq::capture
