#include <opencv2/imgproc.hpp>

#include "tests/support/simulator_order.h"
#include "tests/viewer/support/focus_series.h"
#include "tests/viewer/support/live/live_test.h"
#include "viewer/compose/compose.h"
#include "viewer/compose/live_canvas.h"
#include "viewer/compose/live_composition.h"
#include "viewer/libs/pixwerk/views.h"
#include "viewer/view/image_canvas.h"
#include "viewer/view/image_window.h"

namespace skylarq {
namespace {

using LiveCompositionsTest = LiveTest;

using orvex::Order;

double Sharpness(const ImageDib& image) { return test::LaplacianEnergy(pixwerk::MatView(image)); }

/// Opens the camera at its smallest resolution: every setting of the stage or the focus draws the scene again.
void OpenSmall(LiveSession& session) {
  for (int index = 4; index > 0; --index) {
    if (session.SetResolution(index) >= 0) break;
  }
}

/// Waits until the composition has shown a picture made after this call.
SharedImage NextPicture(LiveComposition& live) {
  const SharedImage before = live.Document() ? live.Document()->Image() : nullptr;
  EXPECT_TRUE(WaitFor([&] { return live.Document() && live.Document()->Image() != before; }));
  return live.Document() ? live.Document()->Image() : nullptr;
}

TEST_F(LiveCompositionsTest, SteppingTheFocusSharpensLiveEdfAndFreezeHoldsIt) {
  StartSdkShell({RegisterCompose});
  Order("focus -1");
  OpenSmall(OpenCamera());
  const double first = Sharpness(*NextFrame().image);
  RunCommand("image.edf");
  LiveFocusStacking& live = shell->Service<LiveFocusStacking>();
  ASSERT_TRUE(live.On());
  for (const char* focus : {"-0.5", "0", "0.5", "1"}) {
    Order(std::string("focus ") + focus);
    NextFrame();
    NextPicture(live);
    NextPicture(live);  // one made of a frame at this focus
  }
  const DocumentPtr fused = live.Document();
  EXPECT_GT(Sharpness(*fused->Image()), 1.3 * first);

  RunCommand("image.edffreeze");
  QTest::qWait(500);
  const SharedImage held = fused->Image();
  Order("focus -1");
  QTest::qWait(500);
  EXPECT_EQ(fused->Image(), held);

  RunCommand("image.edf");  // stops it
  EXPECT_FALSE(live.On());
  EXPECT_TRUE(fused->NeedsSave());
  RunCommand("camera.close");
  EXPECT_EQ(shell->Windows().size(), 1) << "the fused picture stays";
}

TEST_F(LiveCompositionsTest, StageMovesGrowTheLiveCanvas) {
  StartSdkShell({RegisterCompose});
  Order("focus 0");
  Order("stage 0 0");
  OpenSmall(OpenCamera());
  const QSize frame = NextFrame().image->Size();
  RunCommand("image.stitch");
  LiveStitching& live = shell->Service<LiveStitching>();
  ASSERT_TRUE(live.On());
  ASSERT_TRUE(WaitFor([&] { return live.Document() != nullptr; }));
  auto* window = qobject_cast<ImageWindow*>(shell->Windows().back());
  ASSERT_NE(window, nullptr);
  // The window opens on the current frame; the stage moves once the stitching has placed its first.
  const std::shared_ptr<LiveCanvas> canvas = window->Canvas().FindOverlay<LiveCanvas>();
  ASSERT_NE(canvas, nullptr);
  ASSERT_TRUE(WaitFor([&] { return !canvas->Extent().isEmpty(); }));
  // While it runs, the window scrolls over the picture's extent.
  const auto width = [window] { return window->Canvas().View().ImageSize().width(); };
  for (int step = 1; step <= 3; ++step) {
    const int before = width();
    Order("stage " + std::to_string(step * frame.width() / 8) + " 0");
    NextFrame();
    EXPECT_TRUE(WaitFor([&] { return width() > before; })) << step;
  }
  // Three steps of an eighth of the sensor each; the frames may be binned, which halves them.
  EXPECT_GT(width(), frame.width() + frame.width() / 6);
  EXPECT_NEAR(window->Canvas().View().ImageSize().height(), frame.height(), 4);
  RunCommand("camera.close");
  EXPECT_FALSE(live.On());
  EXPECT_EQ(live.Document(), nullptr);
  EXPECT_GT(shell->ActiveDocument()->Image()->Width(), frame.width() + frame.width() / 6) << "the whole picture stays";
  EXPECT_EQ(shell->Windows().size(), 1) << "the stitched picture stays";
}

}  // namespace
}  // namespace skylarq
