#include <unistd.h>

#include <numeric>

#include "tests/support/gige/network_test.h"

namespace orvex {
namespace {

using NetworkControl = NetworkTest;

std::string EnumeratedId(const std::string& displayName) {
  std::vector<OrvexDeviceEntry> entries(128);
  entries.resize(Orvex_EnumV2(entries.data()));
  const auto found =
      std::ranges::find(entries, displayName, [](auto& entry) { return std::string(entry.displayName); });
  return found == entries.end() ? "" : found->id;
}

TEST_F(NetworkControl, ACameraAppearsIsRenamedAndVanishes) {
  sim::CameraServer& server = Attach("mono");
  EXPECT_EQ(Orvex_GigeEnable([](void*) {}, nullptr), S_FALSE);
  EXPECT_TRUE(Eventually([] { return changes > 0; }));

  ASSERT_EQ(Orvex_put_Name(id.c_str(), "east dome"), S_OK);
  ASSERT_TRUE(Eventually([] { return !EnumeratedId("east dome").empty(); }));
  EXPECT_TRUE(EnumeratedId("east dome").starts_with("~" + id.substr(3) + "~"));
  EXPECT_EQ(OpenCamera("name:east dome").Get(ORVEX_OPTION_GVSP_WAIT_PERCENT), 1);

  const int before = changes;
  server.SetPlugged(false);
  EXPECT_TRUE(Eventually([&] { return !IsListed() && changes > before; }));
}

TEST_F(NetworkControl, ANewAddressIsFollowed) {
  Attach("mono");
  const OrvexGigeIpRecord wanted{.mode = 2, .address = sim::kHostIp + 199, .mask = 0xFFFF0000};
  ASSERT_EQ(DllGigeWriteId(id.c_str(), "ip", sizeof wanted, &wanted), S_OK);
  ASSERT_TRUE(Eventually([&] {
    OrvexGigeIpRecord read{};
    return DllGigeReadId(id.c_str(), "ip", sizeof read, &read) == 49 && std::memcmp(&read, &wanted, sizeof read) == 0;
  }));
  OpenCamera camera("ip:10.66.0.200");
  ASSERT_EQ(camera.Start(), S_OK);
  camera.Pull(8);
}

TEST_F(NetworkControl, AnAddressThatTheCameraRefusesGivesItsAnswerAndChangesNothing) {
  Attach("mono");
  const unsigned address = sim::kHostIp + 198;
  {
    OpenCamera camera(id);
    ASSERT_EQ(camera.Put(ORVEX_OPTION_GVCP_RETRY, 12), S_OK);
  }

  const std::pair<OrvexGigeIpRecord, HRESULT> addresses[] = {
      {{.mode = ORVEX_IPMODE_MANUAL, .address = 0, .mask = 0xFFFFFF00}, E_INVALIDARG},
      {{.mode = ORVEX_IPMODE_MANUAL, .address = 0xE0000001, .mask = 0xFFFFFF00}, E_INVALIDARG},
      {{.mode = ORVEX_IPMODE_MANUAL, .address = address, .mask = 0xFFFFFF00}, S_OK},
  };
  for (const auto& [record, result] : addresses) {
    EXPECT_EQ(DllGigeWriteId(id.c_str(), "ip", sizeof record, &record), result) << std::hex << record.address;
  }
  const uint8_t group[6] = {0x01, 0x00, 0x5E, 0x00, 0x00, 0x01};
  EXPECT_EQ(DllGigeWriteId(id.c_str(), "mac", sizeof group, group), E_INVALIDARG);

  // The camera is found again at its new address, and takes the retry limit that was given before.
  ASSERT_TRUE(Eventually([&] {
    OrvexGigeIpRecord read{};
    return DllGigeReadId(id.c_str(), "ip", sizeof read, &read) == 49 && read.address == address;
  }));
  uint8_t mac[6] = {};
  ASSERT_EQ(DllGigeReadId(id.c_str(), "mac", sizeof mac, mac), 6);
  EXPECT_NE(mac[0], group[0]);
  EXPECT_EQ(OpenCamera(id).Get(ORVEX_OPTION_GVCP_RETRY), 12);
}

TEST_F(NetworkControl, StorageLinesAndReadingsRoundTrip) {
  Attach("colour");
  OpenCamera camera(id);
  Bytes written(2500);
  std::iota(written.begin(), written.end(), 3);
  Bytes read(written.size());

  EXPECT_EQ(Orvex_write_EEPROM(camera, 100, written.data(), 2500), 2500);
  EXPECT_EQ(Orvex_read_EEPROM(camera, 100, read.data(), 2500), 2500);
  EXPECT_EQ(read, written);
  EXPECT_EQ(Orvex_read_EEPROM(camera, 8192 - 24, read.data(), 100), 24);
  EXPECT_EQ(Orvex_write_EEPROM(camera, 8192 - 24, written.data(), 100), E_INVALIDARG);

  constexpr unsigned kZone = 2 << 24;
  for (const int shift : {0, 1}) {
    EXPECT_EQ(Orvex_rwc_Flash(camera, ORVEX_FLASH_ERASE | kZone, 65536, 65536, nullptr), S_OK);
    EXPECT_EQ(Orvex_rwc_Flash(camera, ORVEX_FLASH_WRITE | kZone, 66560, 1024, &written[shift]), S_OK);
    EXPECT_EQ(Orvex_rwc_Flash(camera, ORVEX_FLASH_READ | kZone, 66560, 1024, read.data()), 1024);
    EXPECT_TRUE(std::equal(&read[0], &read[1024], &written[shift]));
  }
  EXPECT_EQ(Orvex_rwc_Flash(camera, ORVEX_FLASH_READ | kZone, 131072, 1024, read.data()), E_INVALIDARG);

  EXPECT_GE(Orvex_write_UART(camera, written.data(), 100), 0);
  EXPECT_EQ(Orvex_read_UART(camera, read.data(), 40), 40);

  constexpr unsigned kGetDebounce = 11, kSetDebounce = 12;
  int value = 0;
  EXPECT_EQ(Orvex_IoControl(camera, 2, kSetDebounce, 500, nullptr), S_OK);
  EXPECT_EQ(Orvex_IoControl(camera, 2, kGetDebounce, 0, &value), S_OK);
  EXPECT_EQ(value, 500);

  short temperature = 0;
  EXPECT_TRUE(Eventually([&] { return Orvex_get_Temperature(camera, &temperature) == S_OK && temperature == 253; }));
  for (const unsigned option : {ORVEX_OPTION_GVCP_TIMEOUT, ORVEX_OPTION_GVCP_RETRY, ORVEX_OPTION_GVSP_WAIT_PERCENT}) {
    EXPECT_EQ(camera.Put(option, 15), S_OK);
    EXPECT_EQ(camera.Get(option), 15) << option;
  }
  camera.Put(ORVEX_OPTION_GVCP_TIMEOUT, 150);
}

TEST_F(NetworkControl, OnlyTheCameraThatSaysSoHasAnExposureSignalAndALowPowerTime) {
  for (const char* product : {"colour", "io"}) {
    const bool has = std::string(product) == "io";
    Attach(product);
    OpenCamera camera(id);
    int mode = -1;
    EXPECT_EQ(Orvex_IoControl(camera, 0, ORVEX_IO_GET_EXPO_ACTIVE_MODE, 0, &mode) != E_NOTIMPL, has) << product;
    if (!has) continue;
    EXPECT_EQ(camera.Get(ORVEX_OPTION_LOW_POWER_EXPO_TIME), 500'000) << "the time that the camera announces";
    EXPECT_EQ(Orvex_IoControl(camera, 0, ORVEX_IO_SET_EXPO_START_LINE, 20, nullptr), S_OK);
    int line = 0;
    EXPECT_EQ(Orvex_IoControl(camera, 0, ORVEX_IO_GET_EXPO_START_LINE, 0, &line), S_OK);
    EXPECT_EQ(line, 20);
    EXPECT_EQ(camera.Put(ORVEX_OPTION_LOW_POWER_EXPO_TIME, 250'000), S_OK);
    EXPECT_EQ(camera.Get(ORVEX_OPTION_LOW_POWER_EXPO_TIME), 250'000);
  }
}

/// Run by the next test, in a process of its own.
TEST(NetworkOtherProcess, DISABLED_IsToldBusy) {
  const char* id = std::getenv("BUSY_CAMERA");
  ASSERT_NE(id, nullptr);
  // The camera answers from the other process, which a sanitizer and a busy machine can keep from answering within
  // the library's usual time-out: what is tested is its answer, not its speed.
  AllowTheMostTimeForAnswers();
  Orvex_GigeEnable(nullptr, nullptr);
  char serial[ORVEX_MAX_TEXT];
  ASSERT_TRUE(Eventually([&] { return Orvex_query_SerialNumber(id, serial) == S_OK; }));
  EXPECT_EQ(OpenCamera(id).Start(), E_BUSY);
}

TEST_F(NetworkControl, ASecondOpenerIsToldBusyAndDisturbsNothing) {
  Attach("mono");
  OpenCamera owner(id, OpenCamera::Preset::Quick);
  ASSERT_EQ(owner.Start(), S_OK);
  EXPECT_EQ(OpenCamera(id).Start(), E_BUSY);

  const std::string other = "env -u GTEST_TOTAL_SHARDS -u GTEST_SHARD_INDEX BUSY_CAMERA=" + id + " /proc/" +
                            std::to_string(getpid()) +
                            "/exe --gtest_brief=1 --gtest_also_run_disabled_tests --gtest_filter=NetworkOtherProcess.*";
  EXPECT_EQ(std::system(other.c_str()), 0);

  for (int frame = 0; frame < 20; ++frame) owner.Pull(8);
  const std::string fullId = "~" + id.substr(3);
  EXPECT_EQ(DllIsBusy(fullId.c_str()), E_BUSY);
  owner.Close();
  EXPECT_EQ(DllIsBusy(fullId.c_str()), S_OK);
  EXPECT_EQ(OpenCamera(id).Start(), S_OK);
}

TEST_F(NetworkControl, AnAdapterThatComesLateIsUsed) {
  Attach("mono");
  ASSERT_EQ(std::system("PATH=$PATH:/usr/sbin; ip link set orvex0 down"), 0);
  EXPECT_TRUE(Eventually([&] { return !IsListed(); }));
  ASSERT_EQ(std::system("PATH=$PATH:/usr/sbin; ip link set orvex0 up"), 0);
  EXPECT_TRUE(Eventually([&] { return IsListed(); }));
}

}  // namespace
}  // namespace orvex
