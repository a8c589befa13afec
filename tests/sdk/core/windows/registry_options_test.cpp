#include <gmock/gmock.h>
#include <windows.h>

#include "common/scope_exit.h"
#include "tests/sdk/core/loaded_library.h"

namespace orvex {
namespace {

// Every program that loads the library meanwhile sees these values, so they are ones that change nothing for USB.
TEST_F(LoadedLibrary, RegistryValuesOverrideTheOptionsFile) {
  WriteText(Beside("log"), "");
  WriteText(Beside("ini"), "GvspLost=5\nGvcpLost=6\n");
  const DWORD tooMany = 70'000;
  ASSERT_EQ(RegSetKeyValueW(HKEY_LOCAL_MACHINE, L"SYSTEM", L"gvsplost", REG_DWORD, &tooMany, sizeof tooMany), 0);
  RegSetKeyValueW(HKEY_LOCAL_MACHINE, L"SYSTEM", L"SupportWifi", REG_SZ, L"true", sizeof L"true");
  const ScopeExit cleanUp([] {
    for (const wchar_t* name : {L"gvsplost", L"SupportWifi"}) RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, L"SYSTEM", name);
  });

  Load();
  EXPECT_EQ(Option(ORVEX_OPTION_GVSP_LOST), 10'000);
  EXPECT_EQ(Option(ORVEX_OPTION_GVCP_LOST), 6);
  EXPECT_THAT(ReadText(Beside("log")), testing::HasSubstr("DllCfg: SupportWifi = 1"));
}

}  // namespace
}  // namespace orvex
