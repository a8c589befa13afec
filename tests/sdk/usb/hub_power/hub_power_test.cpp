#include <gtest/gtest.h>

#include "sdk/usb/usb_devices.h"
#include "tests/support/eventually.h"

namespace orvex {
namespace {

std::string IdOf(uint16_t pid) {
  for (const UsbDeviceInfo& device : ListUsbDevices()) {
    if (device.pid == pid) return device.id;
  }
  return {};
}

TEST(HubPower, SwitchesOneCameraOffAndOnAgainByItsOldId) {
  const std::string neighbour = IdOf(0x140A);
  const std::string id = IdOf(0x13D4);
  ASSERT_EQ(WriteNameByPath(id, "left"), S_OK);

  ASSERT_EQ(UsbEnable(id, false), S_OK);
  ASSERT_TRUE(Eventually([] { return IdOf(0x13D4).empty(); }));
  ASSERT_EQ(UsbEnable(id, true), S_OK);
  ASSERT_TRUE(Eventually([] { return !IdOf(0x13D4).empty(); }));

  std::string name;
  EXPECT_EQ(ReadNameByPath(IdOf(0x13D4), name), S_OK);
  EXPECT_EQ(name, "left");
  EXPECT_EQ(IdOf(0x140A), neighbour) << "a camera that lost its power would have a new address";
}

}  // namespace
}  // namespace orvex
