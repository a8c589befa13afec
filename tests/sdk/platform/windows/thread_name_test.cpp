#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "sdk/platform/thread.h"

namespace orvex {
namespace {

TEST(ThreadName, IsWidenedAndCutWithoutSplittingACharacter) {
  // Bound by name, like the setter, because it first appeared in Windows 10.
  const FARPROC found = GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetThreadDescription");
  if (found == nullptr) GTEST_SKIP() << "the system keeps no thread names";
  const auto describe = reinterpret_cast<HRESULT(WINAPI*)(HANDLE, PWSTR*)>(reinterpret_cast<void*>(found));

  const std::string long_name(80, 'x');
  // 62 bytes, then a character of two bytes that would end past the 63rd.
  const std::string split = std::string(62, 'y') + "\xC3\xA9";
  const struct {
    std::string name;
    std::wstring kept;
  } cases[] = {
      {"Pull", L"Pull"},
      {"Vid\xC3\xA9o \xF0\x9F\x93\xB7", L"Vid\u00E9o \U0001F4F7"},
      {long_name, std::wstring(63, L'x')},
      {split, std::wstring(62, L'y')},
  };
  for (const auto& [name, kept] : cases) {
    SetCurrentThreadName(name);
    PWSTR held = nullptr;
    ASSERT_TRUE(SUCCEEDED(describe(GetCurrentThread(), &held)));
    EXPECT_EQ(std::wstring(held), kept) << name;
    LocalFree(held);
  }
}

}  // namespace
}  // namespace orvex
