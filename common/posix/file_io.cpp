/*
 * Opens files that an exec'd program does not inherit, and pushes written data down to the disk.
 */
#include "common/file_io.h"

#include <unistd.h>

namespace orvex {

File OpenFile(const std::filesystem::path& path, const char* mode) {
  const std::string closeOnExec = std::string(mode) + "e";
  return File(std::fopen(path.c_str(), closeOnExec.c_str()));
}

// fsync() cannot see bytes still in stdio's buffer, hence fflush() first.
bool SyncFile(std::FILE* file) { return std::fflush(file) == 0 && fsync(fileno(file)) == 0; }

}  // namespace orvex
