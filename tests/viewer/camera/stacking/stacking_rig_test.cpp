// Live stacking over the simulator's camera with every flaw it has.

#include <algorithm>
#include <cmath>
#include <mutex>

#include "tests/support/simulator_order.h"
#include "tests/viewer/support/viewer_test.h"
#include "viewer/base/oem_config.h"
#include "viewer/base/sdk_library.h"
#include "viewer/camera/live_stacking.h"
#include "viewer/document/live_session.h"
#include "viewer/libs/kavrel/sdk_source.h"

namespace skylarq {
namespace {

using orvex::Order;
using pixwerk::LiveStackMode;
using pixwerk::LiveStackTarget;

/// The noise of the green samples in the middle of a picture of a flat scene: a sample against the mean of its two
/// neighbours leaves the smooth vignetting out, and leaving out the largest differences leaves the hot pixels out.
double NoiseOf(const ImageDib& image) {
  constexpr double kHotPixel = 40;
  double sum = 0;
  int count = 0;
  const int channels = image.Channels();
  for (int y = image.Height() / 4; y < image.Height() * 3 / 4; y += 3) {
    const uint8_t* row = image.Row(y);
    for (int x = image.Width() / 4; x < image.Width() * 3 / 4; x += 3) {
      const auto at = [&](int column) { return static_cast<double>(row[column * channels + 1]); };
      if (const double difference = std::abs(at(x) - (at(x - 1) + at(x + 1)) / 2); difference < kHotPixel) {
        sum += difference;
        ++count;
      }
    }
  }
  return count ? sum / count : 0;
}

/// A session over the camera, without the windows of the viewer: nothing paints, so that the sanitised builds see
/// the stacking and the camera's threads alone.
class StackingRigTest : public ViewerTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Sdk().IsLoaded() || LoadSdk(Oem().sdkLibrary));
    const kavrel::SourceProvider provider = kavrel::SdkProvider();
    const QList<kavrel::DeviceInfo> devices = provider.enumerate();
    ASSERT_EQ(devices.size(), 1);
    kavrel::OpenResult opened = provider.open(devices.front());
    ASSERT_TRUE(opened.source);
    session = std::make_unique<LiveSession>(std::move(opened.source));
    // As the live window does, a lost camera ends its session.
    QObject::connect(session.get(), &LiveSession::Failed, session.get(), [this] { session->Stop(); });
    ASSERT_GE(session->Start(), 0);
    session->ChangeGeometry([](kavrel::Source& source) {
      orvex::ICam& camera = *source.Camera();
      orvex::Query<orvex::IPreset>(camera)->Load(orvex::IPreset::kDefaults);
      // The smaller size keeps the sanitised builds quick; the gain makes the noise plain.
      // Automatic exposure brings the flat scene to the middle of the range, where nothing clips.
      camera.put_AutoExpoEnable(1);
      camera.put_ExpoAGain(2000);
      return camera.put_eSize(1);
    });
  }

  /// The next frame that comes down the chain after the call.
  SharedImage NextFrame() {
    std::mutex lock;
    SharedImage seen;
    const auto hook = session->AddFrameHook(HookStage::Capture, [&](kavrel::Frame& frame) {
      const std::scoped_lock hold(lock);
      if (!seen) seen = frame.image;
    });
    EXPECT_TRUE(WaitFor([&] {
      const std::scoped_lock hold(lock);
      return seen != nullptr;
    }));
    const std::scoped_lock hold(lock);
    return seen;
  }

  std::unique_ptr<LiveSession> session;
};

/// More frames than the camera, the link and the chain hold at once.
constexpr int kFramesUnderWay = 8;

TEST_F(StackingRigTest, TenFramesOfTheNoisyCameraHalveItsNoise) {
  // Until the automatic exposure has settled.
  const auto clips = [](const ImageDib& image) {
    const uint8_t level = image.Row(image.Height() / 2)[image.Width() / 2 * 3 + 1];
    return level < 64 || level > 192;
  };
  SharedImage frame;
  for (int tries = 0; tries < 100 && (!frame || clips(*frame)); ++tries) frame = NextFrame();
  ASSERT_TRUE(frame);
  // Then held there, so that the frame measured alone and the ten stacked are exposed alike: the noise grows with the
  // gain and the level that the automatic exposure may still be moving. The frames already under way pass first.
  ASSERT_GE(session->Camera()->put_AutoExpoEnable(0), 0);
  for (int passed = 0; passed < kFramesUnderWay; ++passed) frame = NextFrame();
  ASSERT_TRUE(frame);
  const double single = NoiseOf(*frame);
  ASSERT_GT(single, 0.3) << "the rig was expected to be noisy";

  LiveStacking stacking;
  std::mutex lock;
  SharedImage tenth;
  // The stacked pictures come down the chain in the frames' place, numbered from one; the tenth holds all ten. A
  // camera frame that was past the engine's hook as stacking began comes by as it was, with the camera's number.
  const auto mark = session->AddFrameHook(HookStage::Mark, [&](kavrel::Frame& stacked) {
    if (stacked.image && stacked.info.seq == 10 && stacking.Output() == 10) {
      const std::scoped_lock hold(lock);
      tenth = stacked.image;
    }
  });
  stacking.Start(*session, {.mode = LiveStackMode::Average, .target = LiveStackTarget::Planet, .number = 10});
  ASSERT_TRUE(WaitFor([&] {
    const std::scoped_lock hold(lock);
    return tenth != nullptr;
  }));
  stacking.Stop();
  const std::scoped_lock hold(lock);
  EXPECT_LT(NoiseOf(*tenth), single / 2) << single;
}

TEST_F(StackingRigTest, UnpluggingTheCameraWhileItStacksEndsTheStackCleanly) {
  LiveStacking stacking;
  stacking.Start(*session, {.mode = LiveStackMode::Average, .target = LiveStackTarget::Planet, .number = 99});
  ASSERT_TRUE(WaitFor([&] { return stacking.Output() > 2; }));
  Order("unplug");
  EXPECT_TRUE(WaitFor([&] { return !stacking.On(); }));
  session.reset();
  Order("plug");
}

}  // namespace
}  // namespace skylarq
