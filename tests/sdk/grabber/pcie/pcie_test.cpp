// A PCIe frame-grabber board over the stand-in for its driver: its camera is listed while it is attached.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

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

TEST(WindowsPcie, ListsTheBoardsCameraWhileItIsAttached) {
  // The boards are found once, when the transport starts.
  SimulatedMachine machine("pcie");
  ASSERT_EQ(Orvex_PciEnable(nullptr, nullptr, nullptr, nullptr), ORVEX_S_OK);
  EXPECT_EQ(Orvex_PciEnable(nullptr, nullptr, nullptr, nullptr), ORVEX_S_FALSE);
  ASSERT_TRUE(WaitListed(true));
  machine.Order("unplug 0");
  EXPECT_TRUE(WaitListed(false));
  machine.Order("plug 0");
  EXPECT_TRUE(WaitListed(true));
}

}  // namespace
}  // namespace orvex
