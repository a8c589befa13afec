#include "sdk/platform/raw_file.h"

#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>

namespace orvex {

int OpenRawFile(const std::filesystem::path& path, bool append) {
  const int mode = _O_WRONLY | _O_CREAT | _O_BINARY | _O_SEQUENTIAL | _O_NOINHERIT | (append ? _O_APPEND : _O_TRUNC);
  return _wsopen(path.c_str(), mode, _SH_DENYNO, _S_IREAD | _S_IWRITE);
}

bool WriteRawFile(int descriptor, std::string_view bytes) {
  return _write(descriptor, bytes.data(), static_cast<unsigned>(bytes.size())) == static_cast<int>(bytes.size());
}

void CloseRawFile(int descriptor) { _close(descriptor); }

}  // namespace orvex
