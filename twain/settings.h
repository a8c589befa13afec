#pragma once

// The source's own values under HKCU "Software\Quellik\twain".

#include <string>

namespace orvex::twain {

bool ReadBoolSetting(const std::wstring& name, bool fallback);
void WriteBoolSetting(const std::wstring& name, bool value);
/// A number, limited to [low, high]; `fallback` when it is not stored.
int ReadRangedSetting(const std::wstring& name, int fallback, int low, int high);
void WriteDwordSetting(const std::wstring& name, unsigned value);

}  // namespace orvex::twain
