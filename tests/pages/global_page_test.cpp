/*
 * Checks that the global page passes its two switches to the port and stores them under the right
 * names. The fake keeps the stored values in a map, so comparing the whole map also shows that no
 * other name was written.
 */
#include "pages/global_page.h"

#include <gtest/gtest.h>

#include <map>

namespace orvex::pages {
namespace {

class FakeGlobal final : public GlobalPort {
 public:
  bool SwapRedBlue() const override { return swap; }
  void SetSwapRedBlue(bool on) override { swap = on; }
  std::wstring HostName() const override { return host; }
  bool ReadBool(const std::wstring& name, bool fallback) const override {
    const auto found = stored.find(name);
    return found == stored.end() ? fallback : found->second;
  }
  void WriteBool(const std::wstring& name, bool value) override { stored[name] = value; }

  bool swap = false;
  std::wstring host = L"imagecounter.exe";
  std::map<std::wstring, bool> stored;
};

TEST(GlobalPage, RemembersTheExchangeForTheHostOnlyWhenItHasAName) {
  FakeGlobal port;
  GlobalPage page(port);
  page.CheckSwapRedBlue(true);
  EXPECT_TRUE(page.SwapRedBlue());
  // The key is "BGR" followed by the host name, so each host has its own setting.
  EXPECT_EQ(port.stored, (std::map<std::wstring, bool>{{L"BGRimagecounter.exe", true}}));
  port.host.clear();
  port.stored.clear();
  page.CheckSwapRedBlue(false);
  // Without a host name the exchange still takes effect; it is just not stored.
  EXPECT_FALSE(port.swap);
  EXPECT_TRUE(port.stored.empty());
  page.CheckWhiteBalanceRgb(true);
  EXPECT_TRUE(page.WhiteBalanceRgb());
  // This key holds no host name, so it is stored although the host is still empty.
  EXPECT_EQ(port.stored, (std::map<std::wstring, bool>{{L"AwbRGB", true}}));
}

}  // namespace
}  // namespace orvex::pages
