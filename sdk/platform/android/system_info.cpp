#include "sdk/platform/system_info.h"

#include <dlfcn.h>

#include "sdk/platform/flavour.h"
#include "sdk/platform/posix/linux_kernel.h"

namespace orvex {
namespace {

/// Bound by name, since only Android's own C library has properties.
std::string SystemProperty(const char* name) {
  using Getter = int(const char* name, char* value);
  char value[256] = {};
  if (auto* get = reinterpret_cast<Getter*>(dlsym(RTLD_DEFAULT, "__system_property_get"))) get(name, value);
  return value;
}

}  // namespace

Flavour ThisFlavour() { return Flavour::Android; }

std::vector<std::string> DescribeSystem() {
  std::vector<std::string> lines = DescribeLinuxHardware();
  lines.emplace_back("arch: android arm32");
  lines.push_back("product: " + SystemProperty("ro.product.abilist") + ", " + SystemProperty("ro.product.brand") +
                  ", " + SystemProperty("ro.product.model"));
  return lines;
}

}  // namespace orvex
