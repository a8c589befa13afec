// Live stacking over the simulator's camera with every flaw it has.

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

#include "tests/viewer/support/live/live_test.h"
#include "viewer/camera/live_stacking.h"
#include "viewer/document/live_session.h"

namespace skylarq {
namespace {

using pixwerk::LiveStackMode;
using pixwerk::LiveStackTarget;

void Order(const std::string& order) { ASSERT_EQ(std::system((ORVEX_SIM " --send " + order).c_str()), 0); }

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

class StackingRigTest : public LiveTest {
 protected:
  LiveSession& Open() {
    StartSdkShell();
    LiveSession& session = OpenCamera(0);
    session.ChangeGeometry([](kavrel::Source& source) {
      orvex::ICam& camera = *source.Camera();
      orvex::Query<orvex::IPreset>(camera)->Load(orvex::IPreset::kDefaults);
      // The smaller size keeps the sanitised builds quick; the gain makes the noise plain.
      camera.put_ExpoAGain(2000);
      return camera.put_eSize(1);
    });
    return session;
  }
};

TEST_F(StackingRigTest, TenFramesOfTheNoisyCameraHalveItsNoise) {
  LiveSession& session = Open();
  const double single = NoiseOf(*NextFrame().image);
  ASSERT_GT(single, 0.3) << "the rig was expected to be noisy";

  LiveStacking stacking;
  std::mutex lock;
  SharedImage tenth;
  // The stacked pictures come down the chain in the frames' place; the tenth holds all ten.
  const auto mark = session.AddFrameHook(HookStage::Mark, [&](kavrel::Frame& frame) {
    if (frame.image && frame.info.seq == 10) {
      const std::scoped_lock hold(lock);
      tenth = frame.image;
    }
  });
  stacking.Start(session, {.mode = LiveStackMode::Average, .target = LiveStackTarget::Planet, .number = 10});
  ASSERT_TRUE(WaitFor([&] {
    const std::scoped_lock hold(lock);
    return tenth != nullptr;
  }));
  stacking.Stop();
  const std::scoped_lock hold(lock);
  EXPECT_LT(NoiseOf(*tenth), single / 2) << single;
}

TEST_F(StackingRigTest, UnpluggingTheCameraWhileItStacksEndsTheStackCleanly) {
  LiveSession& session = Open();
  LiveStacking stacking;
  stacking.Start(session, {.mode = LiveStackMode::Average, .target = LiveStackTarget::Planet, .number = 99});
  ASSERT_TRUE(WaitFor([&] { return stacking.Output() > 2; }));

  dialogs.Press("OK");
  Order("unplug");
  ASSERT_TRUE(WaitFor([&] { return dialogs.IsDone() && !stacking.On(); }));
  EXPECT_FALSE(Live().Session());

  Order("plug");
  ASSERT_TRUE(WaitFor([this] {
    emit shell->DevicesChanged();
    return Live().Devices().size() == 1;
  }));
}

}  // namespace
}  // namespace skylarq
