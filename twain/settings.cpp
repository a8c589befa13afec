#include "twain/settings.h"

#include <windows.h>

namespace orvex::twain {
namespace {

constexpr wchar_t kKey[] = L"Software\\Quellik\\twain";

}  // namespace

bool ReadBoolSetting(const std::wstring& name, bool fallback) {
  DWORD value = 0;
  DWORD size = sizeof value;
  if (RegGetValueW(HKEY_CURRENT_USER, kKey, name.c_str(), RRF_RT_REG_DWORD, nullptr, &value, &size) != ERROR_SUCCESS)
    return fallback;
  return value != 0;
}

void WriteBoolSetting(const std::wstring& name, bool value) { WriteDwordSetting(name, value ? 1 : 0); }

int ReadRangedSetting(const std::wstring& name, int fallback, int low, int high) {
  DWORD value = 0;
  DWORD size = sizeof value;
  if (RegGetValueW(HKEY_CURRENT_USER, kKey, name.c_str(), RRF_RT_REG_DWORD, nullptr, &value, &size) != ERROR_SUCCESS)
    return fallback;
  // Stored values are unsigned: one past the top of a signed number is still above the range.
  if (value < static_cast<DWORD>(low)) return low;
  if (value > static_cast<DWORD>(high)) return high;
  return static_cast<int>(value);
}

void WriteDwordSetting(const std::wstring& name, unsigned value) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return;
  const DWORD data = value;
  RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data);
  RegCloseKey(key);
}

}  // namespace orvex::twain
