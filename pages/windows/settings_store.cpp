#include "pages/windows/settings_store.h"

#include <windows.h>

#include <limits>

namespace orvex::pages {

bool SettingsStore::ReadBool(const std::wstring& name, bool fallback) const {
  DWORD value = 0;
  DWORD size = sizeof value;
  if (RegGetValueW(HKEY_CURRENT_USER, key_.c_str(), name.c_str(), RRF_RT_REG_DWORD, nullptr, &value, &size) !=
      ERROR_SUCCESS)
    return fallback;
  return value != 0;
}

int SettingsStore::ReadRanged(const std::wstring& name, int fallback, int low, int high) const {
  DWORD value = 0;
  DWORD size = sizeof value;
  if (RegGetValueW(HKEY_CURRENT_USER, key_.c_str(), name.c_str(), RRF_RT_REG_DWORD, nullptr, &value, &size) !=
      ERROR_SUCCESS)
    return fallback;
  // Stored values are unsigned: one with its top bit set is above any range that starts at 0 or higher.
  if (low >= 0 && value > static_cast<DWORD>(std::numeric_limits<int>::max())) return high;
  const int number = static_cast<int>(value);
  return number < low ? low : number > high ? high : number;
}

void SettingsStore::WriteDword(const std::wstring& name, unsigned value) const {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, key_.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return;
  const DWORD data = value;
  RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data);
  RegCloseKey(key);
}

}  // namespace orvex::pages
