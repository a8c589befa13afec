#include "sdk/platform/registry.h"

#include <windows.h>

#include "common/byte_io.h"
#include "common/utf.h"

namespace orvex {
namespace {

class SystemKey final : public RegistryKey {
 public:
  explicit SystemKey(HKEY key) : key_(key) {}
  SystemKey(const SystemKey&) = delete;
  SystemKey& operator=(const SystemKey&) = delete;
  ~SystemKey() override { RegCloseKey(key_); }

  std::optional<uint32_t> ReadDword(std::string_view name) const override {
    const std::optional<Value> value = Read(name);
    if (!value || value->type != REG_DWORD || value->bytes.size() != sizeof(uint32_t)) return std::nullopt;
    return LoadLe<uint32_t>(value->bytes.data());
  }

  std::string ReadText(std::string_view name) const override {
    const std::optional<Value> value = Read(name);
    if (!value || value->type != REG_SZ) return {};
    return ToUtf8(ByteReader(value->bytes).Utf16Text(value->bytes.size() / sizeof(char16_t)));
  }

  std::optional<Bytes> ReadBytes(std::string_view name) const override {
    std::optional<Value> value = Read(name);
    if (!value) return std::nullopt;
    return std::move(value->bytes);
  }

  bool WriteDword(std::string_view name, uint32_t value) override {
    return Write(name, REG_DWORD, ByteWriter().Le<uint32_t>(value).View());
  }

  bool WriteBytes(std::string_view name, ByteSpan bytes) override { return Write(name, REG_BINARY, bytes); }

 private:
  struct Value {
    DWORD type = REG_NONE;
    Bytes bytes;
  };

  std::optional<Value> Read(std::string_view name) const {
    const std::wstring wideName = ToWide(name);
    Value value;
    DWORD size = sizeof(uint32_t);
    LSTATUS status = ERROR_MORE_DATA;
    while (status == ERROR_MORE_DATA) {
      value.bytes.resize(size);
      status = RegQueryValueExW(key_, wideName.c_str(), nullptr, &value.type, value.bytes.data(), &size);
    }
    if (status != ERROR_SUCCESS) return std::nullopt;
    value.bytes.resize(size);
    return value;
  }

  bool Write(std::string_view name, DWORD type, ByteSpan bytes) {
    const auto size = static_cast<DWORD>(bytes.size());
    return RegSetValueExW(key_, ToWide(name).c_str(), 0, type, bytes.data(), size) == ERROR_SUCCESS;
  }

  HKEY key_;
};

}  // namespace

std::unique_ptr<RegistryKey> RegistryKey::OpenMachineKey(std::string_view path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, ToWide(path).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return nullptr;
  return std::make_unique<SystemKey>(key);
}

std::unique_ptr<RegistryKey> RegistryKey::CreateUserKey(std::string_view path) {
  HKEY key = nullptr;
  const LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, ToWide(path).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                         KEY_ALL_ACCESS, nullptr, &key, nullptr);
  if (status != ERROR_SUCCESS) return nullptr;
  return std::make_unique<SystemKey>(key);
}

}  // namespace orvex
