#include "sdk/base/implcfg.h"

#include <gmock/gmock.h>

#include "common/utf.h"
#include "sdk/base/preset.h"
#include "tests/support/library_state.h"

namespace orvex {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using Source = Implcfg::Source;

class Store : public LibraryStateTest {
 protected:
  Store() { model_.displayName = "Orvex M38"; }

  std::string FileParam(const std::string& kind) const { return ";" + kind + "=" + PathToUtf8(file_); }

  std::unique_ptr<Implcfg> Open(const std::string& params) {
    auto cfg = std::make_unique<Implcfg>(model_, params);
    cfg->init_eeprom(eeprom_);
    return cfg;
  }

  std::unique_ptr<Implcfg> OpenIni(std::string_view text) {
    WriteText(file_, text);
    return Open(FileParam("ini"));
  }

  Model model_;
  const std::filesystem::path file_ = dir_ / PathFromUtf8("caméra.cfg");
  Bytes memory_ = Bytes(4096, 0xFF);
  const EepromAccess eeprom_{.read = [this](uint32_t address, std::span<uint8_t> data) -> HRESULT {
                               if (address + data.size() > memory_.size()) return E_INVALIDARG;
                               std::copy_n(&memory_[address], data.size(), data.begin());
                               return static_cast<HRESULT>(data.size());
                             },
                             .write = [this](uint32_t address, std::span<const uint8_t> data) -> HRESULT {
                               if (address + data.size() > memory_.size()) return E_INVALIDARG;
                               std::ranges::copy(data, &memory_[address]);
                               return static_cast<HRESULT>(data.size());
                             }};
};

TEST_F(Store, TheLastSourceInTheParametersWins) {
  const std::tuple<const char*, Source, const char*, bool> cases[] = {
      {"", Source::None, "", false},
      {";eeprom", Source::Eeprom, "", true},
      {";ini=", Source::Ini, "", false},
      {"ini=a.ini;;json=b.json", Source::Json, "b.json", true},
      {"eeprom=64;eeprom", Source::Eeprom, "64", true},
      {"ini=a=b;INI=c", Source::None, "", false},
  };
  for (const auto& [params, source, path, hasTree] : cases) {
    const Implcfg cfg(model_, params);
    EXPECT_EQ(std::tuple(cfg.source(), cfg.path(), cfg.HasTree()), std::tuple(source, path, hasTree)) << params;
  }
}

TEST_F(Store, ParametersOverrideTheLibraryOptions) {
  Options().tecFan = false;
  Options().cpuLatency = 9;
  const std::pair<const char*, bool (*)(const Implcfg&)> cases[] = {
      {"", [](const Implcfg& c) { return c.tempTint && c.ae && !c.tecFan && c.cpuLatency == 9 && !c.vFlip && !c.god; }},
      {"wb=rgb;ae=false", [](const Implcfg& c) { return !c.tempTint && !c.ae; }},
      {"wb=rgb;wb=other;ae=2", [](const Implcfg& c) { return !c.tempTint && c.ae; }},
      {"WB=rgb;ae=yes;tecfan=true", [](const Implcfg& c) { return c.tempTint && !c.ae && c.tecFan; }},
      {"vflip=0;hflip;god=;disableaf=1", [](const Implcfg& c) { return c.vFlip && !c.hFlip && c.god && c.disableAf; }},
      {"usbblocksize=1000.7;cpulatency=-1x",
       [](const Implcfg& c) { return c.usbBlockSize == 1000 && c.cpuLatency == -1; }},
      {"usbblocksize=5;usbblocksize=x;usbblocksize=1e99", [](const Implcfg& c) { return c.usbBlockSize == 100; }},
  };
  for (const auto& [params, holds] : cases) EXPECT_TRUE(holds(Implcfg(model_, params))) << params;
}

TEST_F(Store, TheOptionsChooseTheSourceWhenTheIdDoesNot) {
  Options().cfgIni = PathToUtf8(dir_.Path());
  EXPECT_EQ(PathFromUtf8(Open("")->path()), dir_ / "Orvex M38.ini");
  Options().cfgEEPROM = true;
  Options().addrEEPROM = 512;
  EXPECT_EQ(Open("")->path(), "512");
  EXPECT_EQ(Open(";json=x")->source(), Source::Json);
  ChangePrivateFlags(PrivateFlag::kNoSettings, 0);
  EXPECT_FALSE(Open(";json=x")->HasTree());
}

TEST_F(Store, ADisplayNameCannotLeadOutOfTheSettingsFolder) {
  Options().cfgIni = PathToUtf8(dir_.Path());
  const struct {
    const char* name;
    const char* file;
  } kCases[] = {
      {"../up", ".._up.ini"}, {"..\\up", ".._up.ini"}, {"/etc/x", "_etc_x.ini"},
      {"C:\\x", "C__x.ini"},  {"..", "_...ini"},       {"", "_.ini"},
      {"a\nb", "a_b.ini"},    {" ", "_ .ini"},         {"Orvex M38 v2.1", "Orvex M38 v2.1.ini"},
  };
  for (const auto& [name, file] : kCases) {
    model_.displayName = name;
    const auto cfg = Open("");
    EXPECT_EQ(PathFromUtf8(cfg->path()), dir_ / file) << name;
    EXPECT_EQ(cfg->dump(eeprom_), S_OK) << name;
  }
}

TEST_F(Store, WithoutASourceItKeepsNothing) {
  const auto cfg = Open("");
  cfg->putInt("Hue", 5);
  EXPECT_EQ(cfg->getInt("Hue", 999, 0, 10), 999);
  EXPECT_EQ(cfg->dump(eeprom_), E_INVALIDARG);
}

TEST_F(Store, ValuesAreClampedAndWhatDoesNotConvertIsAbsent) {
  const auto cfg = OpenIni("\xEF\xBB\xBFsmall=5\nbig=300\nminus=-1\nword=12x\nPseudoEnable=99\nAeMaxGain=99\n");
  EXPECT_EQ(cfg->getUInt("small", 0, 10, 20), 10U);
  EXPECT_EQ(cfg->readUInt("small", 0), 5U);
  EXPECT_EQ(cfg->getUShort("big", 0, 0, 255), 255);
  EXPECT_EQ(cfg->getByte("big", 7, 0, 255), 7);
  EXPECT_EQ(cfg->getByte("minus", 7, 0, 255), 7);
  EXPECT_EQ(cfg->readUInt("minus", 0), 0xFFFFFFFFU);
  EXPECT_EQ(cfg->getRectCoord("minus", 7), 0);
  EXPECT_EQ(cfg->readInt("word", 7), 7);
  EXPECT_EQ(cfg->getPseudoEnable(), 26);
  uint32_t value = 7;
  uint16_t gain = 7;
  EXPECT_FALSE(cfg->tryGetUInt("small", value, 6, 9) || cfg->getAeMaxGain(gain));
  EXPECT_EQ(value + gain, 14U);
}

TEST_F(Store, BlobsAreHexadecimal) {
  const auto cfg = OpenIni("marked=x0aff\nplain=0AFF\nnone=x\nodd=xabc\nbad=x0g\n");
  EXPECT_THAT(cfg->getBlob("marked"), ElementsAre(0x0A, 0xFF));
  EXPECT_THAT(cfg->getBlob("plain"), ElementsAre(0x0A, 0xFF));
  for (const char* key : {"none", "odd", "bad", "missing"}) EXPECT_THAT(cfg->getBlob(key), IsEmpty()) << key;
}

TEST_F(Store, FilesHaveTheirDocumentedForm) {
  const auto cfg = Open(FileParam("ini"));
  const uint16_t low[] = {1, 2, 0, 0};
  const uint16_t high[] = {255, 255, 255, 255};
  cfg->putLevelRange(0xFFFE, low, high);
  cfg->putPrecise(300, /*resolution=*/1, /*pixelFormat=*/2);
  cfg->putBlob("pgt", Bytes{0xAB, 0x01});
  ASSERT_EQ(cfg->dump_to_file(dir_ / "copy.txt"), S_OK);
  EXPECT_EQ(ReadText(dir_ / "copy.txt"),
            "LevelRange=65534\nLevelRangeLow=513\nLevelRangeHigh=-1\nPrecise21=300\npgt=xab01\n");
  ASSERT_EQ(cfg->dump_to_file(dir_ / "copy.JSON"), S_OK);
  EXPECT_THAT(ReadText(dir_ / "copy.JSON"), HasSubstr("{\n    \"LevelRange\": \"65534\",\n"));
  EXPECT_EQ(cfg->dump_to_file(dir_ / "missing" / "copy.ini"), E_FAIL);
}

TEST_F(Store, SettingsAndPresetsReturnFromEverySource) {
  for (const std::string& params : {FileParam("ini"), FileParam("json"), std::string(";eeprom=0x100")}) {
    SCOPED_TRACE(params);
    std::filesystem::remove(file_);
    const auto first = Open(params);
    first->putInt("Hue", -17);
    ASSERT_EQ(Preset(*first, model_).SaveAs(u"Moon", {.fan = 3}), PresetStatus::Ok);
    EXPECT_EQ(Open(params)->readInt("Hue", 0), 0) << "nothing is written before a dump";
    ASSERT_TRUE(SUCCEEDED(first->dump(eeprom_)));

    const auto second = Open(params);
    EXPECT_EQ(second->readInt("Hue", 0), -17);
    Preset presets(*second, model_);
    ASSERT_EQ(presets.load(), PresetStatus::Ok);
    EXPECT_EQ(presets.GetRecord(0).fan, 3);
  }
  EXPECT_EQ(AsText(memory_).substr(256, 4), "CFBZ");
  EXPECT_EQ(AsText(memory_).substr(256 + 12, 4), "BZh9");
}

TEST_F(Store, ADamagedFileIsReportedAndGivesDefaults) {
  const std::pair<const char*, std::string> cases[] = {
      {"ini", "Hue=1\nHue=2\n"},
      {"ini", "Hue=1\n[open\n"},
      {"json", R"({"Hue": "1")"},
      {"json", std::string(1'000'000, '[')},
  };
  for (const auto& [kind, text] : cases) {
    WriteText(file_, text);
    EXPECT_EQ(Open(FileParam(kind))->readInt("Hue", 7), 7);
    EXPECT_THAT(TakeLog(), HasSubstr("CfgStr: ex = "));
  }
}

TEST_F(Store, AFailedDumpLeavesTheOldFile) {
  const auto cfg = OpenIni("Hue=1\n");
  cfg->putInt("deeper.than.ini", 1);
  EXPECT_EQ(cfg->dump(eeprom_), E_INVALIDARG);
  EXPECT_THAT(TakeLog(), HasSubstr("dump: ex = "));
  EXPECT_EQ(ReadText(file_), "Hue=1\n");
}

TEST_F(Store, ADamagedEepromBlockIsReportedAndGivesDefaults) {
  const auto cfg = Open(";eeprom");
  cfg->putInt("Hue", 1);
  ASSERT_GT(cfg->dump(eeprom_), 12);
  const Bytes sound = memory_;
  const std::tuple<size_t, uint8_t, const char*> cases[] = {
      {0, 'X', "bad header"}, {5, 0xF0, "bad block"}, {6, 1, "bad block"},  {8, 0, "bad block"},
      {8, 5, "bad block"},    {8, 7, "bad block"},    {11, 1, "bad block"}, {30, 0x55, "bad block"},
  };
  for (const auto& [offset, value, complaint] : cases) {
    memory_ = sound;
    memory_[offset] = value;
    TakeLog();
    EXPECT_EQ(Open(";eeprom")->readInt("Hue", 7), 7) << offset;
    EXPECT_THAT(TakeLog(), HasSubstr(complaint)) << offset;
  }
}

TEST_F(Store, ABlockThatCouldNotBeReadBackIsNotWritten) {
  const Bytes blank = memory_;
  const auto cfg = Open(";eeprom");
  EXPECT_EQ(cfg->dump(eeprom_), E_FAIL);
  cfg->putBlob("pgt", Bytes(32 * 1024));
  EXPECT_EQ(cfg->dump(eeprom_), E_FAIL);
  EXPECT_EQ(memory_, blank);
}

TEST_F(Store, PresetsAreEditedByNameAndKeptPerWhiteBalanceMode) {
  const auto cfg = Open(FileParam("ini"));
  Preset presets(*cfg, model_);
  EXPECT_EQ(presets.SaveAs(u"", {}), PresetStatus::EmptyName);
  EXPECT_EQ(presets.SaveAs(std::u16string(200, u'n'), {}), PresetStatus::Ok);
  EXPECT_EQ(presets.SaveAs(std::u16string(127, u'n'), {}), PresetStatus::DuplicateName);
  EXPECT_EQ(presets.Overwrite(1, {}), PresetStatus::Failed);
  EXPECT_EQ(presets.Overwrite(0, {.fan = 2}), PresetStatus::Ok);
  EXPECT_EQ(presets.GetRecord(0).Name().size(), 127U);
  EXPECT_TRUE(presets.GetRecord(1).IsEmpty());

  cfg->tempTint = false;
  Preset rgb(*cfg, model_);
  EXPECT_EQ(rgb.owner(), u"Orvex M38@WBRGB");
  EXPECT_EQ(rgb.load(), PresetStatus::Failed);

  EXPECT_EQ(cfg->getBlob("pgt").size(), 148U + 520);
  presets.ReplaceAll({});
  EXPECT_THAT(cfg->getBlob("pgt"), IsEmpty());
}

}  // namespace
}  // namespace orvex
