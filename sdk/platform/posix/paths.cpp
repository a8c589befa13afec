#include "sdk/platform/paths.h"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <string>

namespace orvex {
namespace {

/// "liborvex.so.59.30594.20260120" becomes "liborvex.so": the files that lie beside the library are named after it
/// without its version, so that they stay the same when the library is updated.
std::filesystem::path WithoutSoVersion(const std::filesystem::path& file) {
  const std::string name = file.filename().string();
  constexpr std::string_view kSuffix = ".so.";
  const size_t at = name.rfind(kSuffix);
  if (at == std::string::npos) return file;
  const std::string_view version = std::string_view(name).substr(at + kSuffix.size());
  const bool numbered = std::ranges::all_of(version, [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
  return numbered ? file.parent_path() / name.substr(0, at + kSuffix.size() - 1) : file;
}

}  // namespace

std::filesystem::path LibraryPath() {
  static const char kAnchor = 0;
  Dl_info info{};
  void* map = nullptr;
  if (dladdr1(&kAnchor, &info, &map, RTLD_DL_LINKMAP) == 0) return ExecutablePath();
  // The program's own entry has no name; `info` would offer argv[0], which need not be a path.
  const char* name = static_cast<const link_map*>(map)->l_name;
  if (*name == '\0') return ExecutablePath();
  std::error_code error;
  return WithoutSoVersion(std::filesystem::canonical(name, error));
}

std::filesystem::path ExecutablePath() {
  std::error_code error;
  return std::filesystem::read_symlink("/proc/self/exe", error);
}

}  // namespace orvex
