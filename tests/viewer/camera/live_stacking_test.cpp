#include "viewer/camera/live_stacking.h"

#include <QSignalSpy>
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
