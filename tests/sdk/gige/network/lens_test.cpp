#include "tests/support/gige/network_test.h"

namespace orvex {
namespace {

using NetworkLens = NetworkTest;

constexpr int32_t kNearEnough = 60;  ///< A few fine steps of the lens.

OrvexAfState AfState(OrvexHandle camera) {
  OrvexAfState state{};
  Orvex_get_AFState(camera, &state);
  return state;
}

TEST_F(NetworkLens, AutofocusFindsThePeakAndFollowsTheScene) {
  sim::CameraServer& server = Attach("lens");
  const auto lensAt = [&] { return server.With([](sim::NetworkCamera& device) { return device.lens->Position(); }); };
  const auto movePeak = [&](int32_t to) { server.With([to](sim::NetworkCamera& device) { device.lens->peak = to; }); };

  OpenCamera camera(id);
  // The camera measures sharpness in the frames that it sends, and sends them only as they are taken. Each step of a
  // search waits for such a frame, so under a sanitizer on a busy machine a search takes a minute, not seconds.
  const auto whileStreaming = [&](auto condition) {
    return Eventually(
        [&] {
          camera.Pull();
          return condition();
        },
        3 * kPatience);
  };
  // The lens reports the sharpness itself, so a small window keeps the frames cheap, also under the sanitizers.
  ASSERT_EQ(Orvex_put_Roi(camera, 0, 0, 256, 192), S_OK);
  // The lens is driven only while the camera streams.
  EXPECT_EQ(Orvex_put_AFMode(camera, ORVEX_AFMODE_CALIBRATE, 0, 0, 0), E_UNEXPECTED);
  ASSERT_EQ(camera.Start(), S_OK);
  ASSERT_EQ(Orvex_put_AFMode(camera, ORVEX_AFMODE_CALIBRATE, 0, 0, 0), S_OK);
  ASSERT_TRUE(Eventually([&] { return AfState(camera).status != 0 && AfState(camera).mode == ORVEX_AFMODE_MANUAL; }));
  OrvexLensInfo lens{};
  ASSERT_EQ(Orvex_get_LensInfo(camera, &lens), S_OK);
  EXPECT_EQ(lens.lensId, 4146);
  EXPECT_EQ(lens.maxFocusPos, 3000);
  EXPECT_EQ(lens.apertureCount, 22u);

  movePeak(1700);
  ASSERT_EQ(Orvex_put_AFMode(camera, ORVEX_AFMODE_ONCE, 0, 0, 0), S_OK);
  ASSERT_TRUE(whileStreaming(
      [&] { return AfState(camera).state == ORVEX_AFRESULT_FOCUSED && AfState(camera).mode == ORVEX_AFMODE_MANUAL; }));
  EXPECT_NEAR(lensAt(), 1700, kNearEnough);

  // Continuous focusing begins with a search of its own; the scene moves once that has settled, and not during it.
  ASSERT_EQ(Orvex_put_AFMode(camera, ORVEX_AFMODE_CONTINUOUS, 0, 0, 0), S_OK);
  ASSERT_TRUE(whileStreaming([&] { return AfState(camera).state == ORVEX_AFRESULT_RUNNING; }));
  ASSERT_TRUE(whileStreaming([&] { return AfState(camera).state == ORVEX_AFRESULT_FOCUSED; }));
  movePeak(800);
  EXPECT_TRUE(whileStreaming(
      [&] { return std::abs(lensAt() - 800) < kNearEnough && AfState(camera).state == ORVEX_AFRESULT_FOCUSED; }));
  EXPECT_EQ(AfState(camera).mode, ORVEX_AFMODE_CONTINUOUS);

  // Stopping parks the controller before the stream ends.
  EXPECT_EQ(Orvex_Stop(camera), S_OK);
}

}  // namespace
}  // namespace orvex
