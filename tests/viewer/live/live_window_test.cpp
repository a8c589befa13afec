/*
 * Runs the live window in a shell with a fake camera and checks what the user would meet: status
 * texts, calibration, drawings, regions and messages. A change of geometry goes to the session,
 * and the tests wait for a new frame before they look at the document. Answers to dialogs are
 * arranged before the step that opens them. Tests that open or search for cameras in the
 * background wait for that work before their own variables go.
 */
#include <QSignalSpy>
#include <atomic>
#include <memory>
#include <semaphore>
#include <stdexcept>

#include "tests/viewer/support/live/live_test.h"
#include "viewer/base/app_settings.h"
#include "viewer/base/job_threads.h"
#include "viewer/calibration/calibration.h"
#include "viewer/libs/langpak/langpak.h"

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
  // 70.7 °F is 21.5 °C, as 21.5 * 1.8 + 32 = 70.7. The setting changes while the video runs, and
  // the text has to follow without a new start.
  EXPECT_TRUE(WaitFor([&] { return StatusText(StatusField::Temperature) == "70.7°F"; }));
  EXPECT_EQ(StatusText(StatusField::VideoSize), "640 × 480");

  RunCommand("video.pause");
  Live().Window()->SetStatusNote("trigger", "2/5");
  EXPECT_EQ(StatusText(StatusField::Source), "Fake camera  ·  Paused  ·  2/5");
  Live().Window()->StartCountdown(std::chrono::hours(1), false);
  EXPECT_THAT(StatusText(StatusField::Progress).toStdString(), HasSubstr("/ 3600.0 s"));
  // An empty duration ends the countdown and clears its text.
  Live().Window()->StartCountdown({}, false);
  EXPECT_EQ(StatusText(StatusField::Progress), "");

  shell->Service<CurrentMagnification>().Set("10x", 2e6);
  session.SetResolution(1);
  // Resolution 1 has half as many pixels across the same scene, so 2e6 becomes 1e6. That is no
  // edit by the user, so the document has nothing to save.
  EXPECT_EQ(shell->ActiveDocument()->Resolution(), 1e6);
  EXPECT_FALSE(shell->ActiveDocument()->NeedsSave());
}

TEST_F(LiveWindowTest, KeepsItsMeasurementsThroughAChangeOfGeometryAndScalesItsCalibration) {
  StartLiveShell();
  LiveSession& session = OpenCamera();
  NextFrame();
  shell->Service<CurrentMagnification>().Set("10x", 2e6);
  ImageDocument& document = *shell->ActiveDocument();
  // Layers that no feature can move to the new picture are neither changed nor dropped by a new size of it.
  const auto layers = std::make_shared<const int>(28);
  document.SetAnnotation(kMeasureLayers, layers);
  const struct {
    const char* change;
    std::function<HRESULT()> make;
    double resolution;
  } kChanges[] = {
      {"a resolution of half the pixels", [&] { return session.SetResolution(1); }, 1e6},
      {"the whole sensor again", [&] { return session.SetResolution(0); }, 2e6},
      {"a region",
       [&] {
         return session.SetRoi({100, 100, 200, 100});
       },
       2e6},
      {"a flip", [&] { return session.SetFlip(true, true); }, 2e6},
  };
  for (const auto& [change, make, resolution] : kChanges) {
    SCOPED_TRACE(change);
    // Success codes are not negative, so a change that reports that there was nothing to do would
    // pass too.
    ASSERT_GE(make(), 0);
    NextFrame();
    EXPECT_DOUBLE_EQ(document.Resolution(), resolution);
    // Compares the pointers: the document must hold the very same object, not an equal copy.
    EXPECT_EQ(document.Annotation(kMeasureLayers), layers);
  }
}

TEST_F(LiveWindowTest, KeepsWhatIsDrawnOnTheSamePlaceOfTheSceneWhenTheFramesChange) {
  StartLiveShell();
  LiveSession& session = OpenCamera();
  NextFrame();
  // A drawing of one point, which its feature takes to where the window says.
  constexpr AnnotationKey kPoint{"test.point"};
  AnnotationCodec codec = CodecOf<QPoint>(
      kPoint, [](const QPoint&) { return QByteArray(); }, [](const QByteArray&) { return nullptr; });
  // Annotations are shared and constant, so moving one makes a new point and leaves the old object
  // as it was.
  codec.remap = [](const void* value, const std::function<QPoint(QPoint)>& map) -> std::shared_ptr<const void> {
    return std::make_shared<const QPoint>(map(*static_cast<const QPoint*>(value)));
  };
  shell->Service<AnnotationCodecs>().Add(std::move(codec));
  ImageDocument& document = *shell->ActiveDocument();
  document.SetAnnotation(kPoint, std::make_shared<const QPoint>(150, 120));
  const struct {
    const char* change;
    std::function<HRESULT()> make;
    QPoint point;
  } kChanges[] = {
      {"half the pixels: the pixel that holds it", [&] { return session.SetResolution(1); }, {75, 60}},
      {"the whole sensor again, with nothing lost", [&] { return session.SetResolution(0); }, {150, 120}},
      {"a region",
       [&] {
         return session.SetRoi({100, 100, 200, 100});
       },
       {50, 20}},
      {"the region flipped both ways", [&] { return session.SetFlip(true, true); }, {149, 79}},
      {"the flip undone", [&] { return session.SetFlip(false, false); }, {50, 20}},
      {"the whole sensor", [&] { return session.SetRoi({}); }, {150, 120}},
      {"a point drawn at half the pixels",
       [&] {
         session.SetResolution(1);
         // A point first drawn at half the pixels has no finer place to go back to. It lands in
         // the middle of the block that its pixel covers: (40 * 2 + 1, 30 * 2 + 1) = (81, 61). The
         // point of the second row does return exactly.
         document.SetAnnotation(kPoint, std::make_shared<const QPoint>(40, 30));
         return session.SetResolution(0);
       },
       {81, 61}},
  };
  for (const auto& [change, make, point] : kChanges) {
    SCOPED_TRACE(change);
    ASSERT_GE(make(), 0);
    NextFrame();
    ASSERT_TRUE(document.AnnotationAs<QPoint>(kPoint));
    EXPECT_EQ(*document.AnnotationAs<QPoint>(kPoint), point);
  }
  // A drawing taken away stays away.
  document.SetAnnotation(kPoint, nullptr);
  // The geometry changes once more, so a point remembered for mapping would come back here if
  // removing it had not forgotten it.
  ASSERT_GE(session.SetResolution(1), 0);
  NextFrame();
  EXPECT_FALSE(document.Annotation(kPoint));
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
  // A selection 30 pixels wide is refused with a message, for which the OK was arranged.
  EXPECT_FALSE(window.ApplyRoiFromSelection(true));
  window.SetRoiSelection({11, 21, 201, 101});
  EXPECT_TRUE(window.ApplyRoiFromSelection(true));
  // The odd numbers end as an area of 200 × 100 at (10, 20) in the picture. The picture is
  // mirrored, so on the sensor it starts at 640 - 10 - 200 = 430. Once applied, the selection
  // covers the whole new frame.
  EXPECT_EQ(session.Geometry().roi, QRect(430, 20, 200, 100));
  EXPECT_EQ(window.RoiSelection(), QRect(0, 0, 200, 100));

  window.SetRoiSelection({0, 0, 100, 50});
  EXPECT_TRUE(window.ApplyRoiFromSelection(true));
  // The selection now counts from the region's own mirrored picture: 430 + 200 - 0 - 100 = 530
  // across, and 20 + 0 down.
  EXPECT_EQ(session.Geometry().roi, QRect(530, 20, 100, 50)) << "a region within the region";
  EXPECT_TRUE(window.ApplyRoiFromSelection(false));
  EXPECT_EQ(NextFrame().image->Size(), QSize(640, 480));
}

TEST_F(LiveWindowTest, AGuardKeepsItOpenUnlessTheSourceFails) {
  StartLiveShell();
  Live().AddCloseGuard([] { return false; });
  LiveSession& session = OpenCamera();
  // The guard refuses the close, so the camera goes on running for the failure below.
  EXPECT_FALSE(Live().Close());

  bool stillRan = false;
  // Reads the state inside the signal: listeners must be told while the source is still running,
  // not after it has stopped.
  QObject::connect(&session, &LiveSession::AboutToStop, [&] { stillRan = Fake().IsRunning(); });
  const QSignalSpy stopped(&Live(), &LiveVideo::Stopped);
  dialogs.Press("OK");
  Fake().Fail(ORVEX_E_GEN_FAILURE);
  ASSERT_TRUE(WaitFor([&] { return dialogs.IsDone(); }));
  EXPECT_TRUE(stillRan);
  EXPECT_EQ(stopped.size(), 1);
  // A failed source closes the window although the guard still says no.
  EXPECT_TRUE(shell->Windows().isEmpty());
}

TEST_F(LiveWindowTest, ReportsABusyCameraAndSurvivesClosingWhileOneOpens) {
  // One permit: the first opening goes through at once, and the second waits until the test
  // releases it.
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

  // This opening is held up in the background while the user closes the camera. When it is let go,
  // its late result must not take the place of the camera opened next.
  Live().OpenCamera(camera);
  RunCommand("camera.close");
  mayOpen.release();
  EXPECT_EQ(OpenCamera().Device().name, "Fake camera");
  // The provider refers to the semaphore by reference, so its work must be over before this
  // function ends.
  BackgroundThreads().WaitForDone();
}

// A search that threw found nothing for sure: the cameras known before stay listed, the running one among them.
TEST_F(LiveWindowTest, KeepsTheCamerasItKnowsWhenASearchThrows) {
  StartLiveShell();
  OpenCamera();
  // Shared with the provider, which stays with the shell.
  const auto fails = std::make_shared<std::atomic<bool>>(true);
  const kavrel::DeviceInfo other{kavrel::CameraKind::Network, "Other camera", "other"};
  Live().AddProvider({kavrel::CameraKind::Network, [fails, other] {
                        if (*fails) throw std::runtime_error("unreachable");
                        return QList{other};
                      }});
  const QSignalSpy changed(&Live(), &LiveVideo::DevicesChanged);
  dialogs.Press("OK");
  Live().EnumerateCameras();
  ASSERT_TRUE(WaitFor([&] { return dialogs.IsDone(); }));
  EXPECT_EQ(dialogs.Messages(), QStringList{Tr("ids_backgroundfailed")});
  EXPECT_EQ(Live().Devices(), QList{FakeSource::Device()});
  // A search that failed leaves the list alone and so announces no change.
  EXPECT_EQ(changed.size(), 0);

  // The next search that works lists what it finds.
  *fails = false;
  Live().EnumerateCameras();
  ASSERT_TRUE(WaitFor([&] { return changed.size() == 1; }));
  // The running camera stays listed, with the newly found one after it.
  EXPECT_EQ(Live().Devices(), (QList{FakeSource::Device(), other}));
  BackgroundThreads().WaitForDone();
}

}  // namespace
}  // namespace skylarq
