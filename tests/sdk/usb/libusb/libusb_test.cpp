// The libusb back end against the real libusb. The program runs under orvex-sim.

#include <fcntl.h>
#include <unistd.h>

#include "sdk/platform/flavour.h"
#include "sdk/usb/usb_devices.h"
#include "sdk/usb/usb_id.h"
#include "tests/sdk/usb/attached.h"
#include "tests/support/simulator_order.h"
#include "tests/support/usb/camera_test.h"

namespace orvex {
namespace {

constexpr auto kQuick = OpenCamera::Preset::Quick;

TEST(OverLibusb, ThePictureIsUprightAndInItsColours) {
  OpenCamera camera(IdOf(kColourCamera), kQuick);
  ASSERT_GE(camera.Put(ORVEX_OPTION_UPSIDE_DOWN, 0), S_OK);
  ASSERT_GE(camera.Put(ORVEX_OPTION_BYTE_ORDER, 0), S_OK);
  ASSERT_GE(Orvex_put_ExpoTime(camera, 3000), S_OK);
  ASSERT_EQ(camera.Start(), S_OK);
  const PulledFrame frame = camera.Pull();

  // Red and green above, blue and grey below.
  const auto at = [&](int quadrant, int channel) {
    return static_cast<int>(
        frame.At(frame.width * (1 + quadrant % 2 * 2) / 4, frame.height * (1 + quadrant / 2 * 2) / 4, channel));
  };
  for (int colour = 0; colour < 3; ++colour) {
    EXPECT_GT(at(colour, colour), at(colour, (colour + 1) % 3) + 30) << colour;
    EXPECT_GT(at(colour, colour), at(colour, (colour + 2) % 3) + 30) << colour;
    EXPECT_NEAR(at(3, colour), at(3, 1), 8) << colour;
  }
}

TEST(OverLibusb, AStreamOutlivesFaultsAndErrandsAndRestarts) {
  for (const uint16_t productId : {kColourCamera, kMonoCamera}) {
    const std::string id = IdOf(productId);
    OpenCamera camera(id, kQuick);
    ASSERT_EQ(camera.Start(), S_OK);
    const Bytes sound = camera.Pull(8).bytes;
    const std::string device = productId == kColourCamera ? " 0" : " 1";
    for (const char* fault : {"stall", "short", "stray"}) {
      Order(fault + device);
      for (int i = 0; i < 6; ++i) ASSERT_TRUE(camera.Pull(8).bytes == sound) << fault;
    }

    std::string name;
    EXPECT_EQ(WriteNameByPath(id, "finder"), S_OK);
    EXPECT_EQ(ReadNameByPath(id, name), S_OK);
    EXPECT_EQ(name, "finder");

    ASSERT_EQ(Orvex_Stop(camera), S_OK);
    ASSERT_EQ(camera.Start(), S_OK);
    EXPECT_TRUE(camera.Pull(8).bytes == sound);
  }
}

TEST(OverLibusb, AnIdOpensOnlyTheProductThatItNames) {
  const UsbId id = ParseUsbId(IdOf(kColourCamera)).value();
  const std::string place = "qx-" + std::to_string(id.bus) + '-' + std::to_string(id.address);
  std::string serial;
  EXPECT_EQ(ReadSnByPath(place + "-0547-140a", serial), S_OK);
  EXPECT_EQ(ReadSnByPath(place + "-0000-140a", serial), S_OK);
  EXPECT_EQ(ReadSnByPath(place + "-0547-13d4", serial), E_FAIL);
  EXPECT_EQ(UsbReplug(place + "-1234-140a"), E_FAIL);
  EXPECT_EQ(UsbReplug(place + "-0547-140a"), 1);
  EXPECT_EQ(UsbEnable("fd-3-0547-140a", true), E_INVALIDARG);
}

TEST(OverLibusb, ADescriptorOpensTheCameraAndLeavesTheListAlone) {
  const UsbId id = ParseUsbId(IdOf(kColourCamera)).value();
  char node[32];
  std::snprintf(node, sizeof node, "/dev/bus/usb/%03d/%03d", id.bus, id.address);
  const int descriptor = open(node, O_RDWR);
  ASSERT_GE(descriptor, 0);

  std::string serial;
  EXPECT_EQ(ReadSnByPath("fd-" + std::to_string(descriptor) + "-0547-140a", serial),
            ThisFlavour() == Flavour::Macos ? E_INVALIDARG : S_OK);
  EXPECT_EQ(close(descriptor), 0) << "the descriptor stays the application's";
  EXPECT_EQ(ListUsbDevices().size(), 2U);
}

TEST(OverLibusb, UnpluggingEndsTheStreamAndTheCameraReturns) {
  OpenCamera camera(IdOf(kColourCamera), kQuick);
  ASSERT_EQ(camera.Start(), S_OK);
  camera.Pull();
  Order("unplug 0");
  // Frames that nobody takes stop the grab until there is room again, so the loss shows once the queued ones are gone.
  for (Bytes pixels(size_t{1} << 24);;) {
    if (FAILED(Orvex_WaitImageV4(camera, 60'000, pixels.data(), 0, 24, 0, nullptr))) break;
  }
  EXPECT_TRUE(camera.AwaitEvent(ORVEX_EVENT_DISCONNECTED));
  camera.Close();

  Order("plug 0");
  ASSERT_TRUE(Eventually([] { return !IdOf(kColourCamera).empty(); }));
  OpenCamera again(IdOf(kColourCamera), kQuick);
  ASSERT_EQ(again.Start(), S_OK);
  again.Pull();
}

}  // namespace
}  // namespace orvex
