/*
 * Enables the grabber producers with a change callback, waits until that callback has run and then
 * looks for the simulated camera in the device list. The callback and the test share a counter
 * under a mutex.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

#include "include/orvex/orvex.h"

namespace {

struct Changes {
  std::mutex mutex;
  std::condition_variable changed;
  int count = 0;
};

void OnChange(void* context) {
  auto& changes = *static_cast<Changes*>(context);
  const std::lock_guard lock(changes.mutex);
  ++changes.count;
  changes.changed.notify_all();
}

TEST(GrabberEnumeration, ListsTheProducersCameraAfterTheFirstPass) {
  Changes changes;
  ASSERT_EQ(Orvex_CtiEnable(OnChange, &changes, nullptr, nullptr), ORVEX_S_OK);
  // Enabling again is not an error: the call answers ORVEX_S_FALSE.
  EXPECT_EQ(Orvex_CtiEnable(nullptr, nullptr, nullptr, nullptr), ORVEX_S_FALSE);
  {
    // A generous bound on a notification that comes after the first pass, a tenth of a second in.
    std::unique_lock lock(changes.mutex);
    // The predicate also covers a callback that ran before the wait began, and the wait releases
    // the mutex so that OnChange can count.
    ASSERT_TRUE(changes.changed.wait_for(lock, std::chrono::seconds(30), [&] { return changes.count > 0; }));
  }
  OrvexDeviceEntry entries[ORVEX_MAX_DEVICES];
  const unsigned count = Orvex_EnumV2(entries);
  bool found = false;
  for (unsigned i = 0; i < count; ++i) {
    if (std::string(entries[i].id) != "^0^simcam0") continue;
    found = true;
    EXPECT_EQ(std::string(entries[i].displayName), "Simulated Grabber Camera");
    ASSERT_NE(entries[i].model, nullptr);
    EXPECT_NE(entries[i].model->flags & ORVEX_FLAG_GRABBER, 0u);
    EXPECT_EQ(entries[i].model->resolutions[0].width, 640u);
  }
  EXPECT_TRUE(found);
}

}  // namespace
