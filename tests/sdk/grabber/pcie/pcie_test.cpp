// A PCIe frame-grabber board over the stand-in for its driver: its camera is listed while it is attached, and
// streams.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "include/orvex/orvex.h"
#include "tests/support/windows/simulated_machine.h"

namespace orvex {
namespace {

constexpr char kCameraId[] = "|10ee&7024&000710ee&00#4&2b3&0&0000";
// A generous bound on the manager's polls, which come every 3 seconds; no test measures time.
constexpr auto kPollWait = std::chrono::seconds(20);

bool Listed() {
  OrvexDeviceEntry entries[ORVEX_MAX_DEVICES];
  const unsigned count = Orvex_EnumV2(entries);
  for (unsigned i = 0; i < count; ++i) {
    if (std::wstring(entries[i].id) == std::wstring(kCameraId, kCameraId + sizeof kCameraId - 1)) return true;
  }
  return false;
}

bool WaitListed(bool listed) {
  const auto end = std::chrono::steady_clock::now() + kPollWait;
  while (Listed() != listed) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

constexpr unsigned kFrameWaitMs = 10000;

/// The one board of the process: its manager finds the boards once, when the transport starts.
class WindowsPcie : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    machine_ = new SimulatedMachine("pcie");
    ASSERT_EQ(Orvex_PciEnable(nullptr, nullptr, nullptr, nullptr), ORVEX_S_OK);
    EXPECT_EQ(Orvex_PciEnable(nullptr, nullptr, nullptr, nullptr), ORVEX_S_FALSE);
  }
  static void TearDownTestSuite() { delete machine_; }
  void SetUp() override { ASSERT_TRUE(WaitListed(true)); }

  static OrvexHandle Open() {
    const std::wstring id(kCameraId, kCameraId + sizeof kCameraId - 1);
    return Orvex_Open(id.c_str());
  }

  static SimulatedMachine* machine_;
};

SimulatedMachine* WindowsPcie::machine_ = nullptr;

TEST_F(WindowsPcie, StreamsFramesThatFollowTheExposure) {
  const OrvexHandle camera = Open();
  ASSERT_NE(camera, nullptr);
  ASSERT_EQ(Orvex_put_Option(camera, ORVEX_OPTION_RAW, 1), ORVEX_S_OK);
  ASSERT_EQ(Orvex_put_AutoExpoEnable(camera, 0), ORVEX_S_OK);
  ASSERT_EQ(Orvex_put_ExpoTime(camera, 30000), ORVEX_S_OK);
  ASSERT_EQ(Orvex_StartPullModeWithCallback(camera, nullptr, nullptr), ORVEX_S_OK);
  std::vector<uint8_t> image(1024 * 768 * 2);
  OrvexFrameInfoV4 info{};
  // The first frames may predate the exposure; each sample is the exposure in hundreds of microseconds plus its
  // column.
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(Orvex_WaitImageV4(camera, kFrameWaitMs, image.data(), 0, 0, 0, &info), ORVEX_S_OK);
  }
  EXPECT_EQ(info.width, 1024u);
  EXPECT_EQ(info.height, 768u);
  unsigned time = 0;
  ASSERT_EQ(Orvex_get_ExpoTime(camera, &time), ORVEX_S_OK);
  EXPECT_EQ(image[0], (time / 100) & 0xFF);
  EXPECT_EQ(image[5], (time / 100 + 5) & 0xFF);

  // A second object waits out the busy mark, fails to start, and disturbs the first when it closes.
  const OrvexHandle second = Open();
  if (second) {
    EXPECT_LT(Orvex_StartPullModeWithCallback(second, nullptr, nullptr), 0);
    Orvex_Close(second);
  }
  EXPECT_EQ(Orvex_WaitImageV4(camera, kFrameWaitMs, image.data(), 0, 0, 0, &info), ORVEX_S_OK);
  EXPECT_EQ(Orvex_Stop(camera), ORVEX_S_OK);
  Orvex_Close(camera);
}

TEST_F(WindowsPcie, StopReturnsWhileNoFrameComes) {
  const OrvexHandle camera = Open();
  ASSERT_NE(camera, nullptr);
  // In trigger mode the board's data channel holds every read.
  ASSERT_EQ(Orvex_put_Option(camera, ORVEX_OPTION_TRIGGER, ORVEX_TRIGGERMODE_SOFTWARE), ORVEX_S_OK);
  ASSERT_EQ(Orvex_StartPullModeWithCallback(camera, nullptr, nullptr), ORVEX_S_OK);
  EXPECT_EQ(Orvex_Stop(camera), ORVEX_S_OK);
  Orvex_Close(camera);
}

TEST_F(WindowsPcie, TheCameraGoesAndComesBackWithItsCable) {
  machine_->Order("unplug 0");
  EXPECT_TRUE(WaitListed(false));
  EXPECT_EQ(Open(), nullptr);
  machine_->Order("plug 0");
  EXPECT_TRUE(WaitListed(true));
}

}  // namespace
}  // namespace orvex
