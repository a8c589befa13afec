/*
 * Opens files by UTF-16 path and mode, and pushes a stream's buffered data to disk.
 */
#include "common/file_io.h"

#include <io.h>

#include "common/utf.h"

namespace orvex {

File OpenFile(const std::filesystem::path& path, const char* mode) {
  return File(_wfopen(path.c_str(), ToWide(mode).c_str()));
}

bool SyncFile(std::FILE* file) { return std::fflush(file) == 0 && _commit(_fileno(file)) == 0; }

}  // namespace orvex
