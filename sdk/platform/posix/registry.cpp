#include "sdk/platform/registry.h"

namespace orvex {

std::unique_ptr<RegistryKey> RegistryKey::OpenMachineKey(std::string_view) { return nullptr; }

std::unique_ptr<RegistryKey> RegistryKey::CreateUserKey(std::string_view) { return nullptr; }

}  // namespace orvex
