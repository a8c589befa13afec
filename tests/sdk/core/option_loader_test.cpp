#include "sdk/core/option_loader.h"

#include <gmock/gmock.h>

#include "tests/support/library_state.h"

namespace orvex {
namespace {

using testing::HasSubstr;
using testing::Not;
using namespace PrivateFlag;

class OptionFile : public LibraryStateTest {
 protected:
  static void Load(std::string_view text, Flavour flavour = Flavour::Windows) {
    Options() = {};
    SettingsTree ini;
    ini.Parse(text, SettingsTree::Format::Ini);
    DllCfg(ini, flavour);
  }

  template <typename T>
  static void Expect(T SdkOptions::*field,
                     std::initializer_list<std::pair<const char*, std::type_identity_t<T>>> cases) {
    for (const auto& [text, expected] : cases) {
      Load(text);
      EXPECT_EQ(Options().*field, expected) << text;
    }
  }
};

TEST_F(OptionFile, NumbersAreClampedAndOtherTextIsIgnored) {
  Expect(&SdkOptions::frontEnd, {{"FrontEnd=1", 2},
                                 {"FrontEnd=0x10", 16},
                                 {"FrontEnd=99999999999", 1024},
                                 {"FrontEnd=ten", 4},
                                 {"FrontEnd=8 buffers", 4},
                                 {"frontend=8", 4},
                                 {"[section]\nFrontEnd=8", 4}});
  Expect(&SdkOptions::ispEnable, {{"IspEnable=-7", -1}, {"IspEnable=4294967295", 1}});
  Expect(&SdkOptions::gvspBlock, {{"GvspBlock=70000", 32767}});
  Expect(&SdkOptions::minTecTarget,
         {{"MinTecTarget=-273", -2730}, {"MinTecTarget=-274", -2733}, {"MinTecTarget=2000000000", -2733}});
  Expect(&SdkOptions::addrEEPROM, {{"AddrEEPROM=64", 0}, {"AddrEEPROM=64\nCfgEEPROM=1", 64}});
}

TEST_F(OptionFile, WordsMustBeSpeltExactly) {
  Expect(&SdkOptions::ispGamma,
         {{"IspGamma=True", false}, {"IspGamma=true", true}, {"IspGamma=0", false}, {"IspGamma=", true}});
  Expect(&SdkOptions::enableDefect,
         {{"EnableDefect=Software", 2}, {"EnableDefect=hardware", 3}, {"EnableDefect=257", 1}});
}

TEST_F(OptionFile, SomeKeysChangeTheFlagsWord) {
  const std::pair<const char*, uint32_t> cases[] = {
      {"LogLevel=Debug", kSimd | kLevelDebug},
      {"LogLevel=4", kSimd | kLevelVerbose},
      {"LogLevel=5", kSimd | kLevelError},
      {"LogLevel=0x7E2B49", kSimd | kLevelVerbose | kHardwareTrace},
      {"LogDefect=1\nLogLut=0\nGigeDebug=true", kSimd | kLevelError | kLogDefect | kGigeDebug},
      {"DisableSIMD=1", kSimd | kLevelError},
      {"DisableSIMD=3838405", kLevelError},
  };
  for (const auto& [text, flags] : cases) {
    ChangePrivateFlags(kSimd | kLevelError, ~0U);
    Load(text);
    EXPECT_EQ(PrivateFlags(), flags) << text;
  }
}

TEST_F(OptionFile, EachFlavourReadsOnlyItsOwnKeys) {
  const std::tuple<Flavour, bool, bool, bool> cases[] = {
      {Flavour::Windows, true, true, false},
      {Flavour::Linux, false, true, true},
      {Flavour::Android, false, false, true},
      {Flavour::Macos, false, false, false},
  };
  for (const auto& [flavour, driver, genTl, usbfs] : cases) {
    Load("GigepdrvBusy=1\nDisableCti=1\nZeroCopy=1", flavour);
    EXPECT_EQ(std::tuple(Options().gigepdrvBusy, Options().disableCti, Options().zeroCopy),
              std::tuple(driver, genTl, usbfs));
  }
}

TEST_F(OptionFile, OnMacosAValueOutOfRangeOrAnUnknownWordIsIgnored) {
  const std::tuple<Flavour, uint32_t, int32_t, bool, bool, uint32_t> cases[] = {
      {Flavour::Windows, 1024, 1, false, true, 10},
      {Flavour::Macos, 4, 0, true, true, 100},
  };
  for (const auto& [flavour, frontEnd, ispEnable, ispGamma, vFlip, usbBlockSize] : cases) {
    Load("FrontEnd=5000\nIspEnable=4\nIspGamma=True\nVFlip=1\nUsbBlockSize=5", flavour);
    const SdkOptions& options = Options();
    EXPECT_EQ(std::tuple(options.frontEnd, options.ispEnable, options.ispGamma, options.vFlip, options.usbBlockSize),
              std::tuple(frontEnd, ispEnable, ispGamma, vFlip, usbBlockSize));
  }
  Load("BackEnd=8\nTecFan=false", Flavour::Macos);
  EXPECT_EQ(std::tuple(Options().backEnd, Options().tecFan), std::tuple(8U, false));
}

TEST_F(OptionFile, WhatTakesEffectIsLoggedAtTheLevelThatTheFileChooses) {
  Load("BackEnd=5000\nRaw2=1\nVFlip=true\nCpuLatency=3\nEnableDefect=all\nLogLevel=2");
  const std::string log = TakeLog();
  for (const char* line : {"DllCfg: backend = 1024", "DllCfg: raw2 = true", "DllCfg: VFlip = 1",
                           "DllCfg: EnableDefect, bad, all", "DllCfg: EnableDefect = 3"}) {
    EXPECT_THAT(log, HasSubstr(line));
  }
  EXPECT_THAT(log, Not(HasSubstr("CpuLatency")));
}

}  // namespace
}  // namespace orvex
