#include "sdk/platform/module.h"

#include <dlfcn.h>

namespace orvex {

Module Module::Load(const std::string& name) {
  Module module;
  // To the loader an empty name means the program itself.
  if (name.empty()) {
    module.error_ = "empty module name";
  } else if (void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL)) {
    module.handle_.reset(handle, dlclose);
  } else if (const char* reason = dlerror()) {
    module.error_ = reason;
  }
  return module;
}

void* Module::Resolve(const char* symbol) const { return handle_ ? dlsym(handle_.get(), symbol) : nullptr; }

}  // namespace orvex
