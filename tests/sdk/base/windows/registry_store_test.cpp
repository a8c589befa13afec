#include <gmock/gmock.h>
#include <windows.h>

#include "common/utf.h"
#include "sdk/base/implcfg.h"
#include "tests/support/library_state.h"

namespace orvex {
namespace {

class RegistryStore : public LibraryStateTest {
 protected:
  RegistryStore() {
    Options().appName = PathToUtf8(dir_.Path().filename());
    model_.displayName = R"(..\Orvex)";
    applicationKey_ = ToWide(R"(Software\Quellik\)" + Options().appName);
    key_ = applicationKey_ + LR"(\.._Orvex)";
  }
  ~RegistryStore() override { RegDeleteTreeW(HKEY_CURRENT_USER, applicationKey_.c_str()); }

  DWORD TypeOf(const wchar_t* name) const {
    DWORD type = REG_NONE;
    RegGetValueW(HKEY_CURRENT_USER, key_.c_str(), name, RRF_RT_ANY, &type, nullptr, nullptr);
    return type;
  }

  Model model_;
  std::wstring applicationKey_;
  std::wstring key_;
};

TEST_F(RegistryStore, SettingsReturnAsNumbersAndBytes) {
  const Bytes blob(1000, 0x5A);
  Implcfg first(model_, ";registry");
  first.putInt("Hue", -17);
  first.putBlob("pgt", blob);
  EXPECT_EQ(TypeOf(L"Hue"), DWORD{REG_NONE});
  ASSERT_EQ(first.dump({}), S_OK);
  EXPECT_EQ(TypeOf(L"Hue"), DWORD{REG_DWORD});
  EXPECT_EQ(TypeOf(L"pgt"), DWORD{REG_BINARY});

  const Implcfg second(model_, ";registry=" + ToUtf8(key_));
  EXPECT_EQ(second.readInt("Hue", 0), -17);
  EXPECT_EQ(second.getBlob("pgt"), blob);
}

TEST_F(RegistryStore, OnlyDwordsCountAndTheyAreCutToTheGettersWidth) {
  const DWORD number = 300;
  RegSetKeyValueW(HKEY_CURRENT_USER, key_.c_str(), L"Number", REG_DWORD, &number, sizeof number);
  RegSetKeyValueW(HKEY_CURRENT_USER, key_.c_str(), L"Text", REG_SZ, L"5", 4);
  const Implcfg cfg(model_, ";registry");
  EXPECT_EQ(cfg.getByte("Number", 0, 0, 255), 44);
  EXPECT_EQ(cfg.readUInt("Text", 7), 7U);
}

}  // namespace
}  // namespace orvex
