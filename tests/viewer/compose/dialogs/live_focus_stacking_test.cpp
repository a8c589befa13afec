#include "viewer/compose/live_composition.h"

#include <opencv2/imgproc.hpp>

#include "tests/viewer/support/focus_series.h"
#include "tests/viewer/support/live/live_test.h"
#include "viewer/compose/compose.h"
#include "viewer/document/live_session.h"
#include "viewer/libs/pixwerk/views.h"
#include "viewer/view/document_window.h"

namespace skylarq {
namespace {

using LiveFocusStackingTest = LiveTest;

/// A frame of the fake camera's size, sharp in one of four bands of columns.
kavrel::Frame FocusedFrame(QSize size, int band) {
  cv::Mat scene(size.height(), size.width(), CV_8UC3);
  cv::RNG random(3);
  random.fill(scene, cv::RNG::UNIFORM, cv::Scalar::all(0), cv::Scalar::all(255));
  cv::Mat frame;
  cv::GaussianBlur(scene, frame, cv::Size(0, 0), 3);
  const cv::Rect sharp(band * scene.cols / 4, 0, scene.cols / 4, scene.rows);
  scene(sharp).copyTo(frame(sharp));
  ImageDib image = ImageDib::Create(size.width(), size.height(), {24});
  frame.copyTo(pixwerk::MatView(image));
  return {.image = Share(std::move(image))};
}

double Energy(const ImageDib& image) { return test::LaplacianEnergy(pixwerk::MatView(image)); }

TEST_F(LiveFocusStackingTest, SharpensAsTheFocusStepsFreezesAndKeepsItsPictureWhenTheCameraCloses) {
  StartLiveShell({RegisterCompose});
  LiveSession& session = OpenCamera();
  const QSize size = NextFrame().image->Size();
  RunCommand("image.edf");
  LiveFocusStacking& live = shell->Service<LiveFocusStacking>();
  ASSERT_TRUE(live.On());
  EXPECT_TRUE(session.IsDoing(Activity::Edf));

  std::vector<double> energies;
  for (int band = 0; band < 4; ++band) {
    const SharedImage before = live.Document() ? live.Document()->Image() : nullptr;
    // The engine drops a frame that comes while it is busy, so each is offered until it shows.
    ASSERT_TRUE(WaitFor([&] {
      Fake().Deliver(FocusedFrame(size, band));
      return live.Document() && live.Document()->Image() != before;
    }));
    energies.push_back(Energy(*live.Document()->Image()));
  }
  EXPECT_GT(energies.back(), 1.5 * energies.front());
  const DocumentPtr fused = live.Document();
  EXPECT_EQ(fused->Kind(), FrameKind::LiveEdf);

  RunCommand("image.edffreeze");
  QTest::qWait(300);  // for a frame that was on its way before
  const SharedImage held = fused->Image();
  for (int i = 0; i < 5; ++i) Fake().Deliver(FocusedFrame(size, 0));
  QTest::qWait(300);
  EXPECT_EQ(fused->Image(), held) << "frozen";

  RunCommand("camera.close");
  EXPECT_FALSE(live.On());
  EXPECT_EQ(fused->Kind(), FrameKind::Image);
  EXPECT_TRUE(fused->NeedsSave());
  EXPECT_EQ(fused->Image(), held);
  EXPECT_EQ(shell->Windows().size(), 1) << "the stacked picture stays when the camera closes";
}

}  // namespace
}  // namespace skylarq
