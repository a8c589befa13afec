// The pipeline as an application meets it, with simulated cameras behind the real drivers.

#include <atomic>
#include <cstdlib>
#include <thread>

#include "tests/support/temp_dir.h"
#include "tests/support/usb/camera_test.h"

namespace orvex {
namespace {

class Pipeline : public CameraTest {};

// Returns the channels in the order they lie in memory, which the white balance test below unpacks
// as blue, green, red.
std::array<int, 3> CentreOf(const PulledFrame& frame) {
  const auto at = [&](int channel) { return static_cast<int>(frame.At(frame.width / 2, frame.height / 2, channel)); };
  return {at(0), at(1), at(2)};
}

/// A stream whose frames nobody takes comes to a halt, so this keeps pulling while it waits.
bool PullUntil(OpenCamera& camera, unsigned event, int count = 1) {
  // `count` is the total for this camera, not the number of new events. To wait for further ones,
  // add to the current EventCount; the default of 1 is only of use for an event that has not come
  // yet.
  return Eventually([&] {
    camera.Pull();
    return camera.EventCount(event) >= count;
  });
}

TEST_F(Pipeline, ExposureSettlesFollowsTheLightAndRespectsTheMains) {
  sim::UsbCamera& device = bus.Attach(kMonoCamera);
  OpenCamera camera = Open(device);
  ASSERT_EQ(camera.Start(), S_OK);
  Orvex_put_AutoExpoEnable(camera, 1);
  // Starts at half light, drops to a tenth of that, and then changes the light and the mains
  // setting together, so exposure has to move both up and down.
  for (const auto& [light, mains] : {std::pair{0.5F, 2}, {0.05F, 2}, {0.08F, 1}}) {
    device.SetScene(sim::FlatScene(sim::Grey(light)));
    Orvex_put_HZ(camera, mains);
    // Lets a frame of the new scene through before the events are counted. Waiting for two more,
    // rather than one, leaves room for an event that still belongs to the old light.
    camera.PullFresh(device);
    ASSERT_TRUE(PullUntil(camera, ORVEX_EVENT_AUTOEXPO_DONE, camera.EventCount(ORVEX_EVENT_AUTOEXPO_DONE) + 2));
    EXPECT_NEAR(camera.PullFresh(device).Mean(), 120, 6) << light;
  }
  // The state after the last round. 20000 µs is one full period of 50 Hz mains, so the flicker
  // evens out; multiples of the 8333 µs that suit 60 Hz, such as 16667 or 25000, would miss it by
  // far.
  EXPECT_NEAR(device.Settings().exposureUs, 20000, 50);
}

TEST_F(Pipeline, OneShotWhiteBalanceNeutralisesATintedCard) {
  for (const uint16_t product : {kColourCamera, kIspCamera}) {
    SCOPED_TRACE(product);
    sim::UsbCamera& device = bus.Attach(product, {.scene = sim::FlatScene({0.5F, 0.4F, 0.28F})});
    OpenCamera camera = Open(device);
    // A fixed exposure, so that the colours before and after differ through the white balance
    // alone.
    Orvex_put_ExpoTime(camera, 1500);
    ASSERT_EQ(camera.Start(), S_OK);
    const auto [tintedBlue, tintedGreen, tintedRed] = CentreOf(camera.PullFresh(device));
    // Makes sure there is a tint to remove, without which the checks below would prove nothing.
    EXPECT_GT(tintedRed, tintedBlue + 20);

    ASSERT_EQ(Orvex_AwbOnce(camera, nullptr, nullptr), S_OK);
    ASSERT_TRUE(PullUntil(camera, ORVEX_EVENT_TEMPTINT));
    const auto [blue, green, red] = CentreOf(camera.PullFresh(device));
    EXPECT_NEAR(red, green, 4);
    EXPECT_NEAR(blue, green, 4);
  }
}

TEST_F(Pipeline, AFlatFieldRemovesVignettingAlsoAfterReopening) {
  const TempDir folder;
  const auto file = (folder / "flat").native();
  sim::UsbCamera& device = bus.Attach(kMonoCamera);
  // Without noise, drift and hot pixels, the falloff of the lens is the only difference left
  // between centre and corner.
  device.SetScene(sim::FlatScene(sim::Grey(0.5F)), {.noise = false, .drift = false, .hotPixels = false});
  // The order matters: the first round measures a flat field and exports it, and the second reads
  // that file into a camera opened anew.
  for (const bool imported : {false, true}) {
    OpenCamera camera = Open(device);
    const auto falloff = [&] {
      const PulledFrame frame = camera.PullFresh(device);
      // Brightness lost from the centre to a pixel near the corner; 0 means an even picture.
      return CentreOf(frame)[0] - static_cast<int>(frame.At(2, 2));
    };
    Orvex_put_ExpoTime(camera, 4000);
    ASSERT_EQ(camera.Start(), S_OK);
    // Checked before the correction is switched on, to show that there is vignetting in each
    // round.
    EXPECT_GT(falloff(), 8);
    ASSERT_EQ(imported ? Orvex_FfcImport(camera, file.c_str()) : Orvex_FfcOnce(camera), S_OK);
    ASSERT_TRUE(PullUntil(camera, ORVEX_EVENT_FFC));
    ASSERT_EQ(camera.Put(ORVEX_OPTION_FFC, 1), S_OK);
    EXPECT_NEAR(falloff(), 0, 1);
    EXPECT_EQ(Orvex_FfcExport(camera, file.c_str()), S_OK);
  }
}

/// Pixels that stand out from the mean of their four neighbours.
int Outliers(const PulledFrame& frame, int margin) {
  int count = 0;
  // Leaves out the outermost rows and columns, whose pixels do not have four neighbours.
  for (int row = 1; row + 1 < frame.height; ++row) {
    for (int column = 1; column + 1 < frame.width; ++column) {
      const int around = static_cast<int>(frame.At(column - 1, row) + frame.At(column + 1, row) +
                                          frame.At(column, row - 1) + frame.At(column, row + 1)) /
                         4;
      // A bright pixel can count for its neighbours too: one of 100 on black lifts the mean around
      // each of the four beside it to 25, beyond a margin of 12, and so gives five outliers.
      if (std::abs(static_cast<int>(frame.At(column, row)) - around) > margin) ++count;
    }
  }
  return count;
}

TEST_F(Pipeline, ADarkFieldTakesTheHotPixelsAway) {
  constexpr int kMargin = 12;
  sim::UsbCamera& device = bus.Attach(kMonoCamera);
  const auto show = [&](float light) {
    device.SetScene(sim::FlatScene(sim::Grey(light)), {.noise = false, .drift = false, .vignetting = false});
  };
  // The field has to be captured in the dark, so the light stays off until the correction is on.
  // The exposure stays at 2000 throughout, so that the captured field fits the lit frame.
  show(0);
  OpenCamera camera = Open(device);
  Orvex_put_ExpoTime(camera, 2000);
  ASSERT_EQ(camera.Start(), S_OK);
  ASSERT_GT(Outliers(camera.PullFresh(device, 8), kMargin), 0);

  ASSERT_EQ(Orvex_DfcOnce(camera), S_OK);
  ASSERT_TRUE(PullUntil(camera, ORVEX_EVENT_DFC));
  ASSERT_EQ(camera.Put(ORVEX_OPTION_DFC, 1), S_OK);
  show(0.5F);
  const PulledFrame lit = camera.PullFresh(device, 8);
  // A frame that is still dark could pass the next check without showing anything.
  EXPECT_GT(lit.Mean(), 40);
  EXPECT_EQ(Outliers(lit, kMargin), 0);
}

TEST_F(Pipeline, AStillLooksLikeTheVideo) {
  sim::UsbCamera& device = bus.Attach();
  OpenCamera camera = Open(device);
  Orvex_put_ExpoTime(camera, 2000);
  Orvex_put_VFlip(camera, 1);
  ASSERT_EQ(camera.Put(ORVEX_OPTION_ROTATE, 90), S_OK);
  ASSERT_EQ(camera.Put(ORVEX_OPTION_PSEUDO_COLOR_ENABLE, 7), S_OK);
  ASSERT_EQ(camera.Start(), S_OK);
  const PulledFrame video = camera.PullFresh(device);

  // Copying the video frame gives the still a buffer and a header of the right size. The bytes are
  // then cleared, so a match can only come from the still that is pulled.
  PulledFrame still = video;
  std::ranges::fill(still.bytes, 0);
  ASSERT_EQ(Orvex_Snap(camera, ORVEX_SNAP_VIDEO_SIZE), S_OK);
  ASSERT_TRUE(PullUntil(camera, ORVEX_EVENT_STILL_IMAGE));
  ASSERT_EQ(Orvex_PullImageV4(camera, still.bytes.data(), 1, 24, still.width * 3, &still.info), S_OK);
  EXPECT_TRUE(still.bytes == video.bytes);
}

TEST_F(Pipeline, SettingsSurviveAFormatSwitchAndReopening) {
  const TempDir folder;
  const std::string store = ";ini=" + (folder / "camera.ini").string();
  sim::UsbCamera& device = bus.Attach();
  const auto read = [](OpenCamera& camera) {
    int gamma = 0;
    int hue = 0;
    unsigned time = 0;
    Orvex_get_Gamma(camera, &gamma);
    Orvex_get_Hue(camera, &hue);
    Orvex_get_ExpoTime(camera, &time);
    // The order has to match `changed` below, whose entries are also used by index.
    return std::array<int, 5>{gamma, hue, static_cast<int>(time), camera.Get(ORVEX_OPTION_PIXEL_FORMAT),
                              camera.Get(ORVEX_OPTION_ROTATE)};
  };
  const std::array<int, 5> changed{150, 30, 7000, ORVEX_PIXELFORMAT_RAW12, 180};
  {
    OpenCamera camera = Open(device, store);
    ASSERT_EQ(camera.Start(), S_OK);
    ASSERT_EQ(Orvex_put_Gamma(camera, changed[0]), S_OK);
    ASSERT_EQ(Orvex_put_Hue(camera, changed[1]), S_OK);
    ASSERT_EQ(Orvex_put_ExpoTime(camera, changed[2]), S_OK);
    ASSERT_EQ(camera.Put(ORVEX_OPTION_ROTATE, changed[4]), S_OK);
    // Comes after the other settings on purpose, as they are the ones that have to outlast the
    // switch. The block then closes this camera before the next one opens on the same store.
    ASSERT_EQ(camera.Put(ORVEX_OPTION_PIXEL_FORMAT, changed[3]), S_OK);
    EXPECT_EQ(read(camera), changed) << "after the format switch";
    camera.PullFresh(device);
  }
  OpenCamera camera = Open(device, store);
  EXPECT_EQ(read(camera), changed) << "after reopening";
}

TEST_F(Pipeline, RewritingTheDefectTableKeepsTheSerialNumber) {
  sim::UsbCamera& device = bus.Attach(kMonoCamera);
  // The second opening is the actual test: it reads the serial number after the first has
  // rewritten the table.
  for (int opening = 0; opening < 2; ++opening) {
    OpenCamera camera = Open(device);
    char serial[ORVEX_MAX_TEXT] = "";
    EXPECT_EQ(Orvex_get_SerialNumber(camera, serial), S_OK);
    EXPECT_EQ(serial, sim::SerialNumberOf(1));
    EXPECT_TRUE(SUCCEEDED(ExtWriteDefect(camera, nullptr, 0)));
  }
}

/// Counts its calls, and lingers in each so that a removal meets one that is running.
struct LingeringCalls {
  std::atomic<int> count = 0;
  std::atomic<bool> running = false;

  static void Record(const unsigned*, unsigned, void* context) {
    auto& calls = *static_cast<LingeringCalls*>(context);
    calls.running = true;
    // Holds the call open long enough for the test to see `running` and remove the callback
    // meanwhile.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Counted before `running` is cleared, so whoever sees the call finished also sees it counted.
    ++calls.count;
    calls.running = false;
  }
};

TEST_F(Pipeline, AHistogramCallbackIsNeverCalledOnceItsRemovalHasReturned) {
  constexpr int kRounds = 8;
  constexpr int kFramesAfter = 3;
  sim::UsbCamera& device = bus.Attach(kMonoCamera);
  OpenCamera camera = Open(device);
  ASSERT_EQ(camera.Start(), S_OK);
  std::atomic<int> pulled = 0;
  std::atomic<bool> done = false;
  // Pulls on a thread of its own, because the main thread is held up while it waits for a removal.
  std::thread puller([&] {
    while (!done) {
      camera.Pull(8);
      ++pulled;
    }
  });
  for (int round = 0; round < kRounds; ++round) {
    // Lives for one round only, so a call after the removal would write to an object that no
    // longer exists.
    LingeringCalls calls;
    ASSERT_EQ(Orvex_GetHistogramV2(camera, LingeringCalls::Record, &calls), S_OK);
    // Waits until a call is under way, so that the removal really meets one.
    ASSERT_TRUE(Eventually([&] { return calls.running.load(); }));
    ASSERT_EQ(Orvex_GetHistogramV2(camera, nullptr, nullptr), S_OK);
    EXPECT_FALSE(calls.running) << "the removal waits for the call that is running";
    const int count = calls.count;
    const int frames = pulled;
    // Gives a late call the chance to happen: three more pulls have to return before the count is
    // compared.
    ASSERT_TRUE(Eventually([&] { return pulled >= frames + kFramesAfter; }));
    EXPECT_EQ(calls.count, count) << "frames that began before the removal do not call it";
  }
  // Must come before the join, as the thread loops until it sees this.
  done = true;
  puller.join();
}

}  // namespace
}  // namespace orvex
