#include <fstream>
#include <random>

#include "sim/gige/picture.h"
#include "tests/support/gige/network_test.h"

namespace orvex {
namespace {

using sim::NetworkCamera;

/// Checks every byte of every frame of the test pattern.
struct PatternCheck {
  void Start(OpenCamera& camera) {
    ASSERT_EQ(camera.Put(ORVEX_OPTION_RAW, 1), S_OK);
    ASSERT_EQ(camera.Put(ORVEX_OPTION_TEST_PATTERN, 3), S_OK);
    const auto check = [](const void* image, const OrvexFrameInfoExt* info, int, void* context) {
      auto& self = *static_cast<PatternCheck*>(context);
      Bytes expected(size_t{info->width} * info->height);
      sim::FillPattern(expected, info->seq);
      self.wrong += std::memcmp(image, expected.data(), expected.size()) != 0;
      self.taken = info->seq + 1;
      ++self.delivered;
    };
    ASSERT_EQ(Orvex_StartPushModeV4(camera, check, this, nullptr, nullptr), S_OK);
  }

  std::atomic<uint32_t> taken = 0;
  std::atomic<uint32_t> delivered = 0;
  std::atomic<uint32_t> wrong = 0;
};

/// Every UDP port that is open on the computer's address.
std::vector<uint16_t> HostPorts() {
  std::ifstream table("/proc/self/net/udp");
  std::vector<uint16_t> ports;
  for (std::string line; std::getline(table, line);) {
    unsigned address = 0, port = 0;
    const bool isSocket = std::sscanf(line.c_str(), "%*d: %x:%x", &address, &port) == 2;
    if (isSocket && ByteSwap(address) == sim::kHostIp) ports.push_back(port);
  }
  return ports;
}

using NetworkStream = NetworkTest;

TEST_F(NetworkStream, ThePictureFollowsColourWindowAndExposure) {
  Attach("colour");
  OpenCamera camera(id, OpenCamera::Preset::Quick);
  ASSERT_EQ(camera.Start(), S_OK);
  // Blue, green, red; the chart's red quadrant is at the top left.
  const PulledFrame whole = camera.Pull();
  ASSERT_EQ(whole.width, 640);
  EXPECT_GT(whole.At(100, 400, 2), whole.At(100, 400, 0) + 40);
  EXPECT_GT(whole.At(100, 100, 0), whole.At(100, 100, 2) + 40);

  ASSERT_EQ(Orvex_put_Roi(camera, 342, 22, 100, 60), S_OK);
  const PulledFrame window = camera.Pull();
  ASSERT_EQ(std::pair(window.width, window.height), std::pair(100, 60));

  ASSERT_EQ(Orvex_put_ExpoTime(camera, 500), S_OK);
  EXPECT_TRUE(Eventually([&] { return camera.Pull().Mean() < window.Mean() * 0.7; }));
  // Automatic exposure meters its own area, which must lie inside the window; by default it is the picture's centre.
  const OrvexRect metered{350, 30, 430, 80};
  ASSERT_EQ(Orvex_put_AEAuxRect(camera, &metered), S_OK);
  ASSERT_EQ(Orvex_put_AutoExpoEnable(camera, 1), S_OK);
  EXPECT_TRUE(Eventually([&] { return camera.Pull().info.expoTime > 500; }));
}

/// The steepest step from one column to the next: an edge that blurs spreads it over many.
int Steepest(const PulledFrame& frame) {
  int steepest = 0;
  for (int row = 0; row < frame.height; row += 4) {
    for (int column = 1; column < frame.width; ++column) {
      const int step = static_cast<int>(frame.At(column, row, 1)) - static_cast<int>(frame.At(column - 1, row, 1));
      steepest = std::max(steepest, std::abs(step));
    }
  }
  return steepest;
}

TEST_F(NetworkStream, TheStageMovesAndTheFocusBlursThePicture) {
  sim::CameraServer& server = Attach("colour");
  OpenCamera camera(id, OpenCamera::Preset::Quick);
  ASSERT_EQ(camera.Start(), S_OK);
  const PulledFrame still = camera.Pull();
  // The chart's quadrants meet in the middle: moved by most of the sensor's width, the left third shows another colour.
  server.With([](NetworkCamera& device) { device.SetOptics({.stageX = 600}); });
  EXPECT_TRUE(Eventually([&] {
    const PulledFrame moved = camera.Pull();
    return std::abs(static_cast<int>(moved.At(200, 100, 2)) - static_cast<int>(still.At(200, 100, 2))) > 40;
  }));
  // A flat chart at height 0, then four steps off the focus.
  server.With([](NetworkCamera& device) {
    device.SetStage({sim::ChartScene(), sim::kFlawless, {}, [](const sim::Spot&) { return 0.0F; }});
    device.SetOptics({.focus = 4});
  });
  EXPECT_TRUE(Eventually([&] { return 2 * Steepest(camera.Pull()) < Steepest(still); }));
}

TEST_F(NetworkStream, EveryUnusualFormatGivesTheSamePicture) {
  Attach("rich");
  OpenCamera camera(id, OpenCamera::Preset::Quick);
  EXPECT_EQ(camera.Get(ORVEX_OPTION_LIGHT_SOURCE), 4);
  for (const int format : {12, 19, 20, 6, 7, 8, 9, 10, 11}) {
    ASSERT_EQ(camera.Put(ORVEX_OPTION_PIXEL_FORMAT, format), S_OK) << format;
    ASSERT_EQ(camera.Start(), S_OK) << format;
    EXPECT_NEAR(camera.Pull().At(500, 100, 1), 130, 70) << format;
    Orvex_Stop(camera);
  }
}

TEST_F(NetworkStream, AnImageProcessorMetersTheExposureThatItsPictureNeeds) {
  Attach("rich");
  OpenCamera camera(id, OpenCamera::Preset::Quick);
  ASSERT_EQ(Orvex_put_ExpoTime(camera, 500), S_OK);
  ASSERT_EQ(camera.Start(), S_OK);
  const double dim = camera.Pull().Mean();
  ASSERT_EQ(Orvex_put_AutoExpoEnable(camera, 1), S_OK);
  EXPECT_TRUE(Eventually([&] { return camera.Pull().info.expoTime > 1000; }));
  EXPECT_GT(camera.Pull().Mean(), dim);
}

TEST_F(NetworkStream, ASoftwareTriggerYieldsOneFrameAndAPulledCableAnEvent) {
  sim::CameraServer& server = Attach("mono");
  OpenCamera camera(id, OpenCamera::Preset::Quick);
  ASSERT_EQ(camera.Put(ORVEX_OPTION_TRIGGER, 1), S_OK);
  ASSERT_EQ(camera.Start(), S_OK);
  for (uint32_t frame = 0; frame < 3; ++frame) {
    ASSERT_EQ(Orvex_Trigger(camera, 1), S_OK);
    EXPECT_EQ(camera.Pull(8).info.seq, frame);
  }

  server.SetPlugged(false);
  EXPECT_TRUE(camera.AwaitEvent(ORVEX_EVENT_DISCONNECTED));
  EXPECT_EQ(server.With([](NetworkCamera& device) { return device.FrameCount(); }), 3U);
  server.SetPlugged(true);
}

TEST_F(NetworkStream, GoesOnAfterAPauseAndAFlush) {
  Attach("quad");
  OpenCamera camera(id, OpenCamera::Preset::Quick);
  ASSERT_EQ(camera.Start(), S_OK);
  for (int round = 0; round < 3; ++round) {
    for (int frame = 0; frame < 6; ++frame) camera.Pull(8);
    EXPECT_EQ(Orvex_Pause(camera, 1), S_OK);
    EXPECT_TRUE(SUCCEEDED(Orvex_Flush(camera)));
    EXPECT_EQ(Orvex_Pause(camera, 0), S_OK);
  }
}

struct NetworkLoss : NetworkTest, testing::WithParamInterface<const char*> {};

TEST_P(NetworkLoss, FramesStayWholeAndNearlyAllArrive) {
  constexpr uint32_t kFrames = 200;
  Attach(GetParam()).With([](NetworkCamera& device) {
    device.faults = {.loss = 5, .duplication = 5, .reordering = 5};
  });
  PatternCheck check;
  OpenCamera camera(id);
  Orvex_put_AutoExpoEnable(camera, 0);
  check.Start(camera);
  ASSERT_TRUE(Eventually([&] { return check.taken >= kFrames; }));
  camera.Close();
  EXPECT_EQ(check.wrong, 0U);
  EXPECT_GE(check.delivered * 100, check.taken * 99);
}

INSTANTIATE_TEST_SUITE_P(OneAndFourStreams, NetworkLoss, testing::Values("mono", "quad"));

TEST_F(NetworkStream, HostileDatagramsDisturbNothing) {
  sim::CameraServer& server = Attach("mono");
  const auto description = server.With([](NetworkCamera& device) { return device.description; });
  PatternCheck check;
  OpenCamera camera(id, OpenCamera::Preset::Quick);
  check.Start(camera);

  // Well-formed lies from a stranger, and garbage from the camera's own address.
  sim::NetworkDescription impostor = description;
  impostor.userName = "stolen";
  std::vector<Bytes> lies{impostor.Encode()};
  for (const char type : std::string("ADENRrOCB")) {
    lies.push_back(ByteWriter().Append(AsBytes("XW")).U8(1).U8(type).Le<uint32_t>(UINT32_MAX).PadTo(30).Take());
  }
  std::mt19937 random;
  for (uint32_t frame = 0; frame < 30; ++frame) {
    ASSERT_TRUE(Eventually([&] { return check.taken > frame; }));
    for (const uint16_t port : HostPorts()) {
      for (const uint16_t from : {description.commandPort, description.streamPort}) {
        for (const Bytes& lie : lies) server.Forge({sim::kHostIp + 99, from}, {sim::kHostIp, port}, lie);
        Bytes garbage(random() % 2500);
        std::ranges::generate(garbage, std::ref(random));
        server.Forge({description.ip, from}, {sim::kHostIp, port}, garbage);
      }
    }
  }

  char name[ORVEX_MAX_TEXT] = "?";
  EXPECT_EQ(Orvex_query_Name(camera, name), S_OK);
  EXPECT_STREQ(name, "");
  camera.Close();
  EXPECT_EQ(check.wrong, 0U);
  EXPECT_EQ(check.delivered, check.taken);
}

}  // namespace
}  // namespace orvex
