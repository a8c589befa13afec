#include "sdk/platform/module.h"

#include <windows.h>

#include <system_error>

#include "common/utf.h"

namespace orvex {

Module Module::Load(const std::string& name) {
  Module module;
  if (HMODULE handle = LoadLibraryW(PathFromUtf8(name).make_preferred().c_str())) {
    module.handle_.reset(handle, FreeLibrary);
  } else {
    module.error_code_ = GetLastError();
    module.error_ = std::system_category().message(static_cast<int>(module.error_code_));
  }
  return module;
}

void* Module::Resolve(const char* symbol) const {
  return handle_ ? reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_.get()), symbol)) : nullptr;
}

}  // namespace orvex
