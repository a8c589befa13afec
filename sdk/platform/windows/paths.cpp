#include "sdk/platform/paths.h"

#include <windows.h>

namespace orvex {
namespace {

std::filesystem::path FileOf(HMODULE module) {
  constexpr DWORD kLongestPath = 32768;
  std::wstring name(kLongestPath, L'\0');
  name.resize(GetModuleFileNameW(module, name.data(), kLongestPath));
  return name;
}

}  // namespace

std::filesystem::path LibraryPath() {
  static const wchar_t kAnchor = 0;
  constexpr DWORD kByAddress = GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;
  HMODULE module = nullptr;
  return GetModuleHandleExW(kByAddress, &kAnchor, &module) ? FileOf(module) : std::filesystem::path();
}

std::filesystem::path ExecutablePath() { return FileOf(nullptr); }

}  // namespace orvex
