#include "sdk/platform/paths.h"

#include <dlfcn.h>
#include <link.h>

namespace orvex {

std::filesystem::path LibraryPath() {
  static const char kAnchor = 0;
  Dl_info info{};
  void* map = nullptr;
  if (dladdr1(&kAnchor, &info, &map, RTLD_DL_LINKMAP) == 0) return ExecutablePath();
  // The program's own entry has no name; `info` would offer argv[0], which need not be a path.
  const char* name = static_cast<const link_map*>(map)->l_name;
  if (*name == '\0') return ExecutablePath();
  std::error_code error;
  return std::filesystem::canonical(name, error);
}

std::filesystem::path ExecutablePath() {
  std::error_code error;
  return std::filesystem::read_symlink("/proc/self/exe", error);
}

}  // namespace orvex
