#include "sdk/platform/system_info.h"

#include <dlfcn.h>

#include "sdk/platform/flavour.h"

namespace orvex {
namespace {

/// Bound by name, so that this flavour also runs on systems without it.
bool ReadSysctl(const char* name, void* value, size_t size) {
  using Reader = int(const char* name, void* value, size_t* size, void* newValue, size_t newSize);
  auto* read = reinterpret_cast<Reader*>(dlsym(RTLD_DEFAULT, "sysctlbyname"));
  return read && read(name, value, &size, nullptr, 0) == 0;
}

std::string SysctlText(const char* name) {
  char text[257] = {};
  return ReadSysctl(name, text, sizeof text - 1) ? text : "";
}

}  // namespace

Flavour ThisFlavour() { return Flavour::Macos; }

std::vector<std::string> DescribeSystem() {
  constexpr uint64_t kMebibyte = 1 << 20;
  std::vector<std::string> lines;
  if (const std::string version = SysctlText("kern.version"); !version.empty()) lines.push_back("macos: " + version);
  if (const std::string cpu = SysctlText("machdep.cpu.brand_string"); !cpu.empty()) lines.push_back("cpu: " + cpu);
  lines.push_back("cpu: " + std::to_string(ProcessorCount()));
  if (uint64_t bytes = 0; ReadSysctl("hw.memsize", &bytes, sizeof bytes) && bytes > kMebibyte) {
    lines.push_back("mem: " + MemorySizeText(bytes / 1024));
  }
  lines.emplace_back("arch: x64");
  return lines;
}

}  // namespace orvex
