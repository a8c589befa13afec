#pragma once

#include <unistd.h>

#include <cstddef>
#include <fstream>

namespace orvex {

/// The bytes of this process that are in memory now, as the system counts them (Linux).
inline size_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  size_t pages = 0;
  size_t resident = 0;
  statm >> pages >> resident;
  return resident * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

}  // namespace orvex
