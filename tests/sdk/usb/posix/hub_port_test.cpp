#include "sdk/usb/posix/hub_port.h"

#include <gmock/gmock.h>

#include "tests/support/temp_dir.h"

namespace orvex {
namespace {

using testing::ElementsAre;

TEST(HubPort, IsNamedAsSysfsNamesIt) {
  EXPECT_EQ(UsbLocation(1, std::array<uint8_t, 2>{2, 4}), "1-2.4");
  EXPECT_EQ(PortFolder("/d", {"1", 2}, 1), "/d/1-0:1.0/usb1-port2");
  EXPECT_EQ(PortFolder("/d", {"1-2", 3}, 1), "/d/1-2:1.0/1-2-port3");
}

TEST(HubPort, CompanionIsThePeerThatTheKernelNames) {
  const TempDir folder;
  EXPECT_FALSE(CompanionPort(folder.Path()));
  const std::pair<const char*, HubPort> kPeers[] = {{"../../../usb2/2-0:1.0/usb2-port5", {"2", 5}},
                                                    {"../../2-1.3:1.0/2-1.3-port4", {"2-1.3", 4}}};
  for (const auto& [target, expected] : kPeers) {
    std::filesystem::create_symlink(target, folder.Path() / "peer");
    EXPECT_EQ(CompanionPort(folder.Path()), expected);
    std::filesystem::remove(folder.Path() / "peer");
  }
}

TEST(HubPort, StatusDependsOnTheHubsSpeed) {
  EXPECT_THAT(PortStatusNames(0, false), ElementsAre("off"));
  EXPECT_THAT(PortStatusNames(0x0503, false), ElementsAre("power", "highspeed", "enable", "connect"));
  EXPECT_THAT(PortStatusNames(0x02A0, true), ElementsAre("power", "5gbps", "Rx.Detect"));
  EXPECT_THAT(PortStatusNames(0x0100, true), ElementsAre("off"));
}

}  // namespace
}  // namespace orvex
