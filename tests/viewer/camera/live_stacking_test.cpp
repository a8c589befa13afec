#include "viewer/camera/live_stacking.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSignalSpy>
#include <array>
#include <chrono>
#include <mutex>
#include <thread>

#include "tests/viewer/support/live/live_test.h"
#include "viewer/document/live_session.h"

namespace skylarq {
namespace {

using pixwerk::LiveStackMode;
using pixwerk::LiveStackStatus;

class LiveStackingTest : public ViewerTest {
 protected:
  LiveStackingTest() { session->Start(); }
  int Level() const { return session->CurrentFrame().image->Row(0)[0]; }

  std::unique_ptr<LiveSession> session = std::make_unique<LiveSession>(std::make_unique<FakeSource>());
  FakeSource& source = dynamic_cast<FakeSource&>(session->Source());
  LiveStacking stacking;
};

TEST_F(LiveStackingTest, TheStackTakesTheFramesPlaceDownTheChain) {
  const QSignalSpy status(&stacking, &LiveStacking::StatusChanged);
  std::atomic<int> marked = 0;
  const auto mark = session->AddFrameHook(HookStage::Mark, [&](kavrel::Frame& frame) {
    if (frame.image) ++marked;
  });
  stacking.Start(*session, {.mode = LiveStackMode::Additive, .number = 3, .align = false});
  EXPECT_TRUE(session->IsDoing(Activity::Stacking));
  for (int frame = 0; frame < 3; ++frame) {
    source.Deliver(40);
    ASSERT_TRUE(WaitFor([&] { return stacking.Output() == static_cast<uint32_t>(frame + 1); }));
    // The sum was exposed for as long as the frames in it together.
    ASSERT_TRUE(WaitFor([&] { return session->CurrentFrame().exposures == static_cast<uint32_t>(frame + 1); }));
  }
  ASSERT_TRUE(WaitFor([&] { return Level() == 120; }));
  EXPECT_EQ(stacking.Input(), 3U);
  EXPECT_EQ(marked, 3);
  // One status for three stacked frames.
  ASSERT_TRUE(WaitFor([&] { return status.size() == 1; }));
  EXPECT_EQ(status[0][0].value<LiveStackStatus>(), LiveStackStatus::Stacked);

  stacking.Stop();
  EXPECT_FALSE(session->IsDoing(Activity::Stacking));
  source.Deliver(40);
  ASSERT_TRUE(WaitFor([&] { return session->DeliveredFrames() == 4; }));
  ASSERT_TRUE(WaitFor([&] { return Level() == 40; }));
}

TEST_F(LiveStackingTest, AnAverageIsExposedAsLongAsOneFrame) {
  stacking.Start(*session, {.mode = LiveStackMode::Average, .number = 3, .align = false});
  for (int frame = 0; frame < 2; ++frame) source.Deliver(40);
  // The second picture of the run, which holds two frames.
  ASSERT_TRUE(WaitFor([&] { return session->CurrentFrame().info.seq == 2; }));
  EXPECT_EQ(Level(), 40);
  EXPECT_EQ(session->CurrentFrame().exposures, 1U);
}

// The exposure changed between the frames: what the pictures say they were exposed for is the frames' own. Their gain
// is the frames' while they all told the same.
TEST_F(LiveStackingTest, APictureIsExposedForItsFramesOwnExposuresAndGain) {
  std::mutex mutex;
  std::vector<std::pair<uint32_t, uint32_t>> pictures;  ///< frame time and frames of each
  std::vector<uint16_t> gains;                          ///< of each, 0 when it tells none
  const auto mark = session->AddFrameHook(HookStage::Mark, [&](kavrel::Frame& frame) {
    if (!frame.image) return;
    const std::scoped_lock lock(mutex);
    EXPECT_NE(frame.info.flag & ORVEX_FRAMEINFO_EXPO_TIME, 0U);
    pictures.emplace_back(frame.info.expoTime, frame.exposures);
    gains.push_back((frame.info.flag & ORVEX_FRAMEINFO_EXPO_GAIN) != 0 ? frame.info.expoGain : 0);
  });
  const auto count = [&] {
    const std::scoped_lock lock(mutex);
    return pictures.size();
  };
  struct Run {
    LiveStackMode mode;
    std::array<uint16_t, 2> gains;
  };
  for (const Run& run : {Run{LiveStackMode::Additive, {150, 150}}, Run{LiveStackMode::Average, {150, 200}}}) {
    stacking.Start(*session, {.mode = run.mode, .number = 3, .align = false});
    for (const size_t index : {0U, 1U}) {
      kavrel::Frame frame{.image = FlatImage(source.geometry.FrameSize(), 40)};
      frame.info.flag = ORVEX_FRAMEINFO_EXPO_TIME | ORVEX_FRAMEINFO_EXPO_GAIN;
      frame.info.expoTime = index == 0 ? 20000U : 40000U;
      frame.info.expoGain = run.gains[index];
      const size_t before = count();
      source.Deliver(std::move(frame));
      ASSERT_TRUE(WaitFor([&] { return count() > before; }));
    }
    stacking.Stop();
  }
  // A sum of two frames is exposed for two of their mean, 60 ms; their average for one.
  const std::scoped_lock lock(mutex);
  EXPECT_EQ(pictures, (std::vector<std::pair<uint32_t, uint32_t>>{{20000, 1}, {30000, 2}, {20000, 1}, {30000, 1}}));
  EXPECT_EQ(gains, (std::vector<uint16_t>{150, 150, 150, 0})) << "no gain for frames of two";
}

// A status that the stack told just before it stopped is not shown on the group that stopping emptied.
TEST_F(LiveStackingTest, AStatusStillOnItsWayWhenStackingStopsIsNotTold) {
  const QSignalSpy status(&stacking, &LiveStacking::StatusChanged);
  stacking.Start(*session, {.number = 3, .align = false});
  source.Deliver(40);
  // Without the events run, so that the status stays on its way.
  const QDeadlineTimer patience(std::chrono::seconds(10));
  while (stacking.Output() < 1 && !patience.hasExpired()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(stacking.Output(), 1U);
  stacking.Stop();
  QCoreApplication::processEvents();
  EXPECT_EQ(status.size(), 0);

  stacking.Start(*session, {.number = 3, .align = false});
  source.Deliver(40);
  ASSERT_TRUE(WaitFor([&] { return status.size() == 1; })) << "a run that goes on tells its status";
}

TEST_F(LiveStackingTest, LosingTheCameraWhileFramesAreStackedEndsItCleanly) {
  const QSignalSpy stopped(&stacking, &LiveStacking::Stopped);
  stacking.Start(*session, {.number = 99});
  std::atomic<bool> delivering = true;
  std::thread camera([&] {
    while (delivering) source.Deliver(30);
  });
  ASSERT_TRUE(WaitFor([&] { return stacking.Output() > 2; }));
  // The camera goes while its thread still delivers and the engine still works.
  session->Stop();
  EXPECT_FALSE(stacking.On());
  EXPECT_EQ(stopped.size(), 1);
  delivering = false;
  camera.join();
  session.reset();
}

}  // namespace
}  // namespace skylarq
