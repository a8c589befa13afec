#include <gtest/gtest.h>

#include "sdk/usb/usb_devices.h"
#include "tests/sdk/usb/attached.h"
#include "tests/support/eventually.h"

namespace orvex {
namespace {

// The two cameras that the launcher attaches: one is switched off and on, the other stays as it was.
constexpr uint16_t kSwitched = 0x13D4;
constexpr uint16_t kNeighbour = 0x140A;

TEST(HubPower, SwitchesOneCameraOffAndOnAgainByItsOldId) {
  const std::string neighbour = IdOf(kNeighbour);
  const std::string id = IdOf(kSwitched);
  ASSERT_EQ(WriteNameByPath(id, "left"), S_OK);

  ASSERT_EQ(UsbEnable(id, false), S_OK);
  ASSERT_TRUE(Eventually([] { return IdOf(kSwitched).empty(); }));
  ASSERT_EQ(UsbEnable(id, true), S_OK);
  ASSERT_TRUE(Eventually([] { return !IdOf(kSwitched).empty(); }));

  std::string name;
  EXPECT_EQ(ReadNameByPath(IdOf(kSwitched), name), S_OK);
  EXPECT_EQ(name, "left");
  EXPECT_EQ(IdOf(kNeighbour), neighbour) << "a camera that lost its power would have a new address";
}

}  // namespace
}  // namespace orvex
