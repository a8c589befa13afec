#include "tests/support/gige/network_test.h"

namespace orvex {
namespace {

using NetworkLens = NetworkTest;

constexpr unsigned kInitialise = 0, kOneShot = 2, kContinuous = 3;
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
  // The camera measures sharpness in the frames that it sends, and sends them only as they are taken.
  const auto whileStreaming = [&](auto condition) {
    return Eventually([&] {
      camera.Pull();
      return condition();
    });
  };
  // The lens reports the sharpness itself, so a small window keeps the frames cheap, also under the sanitizers.
  ASSERT_EQ(Orvex_put_Roi(camera, 0, 0, 256, 192), S_OK);
  // The lens is driven only while the camera streams.
  EXPECT_EQ(Orvex_put_AFMode(camera, kInitialise, 0, 0, 0), E_UNEXPECTED);
  ASSERT_EQ(camera.Start(), S_OK);
  ASSERT_EQ(Orvex_put_AFMode(camera, kInitialise, 0, 0, 0), S_OK);
  ASSERT_TRUE(Eventually([&] { return AfState(camera).status != 0 && AfState(camera).mode == 1; }));
  OrvexLensInfo lens{};
  ASSERT_EQ(Orvex_get_LensInfo(camera, &lens), S_OK);
  EXPECT_EQ(lens.lensId, 4146);
  EXPECT_EQ(lens.maxFocusPos, 3000);
  EXPECT_EQ(lens.apertureCount, 22u);

  movePeak(1700);
  ASSERT_EQ(Orvex_put_AFMode(camera, kOneShot, 0, 0, 0), S_OK);
  ASSERT_TRUE(whileStreaming([&] { return AfState(camera).state == 1 && AfState(camera).mode == 1; }));
  EXPECT_NEAR(lensAt(), 1700, kNearEnough);

  ASSERT_EQ(Orvex_put_AFMode(camera, kContinuous, 0, 0, 0), S_OK);
  movePeak(800);
  EXPECT_TRUE(whileStreaming([&] { return std::abs(lensAt() - 800) < kNearEnough && AfState(camera).state == 1; }));
  EXPECT_EQ(AfState(camera).mode, kContinuous);

  // Stopping parks the controller before the stream ends.
  EXPECT_EQ(Orvex_Stop(camera), S_OK);
}

}  // namespace
}  // namespace orvex
