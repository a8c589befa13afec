// The exports that need no camera.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "include/orvex/orvex.h"
#include "sdk/base/log.h"
#include "sdk/base/options.h"
#include "sdk/base/result.h"
#include "sdk/platform/flavour.h"
#include "tests/support/temp_dir.h"

namespace orvex {
namespace {

using testing::HasSubstr;
using testing::Not;

/// Leaves the library-wide state as it was found.
class Library : public testing::Test {
 protected:
  ~Library() override {
    Options() = options_;
    ChangePrivateFlags(flags_, ~0U);
    CloseLogFile();
  }

  TempDir folder_;

 private:
  const SdkOptions options_ = Options();
  const uint32_t flags_ = PrivateFlags();
};

TEST_F(Library, KeepsAnOptionThatIsInRange) {
  const struct {
    unsigned id;
    int accepted;
    int read;
    std::optional<int> refused;
  } kCases[] = {
      {ORVEX_OPTION_GVSP_LOST, 10000, 10000, 10001},  {ORVEX_OPTION_GVCP_LOST, 7, 7, -1},
      {ORVEX_OPTION_MIN_TEC_TARGET, -400, -400},      {ORVEX_OPTION_MAX_TEC_TARGET, 250, 250},
      {ORVEX_OPTION_MAX_GAMMA, 400, 400, 179},        {ORVEX_OPTION_TEC_FAN, 256, 1},
      {ORVEX_OPTION_GVSP_BLOCK, 65535, 65535, 65536},
  };
  for (const auto& option : kCases) {
    EXPECT_EQ(Orvex_put_Option(nullptr, option.id, option.accepted), S_OK) << option.id;
    if (option.refused) {
      EXPECT_EQ(Orvex_put_Option(nullptr, option.id, *option.refused), E_INVALIDARG) << option.id;
    }
  }
  for (const auto& option : kCases) {
    int value = 0;
    EXPECT_EQ(Orvex_get_Option(nullptr, option.id, &value), S_OK) << option.id;
    EXPECT_EQ(value, option.read) << option.id;
    EXPECT_EQ(Orvex_get_Option(nullptr, option.id, nullptr), E_POINTER) << option.id;
  }

  int value = 0;
  EXPECT_EQ(Orvex_put_Option(nullptr, ORVEX_OPTION_SUPPORT_WIFI, 1), S_OK);
  EXPECT_EQ(Orvex_get_Option(nullptr, ORVEX_OPTION_SUPPORT_WIFI, &value), E_INVALIDARG);
  EXPECT_EQ(Orvex_put_Option(nullptr, ORVEX_OPTION_VENDOR_A, 1), E_INVALIDARG);
}

TEST_F(Library, ReachesOptionsByKey) {
  EXPECT_EQ(DllWritePtr(nullptr, "maxgamma", 400, nullptr), S_OK);
  EXPECT_EQ(DllWritePtr(nullptr, "maxgamma", 401, nullptr), E_INVALIDARG);
  EXPECT_EQ(DllWritePtr(nullptr, "mintectarget", -300, nullptr), S_OK);
  EXPECT_EQ(DllWritePtr(nullptr, "tecfan", 0, nullptr), S_OK);
  EXPECT_EQ(DllWritePtr(nullptr, "maxdefectsize", 1, nullptr), E_INVALIDARG);
  EXPECT_FALSE(Options().tecFan);

  const std::pair<const char*, int> kValues[] = {
      {"maxgamma", 400}, {"mintectarget", -300}, {"maxdefectsize", 0x400000}, {"maxdefectpixel", 0xFFFFF}};
  int value = 0;
  for (const auto& [key, expected] : kValues) {
    EXPECT_EQ(DllReadPtr(nullptr, key, 0, &value), S_OK) << key;
    EXPECT_EQ(value, expected) << key;
  }
  EXPECT_EQ(DllReadPtr(nullptr, "tecfan", 0, &value), E_INVALIDARG);
}

TEST_F(Library, ForgetsTheApplicationNameWhenGivenNone) {
  DllAppName("viewer");
  EXPECT_EQ(Options().appName, "viewer");
  DllAppName(nullptr);
  EXPECT_EQ(Options().appName, "capi");
}

TEST_F(Library, KeepsExactlyOneLogLevelAndTheOtherFlags) {
  DllputPrivateFlag(PrivateFlag::kSimd | PrivateFlag::kErrorLines, ~0U);
  const struct {
    unsigned level;
    HRESULT result;
    uint32_t bits;
  } kSteps[] = {{2, S_OK, 0x200},  {2, S_FALSE, 0x200},  {5, E_INVALIDARG, 0x200},
                {3, S_OK, 0x8000}, {4, S_FALSE, 0x8000}, {1, S_OK, 0x100},
                {0, S_OK, 0},      {0, S_FALSE, 0}};
  for (const auto& [level, result, bits] : kSteps) {
    EXPECT_EQ(Orvex_log_Level(level), result) << level;
    EXPECT_EQ(DllgetPrivateFlag(), PrivateFlag::kSimd | bits) << level;
  }
}

TEST_F(Library, LogsCallsAndTheApplicationsLinesToTheFirstFileNamed) {
  const std::filesystem::path file = folder_ / u8"caméra.log";
  EXPECT_EQ(Orvex_log_File((folder_ / "absent" / "a.log").c_str()), E_INVALIDARG);
  ASSERT_EQ(Orvex_log_File(file.c_str()), S_OK);
  EXPECT_EQ(Orvex_log_File((folder_ / "second.log").c_str()), E_UNEXPECTED);

  Orvex_log_Level(ORVEX_LOG_NONE);
  Orvex_log_str(ORVEX_LOG_NONE, "always 100%s");
  Orvex_put_Hue(nullptr, 1);
  Orvex_log_Level(ORVEX_LOG_DEBUG);
  Orvex_log(ORVEX_LOG_ERROR, "an error, %d", 7);
  Dlllog(ORVEX_LOG_VERBOSE, "a detail");
  Orvex_put_ExpoTime(nullptr, 1000);
  Orvex_FfcOnePush(nullptr);
  Orvex_get_ExpoTime(nullptr, nullptr);
  Orvex_Fokar(nullptr, ORVEX_FOKAR_GET_POSITION, 0, nullptr);
  Orvex_FfcImport(nullptr, ORVEX_TEXT("flat.ffc"));
  DllWritePtr(nullptr, "maxgamma", 401, nullptr);
  CloseLogFile();

  std::stringstream log;
  log << std::ifstream(file).rdbuf();
  for (const char* line : {"always 100%s", "an error, 7", "Api_put_ExpoTime: arg = (", ", 1000)", "Api_FfcOnce: arg",
                           ", flat.ffc)", "GlobalOpton: MaxGamma, out of range, 401, [180, 400]"}) {
    EXPECT_THAT(log.str(), HasSubstr(line));
  }
  for (const char* line : {"put_Hue", "a detail", "get_ExpoTime", "Fokar"})
    EXPECT_THAT(log.str(), Not(HasSubstr(line)));
}

TEST(Images, GreySamplesOfEveryDepthBecomePixels) {
  const struct {
    unsigned char bitDepth;
    uint16_t sample;
  } kCases[] = {{12, 0x0ABC}, {16, 0xABCD}};
  for (const auto& [bitDepth, sample] : kCases) {
    std::array<uint8_t, 4> pixel{};
    Orvex_deBayer(ORVEX_FOURCC_MONO, 1, 1, &sample, pixel.data(), bitDepth);
    EXPECT_THAT(pixel, testing::ElementsAre(0xAB, 0xAB, 0xAB, 0)) << int{bitDepth};
  }
}

TEST(Images, GainsAndColourTemperatureConvertBothWays) {
  int gain[3] = {};
  EXPECT_EQ(Orvex_TempTint2Gain(6503, 1000, gain), 256);
  ASSERT_GT(Orvex_TempTint2Gain(4000, 1200, gain), 0);
  int temperature = 0;
  int tint = 0;
  EXPECT_EQ(Orvex_Gain2TempTint(gain, &temperature, &tint), S_OK);
  EXPECT_NEAR(temperature, 4000, 50);
  EXPECT_NEAR(tint, 1200, 20);
}

TEST(Images, AFlatFieldFileNeedsEveryFrame) {
  const TempDir folder;
  const std::string path = (folder / "flat.ffc").string();
  const uint8_t frame[] = {100, 110, 120, 130};
  const void* frames[] = {frame, nullptr};
  EXPECT_EQ(Orvex_FfcFile(frames, 2, 2, 2, 0, 8, path.c_str()), E_INVALIDARG);
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(Orvex_FfcFile(frames, 1, 2, 2, 0, 8, path.c_str()), S_OK);
  EXPECT_EQ(std::filesystem::file_size(path), 25U + 4 * 4);
}

TEST(ById, RefusesWhatTheTransportOfTheIdCannotDo) {
  uint8_t record[50] = {};
  EXPECT_EQ(Orvex_Enable(ORVEX_TEXT("@~1;wb=rgb"), 0), E_NOTIMPL);
  EXPECT_EQ(Orvex_Replug(ORVEX_TEXT("ip:10.0.0.2")), E_NOTIMPL);
  EXPECT_EQ(Orvex_Replug(ORVEX_TEXT("^0^camera")), E_NOTIMPL);
  EXPECT_EQ(DllIsBusy(ORVEX_TEXT("!mac:001122334455")), E_INVALIDARG);
  EXPECT_EQ(DllIsBusy(ORVEX_TEXT("$;wb=rgb")), E_INVALIDARG);
  EXPECT_EQ(Orvex_Update(ORVEX_TEXT("sn:1"), ORVEX_TEXT(""), nullptr, nullptr), E_INVALIDARG);

  // The length is checked before the pointer, and the pointer before the camera is looked for.
  EXPECT_EQ(DllGigeReadId(ORVEX_TEXT("~1"), "ip", 48, nullptr), E_INVALIDARG);
  EXPECT_EQ(DllGigeReadId(ORVEX_TEXT("~1"), "ip", 50, nullptr), E_POINTER);
  EXPECT_EQ(DllGigeWriteId(ORVEX_TEXT("~1"), "ip", 50, nullptr), E_INVALIDARG);
  EXPECT_EQ(DllGigeWriteId(ORVEX_TEXT("~1"), "mac", 6, nullptr), E_POINTER);
  EXPECT_EQ(DllGigeReadId(ORVEX_TEXT("~1"), "mac", 6, record), E_INVALIDARG);
}

TEST(Flavours, TheMobileAndMacBuildsRefuseFrameGrabbersAndProducers) {
  if (ThisFlavour() != Flavour::Android && ThisFlavour() != Flavour::Macos) GTEST_SKIP() << "this build has them";
  // Even with a producer named, as the desktop builds would take it.
  const OrvexChar* const producers[] = {ORVEX_TEXT("/tmp/any.cti"), nullptr};
  EXPECT_EQ(Orvex_PciEnable(nullptr, nullptr, nullptr, nullptr), E_NOTIMPL);
  EXPECT_EQ(DllInitPci(nullptr, nullptr, nullptr, nullptr), E_NOTIMPL);
  EXPECT_EQ(Orvex_CtiEnable(nullptr, nullptr, producers, nullptr), E_NOTIMPL);
  EXPECT_EQ(DllInitCti(producers, nullptr, nullptr, nullptr), E_NOTIMPL);
}

}  // namespace
}  // namespace orvex
