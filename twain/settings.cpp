#include "twain/settings.h"

#include "pages/windows/settings_store.h"

namespace orvex::twain {
namespace {

const pages::SettingsStore& Store() {
  static const pages::SettingsStore store(L"twain");
  return store;
}

}  // namespace

bool ReadBoolSetting(const std::wstring& name, bool fallback) { return Store().ReadBool(name, fallback); }
void WriteBoolSetting(const std::wstring& name, bool value) { Store().WriteBool(name, value); }
int ReadRangedSetting(const std::wstring& name, int fallback, int low, int high) {
  return Store().ReadRanged(name, fallback, low, high);
}
void WriteDwordSetting(const std::wstring& name, unsigned value) { Store().WriteDword(name, value); }

}  // namespace orvex::twain
