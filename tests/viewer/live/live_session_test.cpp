/*
 * Drives a live session from a fake source and checks what becomes of the frames. The delivered
 * pictures are told apart by their level, read from the first sample of the current frame. Hooks
 * see a frame before it is shown and may replace it, hold it back or fail. Results reach the
 * test's thread later, so the tests deliver first and then wait for a count or a level.
 */
#include <QScopeGuard>
#include <QSignalSpy>
#include <new>
#include <semaphore>
#include <stdexcept>
#include <thread>

#include "tests/viewer/support/live/live_test.h"

namespace skylarq {
namespace {

class LiveSessionTest : public ViewerTest {
 protected:
  LiveSessionTest() { session.Start(); }
  // Needs a current frame with an image, as it follows the pointer unchecked.
  int Level() const { return session.CurrentFrame().image->Row(0)[0]; }

  LiveSession session{std::make_unique<FakeSource>()};
  // Must stay below the session, which owns the source and has to exist first. The cast to a
  // reference throws if the source is of another type.
  FakeSource& source = dynamic_cast<FakeSource&>(session.Source());
};

TEST_F(LiveSessionTest, ShowsOnlyTheNewestFrameButCountsEveryOne) {
  const QSignalSpy shown(&session, &LiveSession::FrameChanged);
  const QSignalSpy counted(&session, &LiveSession::FrameDelivered);
  // No events are handled between these deliveries, so when the session comes to show a frame the
  // fifth has taken the place of the others.
  for (uint8_t level = 1; level <= 5; ++level) source.Deliver(level);
  ASSERT_TRUE(WaitFor([&] { return counted.size() == 5; }));
  EXPECT_EQ(shown.size(), 1);
  EXPECT_EQ(Level(), 5);
}

TEST_F(LiveSessionTest, HooksRunInOrderAndMayReplaceOrKeepAFrame) {
  QString order;
  const auto capture = session.AddFrameHook(HookStage::Capture, [&](kavrel::Frame&) { order += 'c'; });
  auto process = session.AddFrameHook(HookStage::Process, [&](kavrel::Frame& frame) {
    order += 'p';
    // Level 1 becomes a flat 100. Level 2 loses its image, which ends that frame's way: no later
    // hook sees it, and the picture before it stays.
    frame.image = frame.image->Row(0)[0] == 1 ? FlatImage(frame.image->Size(), 100) : nullptr;
  });
  FrameHookHandle once = session.AddFrameHook(HookStage::Process, [&](kavrel::Frame&) {
    order += 'o';
    // The hook removes itself during its own call, so this removal must not wait for that call to
    // end.
    once.reset();
  });
  source.Deliver(1);
  source.Deliver(1);
  source.Deliver(2);
  ASSERT_TRUE(WaitFor([&] { return session.DeliveredFrames() == 3; }));
  // Processing comes before capture although it was added second. The frames give "poc", then "pc"
  // without the hook that removed itself, then "p" for the frame held back.
  EXPECT_EQ(order, "pocpcp");
  EXPECT_EQ(Level(), 100);

  session.InjectFrame({.image = FlatImage({640, 480}, 7)});
  ASSERT_TRUE(WaitFor([&] { return Level() == 7; }));
  // An injected frame passes the capture hook, but neither the processing hook nor the count of
  // delivered frames.
  EXPECT_EQ(order, "pocpcpc");
  EXPECT_EQ(session.DeliveredFrames(), 3);
}

// A hook that throws loses that frame alone: the next one shows, and each failure is told as work in the background
// that failed.
TEST_F(LiveSessionTest, AHookThatThrowsLosesItsFrameAlone) {
  int told = 0;
  SetBackgroundFailureHandler([&](std::type_index /*kind*/) { ++told; });
  // Takes the handler away before `told`, which it refers to, goes out of scope.
  const auto discard = qScopeGuard([] { SetBackgroundFailureHandler({}); });
  const auto hook = session.AddFrameHook(HookStage::Process, [](const kavrel::Frame& frame) {
    switch (frame.image->Row(0)[0]) {
      case 1: throw std::bad_alloc();
      case 2: throw std::runtime_error("lost");
      case 3: throw 3;
      default: break;
    }
  });
  for (uint8_t level = 1; level <= 4; ++level) {
    source.Deliver(level);
    // A frame whose hook threw is still counted as delivered, so the count keeps step with the
    // level.
    ASSERT_TRUE(WaitFor([&] { return session.DeliveredFrames() == level; }));
  }
  EXPECT_TRUE(WaitFor([&] { return Level() == 4; }));
  EXPECT_EQ(told, 3);
}

TEST_F(LiveSessionTest, RemovingAHookWaitsForItsCall) {
  std::binary_semaphore entered(0);
  std::atomic<bool> removing = false;
  std::atomic<bool> finished = false;
  auto hook = session.AddFrameHook(HookStage::Camera, [&](kavrel::Frame&) {
    entered.release();
    // Holds the call until the test is about to remove the hook, so that the removal meets a call
    // in progress.
    removing.wait(false);
    // Gives a removal that does not wait the time to show it.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    finished = true;
  });
  const std::jthread camera([this] { source.Deliver(); });
  entered.acquire();
  removing = true;
  removing.notify_one();
  hook.reset();
  // Had the removal returned during the sleep, this would still be false.
  EXPECT_TRUE(finished);
}

TEST_F(LiveSessionTest, AChangeOfGeometryWarnsFirstAndLeavesNoOldFrame) {
  QStringList story;
  QObject::connect(&session, &LiveSession::GeometryAboutToChange,
                   [&] { story << QString("before %1").arg(session.Geometry().sensor.width()); });
  QObject::connect(&session, &LiveSession::GeometryChanged,
                   [&] { story << QString("after %1").arg(session.Geometry().sensor.width()); });
  source.Deliver();
  EXPECT_EQ(session.SetResolution(1), ORVEX_S_OK);
  EXPECT_EQ(session.SetResolution(1), ORVEX_S_FALSE);
  EXPECT_EQ(story, (QStringList{"before 640", "after 320"}));
  ASSERT_TRUE(WaitFor([&] { return session.DeliveredFrames() == 1; }));
  // The frame from before the change is counted, but its picture has the old geometry and must not
  // be shown.
  EXPECT_FALSE(session.CurrentFrame().image);

  EXPECT_EQ(session.SetResolution(7), ORVEX_E_INVALIDARG);
  EXPECT_TRUE(source.IsRunning()) << "a refused change leaves the video running";

  const QSignalSpy failed(&session, &LiveSession::Failed);
  source.startResult = ORVEX_E_BUSY;
  // The source refuses to start again: the caller gets the error at once, and the signal follows.
  EXPECT_EQ(session.SetResolution(0), ORVEX_E_BUSY);
  EXPECT_TRUE(WaitFor([&] { return failed.size() == 1; }));
}

}  // namespace
}  // namespace skylarq
