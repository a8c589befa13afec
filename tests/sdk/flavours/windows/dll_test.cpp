// orvex.dll itself, over the stand-ins for WinUSB, the kernel driver, SetupAPI, the device tree and the power schemes.

#include "include/orvex/helpers.h"
#include "tests/support/usb/camera_test.h"
#include "tests/support/windows/simulated_machine.h"

namespace orvex {
namespace {

using testing::ElementsAre;
using testing::Not;

constexpr char kFirstPath[] = R"(\\?\usb#vid_0547&pid_140a#5&2c705bfe&0&1)";
constexpr char kSecondPath[] = R"(\\?\usb#vid_0547&pid_140a#5&2c705bfe&0&2)";

std::wstring Wide(const std::string& text) { return {text.begin(), text.end()}; }

std::vector<std::string> ListedIds() {
  std::vector<OrvexDeviceEntry> devices(ORVEX_MAX_DEVICES);
  devices.resize(Orvex_EnumV2(devices.data()));
  std::vector<std::string> ids;
  ids.reserve(devices.size());
  for (const OrvexDeviceEntry& device : devices) ids.emplace_back(device.id, device.id + std::wcslen(device.id));
  return ids;
}

TEST(WindowsDll, ListsEachDeviceOnceWithPathsFirst) {
  SimulatedMachine machine("usb 140a, usb 140a");
  EXPECT_THAT(ListedIds(), ElementsAre(kFirstPath, kSecondPath));
  machine.Order("unplug 0, kernel-usb 13d4");
  EXPECT_THAT(ListedIds(), ElementsAre(kSecondPath, "2-13d4"));
}

TEST(WindowsDll, EnableSwitchesOnlyTheCameraThatIsNamed) {
  const SimulatedMachine machine("usb 140a, usb 140a");
  EXPECT_EQ(Orvex_Enable(Wide(kSecondPath).c_str(), 0), 1);
  EXPECT_THAT(ListedIds(), ElementsAre(kFirstPath));
  EXPECT_EQ(Orvex_Enable(Wide(kSecondPath).c_str(), 1), 1);
  EXPECT_THAT(ListedIds(), ElementsAre(kFirstPath, kSecondPath));
}

TEST(WindowsDll, GuidesThroughTheGuideBoxWithoutACamera) {
  SimulatedMachine machine;
  EXPECT_EQ(DllST4Connect(1), 0);

  machine.Order("guide-box");
  ASSERT_EQ(DllST4Connect(1), 1);
  EXPECT_EQ(DllST4Connect(1), 1);
  EXPECT_EQ(DllST4PlusGuide(2, 1000), 1);
  std::array<uint8_t, 4> pulse{};
  ASSERT_TRUE(OrvexSimLastGuidePulse(pulse.data()));
  EXPECT_THAT(pulse, ElementsAre(3, 0x84, 0xE8, 0x03));
  EXPECT_EQ(DllST4PlusGuideState(), 1);
  EXPECT_EQ(DllST4PlusGuideState(), 0);

  // A direction past the last would reach the box as another of its requests.
  EXPECT_EQ(DllST4PlusGuide(6, 10), 0);
  ASSERT_TRUE(OrvexSimLastGuidePulse(pulse.data()));
  EXPECT_EQ(pulse[1], 0x84);

  EXPECT_EQ(DllST4Connect(0), 1);
  EXPECT_EQ(DllST4PlusGuide(2, 10), 0);
  EXPECT_EQ(DllST4PlusGuideState(), 0);
}

TEST(WindowsDll, HoldsThePowerSchemeFromTheFirstStartToTheLastStop) {
  const auto settings = [] {
    std::array<unsigned long, 6> values{};
    OrvexSimPowerSettings(&values);
    return values;
  };
  const SimulatedMachine machine("usb 1388, usb 1388");  // Only cameras without a frame memory ask for it.
  const auto before = settings();
  OpenCamera first(ListedIds().at(0), OpenCamera::Preset::Quick);
  OpenCamera second(ListedIds().at(1), OpenCamera::Preset::Quick);
  ASSERT_THAT(before, Not(ElementsAre(0, 100, 100, 0, 100, 100)));
  ASSERT_EQ(first.Start(), S_OK);
  EXPECT_THAT(settings(), ElementsAre(0, 100, 100, 0, 100, 100));
  ASSERT_EQ(second.Start(), S_OK);
  Orvex_Stop(first);
  EXPECT_THAT(settings(), ElementsAre(0, 100, 100, 0, 100, 100));
  Orvex_Stop(second);
  EXPECT_EQ(settings(), before);
}

/// The parameter is the order that attaches a camera to one of the two drivers.
class WindowsDriver : public testing::TestWithParam<const char*> {
 protected:
  SimulatedMachine machine{GetParam()};
  const std::string id = ListedIds().at(0);
};

INSTANTIATE_TEST_SUITE_P(Both, WindowsDriver, testing::Values("usb 140a", "kernel-usb 140a"));

TEST_P(WindowsDriver, SharesAnOpenCameraOnlyForSimpleRequests) {
  OpenCamera camera(id, OpenCamera::Preset::Quick);
  ASSERT_EQ(camera.Start(), S_OK);
  char name[ORVEX_MAX_TEXT] = {};
  EXPECT_EQ(Orvex_put_Name(Wide(id).c_str(), "left"), S_OK);
  EXPECT_EQ(Orvex_get_Name(Wide(id).c_str(), name), S_OK);
  EXPECT_STREQ(name, "left");
  EXPECT_EQ(OpenCamera(id).Start(), E_BUSY);
  camera.Pull();
}

TEST_P(WindowsDriver, RecoversFromBadBlocksAndReportsUnplugging) {
  OpenCamera camera(id, OpenCamera::Preset::Quick);
  ASSERT_EQ(camera.Start(), S_OK);
  const Bytes whole = camera.Pull().bytes;
  for (const char* fault : {"stall 0", "short 0"}) {
    machine.Order(fault);
    for (int frame = 0; frame < 10; ++frame) ASSERT_TRUE(camera.Pull().bytes == whole) << fault;
  }
  machine.Order("unplug 0");
  EXPECT_TRUE(camera.AwaitEvent(ORVEX_EVENT_DISCONNECTED));
  EXPECT_EQ(camera.EventCount(ORVEX_EVENT_ERROR), 0);
}

TEST_P(WindowsDriver, DeliversHardwareEventsAndStopsWhileWaitingForATrigger) {
  OpenCamera camera(id, OpenCamera::Preset::Quick);
  ASSERT_EQ(camera.Put(ORVEX_OPTION_TRIGGER, 1), S_OK);
  ASSERT_EQ(camera.Put(ORVEX_OPTION_HARDWARE_EVENT, 1), S_OK);
  ASSERT_EQ(camera.Start(), S_OK);
  ASSERT_EQ(camera.Put(ORVEX_OPTION_HARDWARE_EVENT | ORVEX_EVENT_EXPOSURE_START, 1), S_OK);
  ASSERT_EQ(Orvex_Trigger(camera, 1), S_OK);
  camera.Pull();
  EXPECT_TRUE(camera.AwaitEvent(ORVEX_EVENT_EXPOSURE_START));
  EXPECT_EQ(Orvex_Stop(camera), S_OK);
}

TEST_P(WindowsDriver, StreamsAgainAfterReplug) {
  ASSERT_EQ(Orvex_Replug(Wide(id).c_str()), 1);
  OpenCamera camera(id, OpenCamera::Preset::Quick);
  ASSERT_EQ(camera.Start(), S_OK);
  camera.Pull();
}

}  // namespace
}  // namespace orvex
