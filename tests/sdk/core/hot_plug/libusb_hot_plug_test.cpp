// Runs under orvex-sim with two cameras, so the events come through the real libusb.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>

#include "include/orvex/orvex.h"
#include "tests/support/eventually.h"

namespace orvex {
namespace {

// Enumerates again inside the callback, so the count reflects the bus after the event. It is
// atomic because the test polls it meanwhile.
void CountCameras(void* count) { *static_cast<std::atomic<int>*>(count) = static_cast<int>(Orvex_EnumV2(nullptr)); }

TEST(LibusbHotPlug, TellsTheFirstCallbackUntilItIsStopped) {
  std::atomic<int> first = -1;
  std::atomic<int> second = -1;
  ASSERT_EQ(Orvex_EnumV2(nullptr), 2U);
  Orvex_HotPlug(CountCameras, &first);
  // Registering while a callback is active has no effect, so `second` keeps -1, a value no count
  // can give.
  Orvex_HotPlug(CountCameras, &second);
  ASSERT_EQ(std::system(ORVEX_SIM " --send unplug 0"), 0);
  EXPECT_TRUE(Eventually([&] { return first == 1; }));
  EXPECT_EQ(second, -1);

  // A null callback ends the registration, and only then is a new one accepted.
  Orvex_HotPlug(nullptr, nullptr);
  Orvex_HotPlug(CountCameras, &second);
  ASSERT_EQ(std::system(ORVEX_SIM " --send plug 0"), 0);
  EXPECT_TRUE(Eventually([&] { return second == 2; }));
  EXPECT_EQ(first, 1);
  // Stops before the counters that the callback writes to go out of scope.
  Orvex_HotPlug(nullptr, nullptr);
}

}  // namespace
}  // namespace orvex
