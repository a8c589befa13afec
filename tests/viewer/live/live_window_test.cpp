#include <QSignalSpy>
#include <semaphore>

#include "tests/viewer/support/live/live_test.h"
#include "viewer/base/app_settings.h"
#include "viewer/base/job_threads.h"
#include "viewer/calibration/calibration.h"

namespace skylarq {
namespace {

using kavrel::Area;
using testing::HasSubstr;
using LiveWindowTest = LiveTest;

TEST_F(LiveWindowTest, ShowsItsStateAndFollowsTheMagnification) {
  StartLiveShell();
  LiveSession& session = OpenCamera();
  NextFrame();
  settings::kCentigrade.Set(false);
  EXPECT_TRUE(WaitFor([&] { return StatusText(StatusField::Temperature) == "70.7°F"; }));
  EXPECT_EQ(StatusText(StatusField::VideoSize), "640 × 480");

  RunCommand("video.pause");
  Live().Window()->SetStatusNote("trigger", "2/5");
  EXPECT_EQ(StatusText(StatusField::Source), "Fake camera  ·  Paused  ·  2/5");
  Live().Window()->StartCountdown(std::chrono::hours(1), false);
  EXPECT_THAT(StatusText(StatusField::Progress).toStdString(), HasSubstr("/ 3600.0 s"));
  Live().Window()->StartCountdown({}, false);
  EXPECT_EQ(StatusText(StatusField::Progress), "");

  shell->Service<CurrentMagnification>().Set("10x", 2e6);
  session.SetResolution(1);
  EXPECT_EQ(shell->ActiveDocument()->Resolution(), 1e6);
  EXPECT_FALSE(shell->ActiveDocument()->NeedsSave());
}

TEST_F(LiveWindowTest, AppliesARegionDrawnOnAMirroredPicture) {
  StartLiveShell();
  LiveSession& session = OpenCamera();
  LiveWindow& window = *Live().Window();
  session.SetFlip(true, false);
  NextFrame();
  window.ShowArea(Area::Roi, true);
  window.ShowArea(Area::Focus, true);
  EXPECT_FALSE(window.IsAreaShown(Area::Focus)) << "this camera has none";

  window.SetRoiSelection({10, 20, 30, 100});
  dialogs.Press("OK");
  EXPECT_FALSE(window.ApplyRoiFromSelection(true));
  window.SetRoiSelection({11, 21, 201, 101});
  EXPECT_TRUE(window.ApplyRoiFromSelection(true));
  EXPECT_EQ(session.Geometry().roi, QRect(430, 20, 200, 100));
  EXPECT_EQ(window.RoiSelection(), QRect(0, 0, 200, 100));

  window.SetRoiSelection({0, 0, 100, 50});
  EXPECT_TRUE(window.ApplyRoiFromSelection(true));
  EXPECT_EQ(session.Geometry().roi, QRect(530, 20, 100, 50)) << "a region within the region";
  EXPECT_TRUE(window.ApplyRoiFromSelection(false));
  EXPECT_EQ(NextFrame().image->Size(), QSize(640, 480));
}

TEST_F(LiveWindowTest, AGuardKeepsItOpenUnlessTheSourceFails) {
  StartLiveShell();
  Live().AddCloseGuard([] { return false; });
  LiveSession& session = OpenCamera();
  EXPECT_FALSE(Live().Close());

  bool stillRan = false;
  QObject::connect(&session, &LiveSession::AboutToStop, [&] { stillRan = Fake().IsRunning(); });
  const QSignalSpy stopped(&Live(), &LiveVideo::Stopped);
  dialogs.Press("OK");
  Fake().Fail(ORVEX_E_GEN_FAILURE);
  ASSERT_TRUE(WaitFor([&] { return dialogs.IsDone(); }));
  EXPECT_TRUE(stillRan);
  EXPECT_EQ(stopped.size(), 1);
  EXPECT_TRUE(shell->Windows().isEmpty());
}

TEST_F(LiveWindowTest, ReportsABusyCameraAndSurvivesClosingWhileOneOpens) {
  std::binary_semaphore mayOpen(1);
  const auto open = [&](const kavrel::DeviceInfo& info) {
    mayOpen.acquire();
    auto source = std::make_unique<FakeSource>(info);
    source->startResult = ORVEX_E_BUSY;
    return kavrel::OpenResult{std::move(source)};
  };
  StartLiveShell();
  Live().AddProvider({kavrel::CameraKind::Network, [] { return QList<kavrel::DeviceInfo>(); }, open});
  const kavrel::DeviceInfo camera{kavrel::CameraKind::Network, "Slow camera", "slow"};

  dialogs.Press("OK");
  Live().OpenCamera(camera);
  ASSERT_TRUE(WaitFor([&] { return dialogs.IsDone(); }));
  EXPECT_THAT(dialogs.Messages().back().toStdString(), HasSubstr("Close the other program"));

  Live().OpenCamera(camera);
  RunCommand("camera.close");
  mayOpen.release();
  EXPECT_EQ(OpenCamera().Device().name, "Fake camera");
  BackgroundThreads().WaitForDone();
}

}  // namespace
}  // namespace skylarq
