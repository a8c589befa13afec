#pragma once

// A front end's own values under HKCU "Software\Quellik\<product>".

#include <string>

namespace orvex::pages {

class SettingsStore {
 public:
  /// `product` names the front end: "twain", "dshow".
  explicit SettingsStore(const std::wstring& product) : key_(L"Software\\Quellik\\" + product) {}

  bool ReadBool(const std::wstring& name, bool fallback) const;
  void WriteBool(const std::wstring& name, bool value) const { WriteDword(name, value ? 1 : 0); }
  /// A number, limited to [low, high]; `fallback` when it is not stored.
  int ReadRanged(const std::wstring& name, int fallback, int low, int high) const;
  void WriteDword(const std::wstring& name, unsigned value) const;

 private:
  std::wstring key_;
};

}  // namespace orvex::pages
