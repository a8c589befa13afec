// USB cameras as an application sees them, through the C API.

#include "sdk/usb/usb_devices.h"
#include "tests/support/usb/camera_test.h"

namespace orvex {
namespace {

using Streaming = CameraTest;

/// Differs from each pixel to its neighbours, so that a window that is off by one is noticed.
sim::Colour Mottled(const sim::Spot& spot) {
  const auto x = static_cast<int>(spot.x);
  const auto y = static_cast<int>(spot.y);
  return sim::Grey(static_cast<float>((x * 7 + y * 13 + x * y / 64) % 97) / 97);
}

TEST_F(Streaming, BothProtocolsStreamStopAndRestart) {
  for (const uint16_t revision : {sim::kCurrentRevision, sim::kLegacyRevision}) {
    sim::UsbCamera& device = bus.Attach(kMonoCamera, {.unit = {.revision = revision}});
    OpenCamera camera = Open(device);
    for (int round = 0; round < 2; ++round) {
      ASSERT_EQ(camera.Start(), S_OK) << revision;
      const PulledFrame frame = camera.PullFresh(device, 8);
      EXPECT_EQ(frame.width, 1216);
      EXPECT_GT(frame.Mean(), 10);
      ASSERT_EQ(Orvex_Stop(camera), S_OK);
      EXPECT_FALSE(device.IsStreaming());
    }
    camera.Close();
    EXPECT_FALSE(device.IsClaimed());
  }
}

TEST_F(Streaming, ACameraThatFailsItsChecksDoesNotStart) {
  EXPECT_EQ(Open(bus.Attach(kMonoCamera, {.unit = {.genuine = false}})).Start(), E_CRC);
  sim::UsbCamera& other = bus.Attach(kMonoCamera);
  other.PinRegister(0xFF00, 0x1234);
  EXPECT_EQ(Open(other).Start(), E_GEN_FAILURE);
}

TEST_F(Streaming, BrightnessFollowsExposureAndGain) {
  sim::UsbCamera& device = bus.Attach(kMonoCamera, {.scene = sim::FlatScene(sim::Grey(0.5F))});
  OpenCamera camera = Open(device);
  ASSERT_EQ(camera.Put(ORVEX_OPTION_RAW, 1), S_OK);
  ASSERT_EQ(camera.Start(), S_OK);
  for (const auto& [time, gain] : {std::pair{500, 100}, {2000, 100}, {2000, 300}, {15, 5000}}) {
    ASSERT_GE(Orvex_put_ExpoTime(camera, time), S_OK);
    ASSERT_GE(Orvex_put_ExpoAGain(camera, static_cast<uint16_t>(gain)), S_OK);
    const double expected = 255 * 0.5 * time / sim::kSaturatingExposureUs * gain / 100;
    EXPECT_NEAR(camera.PullFresh(device, 8).Mean(), expected, 1 + expected * 0.02) << time << " us, " << gain << '%';
  }
}

TEST_F(Streaming, ARegionIsExactlyThatPartOfThePicture) {
  sim::UsbCamera& device = bus.Attach(kMonoCamera, {.scene = Mottled});
  OpenCamera camera = Open(device);

  for (const unsigned resolution : {0U, 1U}) {
    ASSERT_GE(Orvex_put_eSize(camera, resolution), S_OK);
    ASSERT_EQ(camera.Start(), S_OK);
    const PulledFrame whole = camera.PullFresh(device, 8);
    const Rect kRegions[] = {
        {320, 100, 832, 400}, {102, 34, 150, 58}, {whole.width - 70, whole.height - 20, whole.width, whole.height}};
    for (const Rect& region : kRegions) {
      ASSERT_EQ(Orvex_put_Roi(camera, region.left, region.top, region.Width(), region.Height()), S_OK);
      const PulledFrame part = camera.PullFresh(device, 8);
      ASSERT_EQ((Size{part.width, part.height}), region.Extent());
      EXPECT_LE(device.Settings().window.width, 528) << "the camera should crop, not only the host";
      // Regions count from the top of the picture, and its rows lie in memory from the bottom.
      const int firstRow = whole.height - region.bottom;
      int wrong = 0;
      for (int y = 0; y < part.height; ++y) {
        for (int x = 0; x < part.width; ++x) wrong += part.At(x, y) != whole.At(region.left + x, firstRow + y);
      }
      EXPECT_EQ(wrong, 0) << "resolution " << resolution << ", at " << region.left << ", " << region.top;
    }
    ASSERT_EQ(Orvex_put_Roi(camera, 0, 0, 0, 0), S_OK);
    EXPECT_EQ(camera.PullFresh(device, 8).bytes, whole.bytes);
    Orvex_Stop(camera);
  }
}

TEST(StreamFaults, CostAtMostOneFrameAndNeverTearOne) {
  for (const GrabPolicy policy : {GrabPolicy::WholeFrame, GrabPolicy::PerBlock}) {
    SimulatedBus bus(policy);
    sim::UsbCamera& device = bus.Attach(kMonoCamera, {.scene = Mottled});
    OpenCamera camera(bus.IdOf(device), OpenCamera::Preset::Quick);
    ASSERT_EQ(camera.Put(ORVEX_OPTION_RAW, 1), S_OK);
    ASSERT_EQ(camera.Put(ORVEX_OPTION_TRIGGER, ORVEX_TRIGGERMODE_SOFTWARE), S_OK);
    ASSERT_EQ(camera.Start(), S_OK);
    ASSERT_EQ(Orvex_Trigger(camera, 1), S_OK);
    const Bytes sound = camera.Pull(8).bytes;

    for (const sim::BlockFault fault : {sim::BlockFault::Stray, sim::BlockFault::Short, sim::BlockFault::Stall}) {
      for (const int block : {1, 2, 3}) {
        // Two frames: the fault may take the first, but the second must come.
        const uint32_t second = device.FrameCount() + 1;
        device.FailBlock(block, fault);
        ASSERT_EQ(Orvex_Trigger(camera, 2), S_OK);
        PulledFrame frame;
        do {
          frame = camera.Pull(8);
          ASSERT_TRUE(frame.bytes == sound) << "fault " << static_cast<int>(fault) << " in block " << block;
        } while (frame.info.seq != second);
      }
    }
    EXPECT_EQ(camera.EventCount(ORVEX_EVENT_ERROR), 0);
  }
}

TEST_F(Streaming, UnpluggingIsReportedAndLeavesNothingBehind) {
  sim::UsbCamera& device = bus.Attach(kColourCamera);
  const std::string id = bus.IdOf(device);
  OpenCamera camera = Open(device);
  ASSERT_EQ(camera.Start(), S_OK);
  camera.Pull();
  device.FailBlock(2, sim::BlockFault::Unplug);
  EXPECT_TRUE(camera.AwaitEvent(ORVEX_EVENT_DISCONNECTED));
  EXPECT_EQ(Orvex_put_ExpoTime(camera, 1234), E_GEN_FAILURE);
  camera.Close();
  EXPECT_FALSE(IsUsbDeviceBusy(id));

  device.Plug();
  OpenCamera again = Open(device);
  ASSERT_EQ(again.Start(), S_OK);
  again.Pull();
}

TEST_F(Streaming, SettingsFromManyThreadsLeaveTheStreamWhole) {
  sim::UsbCamera& device = bus.Attach(kMonoCamera);
  OpenCamera camera = Open(device);
  Orvex_put_AutoExpoEnable(camera, 1);
  ASSERT_EQ(camera.Start(), S_OK);

  const auto repeat = [](auto action) {
    return std::jthread([action] {
      for (int i = 0; i < 40; ++i) action(i);
    });
  };
  {
    const std::jthread threads[] = {
        repeat([&](int i) { EXPECT_GE(camera.Put(ORVEX_OPTION_BANDWIDTH, 100 - i), S_OK); }),
        repeat([&](int i) { EXPECT_GE(Orvex_IoControl(camera, 1, ORVEX_IO_SET_STROBE_DELAY_TIME, i, nullptr), S_OK); }),
        repeat([&](int) {
          // Two reads that interleaved would swap their answers.
          int source = -1;
          EXPECT_EQ(Orvex_IoControl(camera, 0, ORVEX_IO_GET_COUNTER_SOURCE, 0, &source), S_OK);
          EXPECT_EQ(source, 0);
        }),
        repeat([&](int) {
          short temperature = 0;
          EXPECT_EQ(Orvex_get_Temperature(camera, &temperature), S_OK);
          EXPECT_EQ(temperature, 319);
        }),
    };
  }
  camera.PullFresh(device, 8);
  EXPECT_EQ(camera.EventCount(ORVEX_EVENT_ERROR), 0);
}

}  // namespace
}  // namespace orvex
