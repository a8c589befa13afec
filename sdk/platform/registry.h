#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvex {

/// An open key of the Windows registry. Other systems have none to open.
class RegistryKey {
 public:
  /// Opens a subkey of HKEY_LOCAL_MACHINE for reading. Null on failure.
  static std::unique_ptr<RegistryKey> OpenMachineKey(std::string_view path);
  /// Opens a subkey of HKEY_CURRENT_USER for reading and writing, creating it if need be. Null on failure.
  static std::unique_ptr<RegistryKey> CreateUserKey(std::string_view path);

  virtual ~RegistryKey() = default;

  /// Nothing unless the value is a REG_DWORD.
  virtual std::optional<uint32_t> ReadDword(std::string_view name) const = 0;
  /// Empty unless the value is a REG_SZ.
  virtual std::string ReadText(std::string_view name) const = 0;
  /// The bytes of a value of any type.
  virtual std::optional<std::vector<uint8_t>> ReadBytes(std::string_view name) const = 0;

  virtual bool WriteDword(std::string_view name, uint32_t value) = 0;
  virtual bool WriteBytes(std::string_view name, std::span<const uint8_t> bytes) = 0;
};

}  // namespace orvex
