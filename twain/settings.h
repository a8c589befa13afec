#pragma once

// The source's own values under HKCU "Software\Quellik\twain".

#include <string>

namespace orvex::twain {

bool ReadBoolSetting(const std::wstring& name, bool fallback);
void WriteBoolSetting(const std::wstring& name, bool value);

}  // namespace orvex::twain
