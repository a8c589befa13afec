#include "sdk/platform/raw_file.h"

#include <fcntl.h>
#include <unistd.h>

namespace orvex {

int OpenRawFile(const std::filesystem::path& path, bool append) {
  return open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC), 0666);
}

bool WriteRawFile(int descriptor, std::string_view bytes) {
  return write(descriptor, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

void CloseRawFile(int descriptor) { close(descriptor); }

}  // namespace orvex
