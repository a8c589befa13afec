#include "sdk/platform/system_info.h"

#include <sys/utsname.h>

#include "sdk/platform/flavour.h"
#include "sdk/platform/posix/linux_kernel.h"

namespace orvex {

Flavour ThisFlavour() { return Flavour::Linux; }

std::vector<std::string> DescribeSystem() {
  std::vector<std::string> lines = DescribeLinuxHardware();
  if (utsname system{}; uname(&system) == 0) {
    lines.push_back(std::string("os: linux, ") + system.release);
    lines.push_back(std::string("arch: ") + system.machine);
  }
  return lines;
}

}  // namespace orvex
