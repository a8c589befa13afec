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

}  // namespace orvex::twain
