/*
 * Reads and writes go past the stream's buffer straight to its descriptor, each at the offset it
 * is given, and share one loop that ends when the whole span has moved or a call fails.
 */
#include "viewer/formats/positioned_io.h"

#include <sys/stat.h>
#include <unistd.h>

namespace skylarq {
namespace {

template <typename Byte, typename Transfer>
FileStatus TransferAll(const orvex::File& file, int64_t offset, std::span<Byte> bytes, Transfer transfer) {
  while (!bytes.empty()) {
    const ssize_t count = transfer(fileno(file.get()), bytes.data(), bytes.size(), offset);
    // A signal can interrupt a call before it moves anything; the same piece is then tried again.
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return FileStatus::FromErrno();
    // The span is not empty here, so a read of 0 bytes means the end of the file.
    if (count == 0) return {FileError::Damaged};
    bytes = bytes.subspan(static_cast<size_t>(count));
    offset += count;
  }
  return {};
}

}  // namespace

FileStatus ReadAt(const orvex::File& file, int64_t offset, std::span<uint8_t> out) {
  return TransferAll(file, offset, out, pread);
}

FileStatus WriteAt(const orvex::File& file, int64_t offset, orvex::ByteSpan bytes) {
  return TransferAll(file, offset, bytes, pwrite);
}

FileStatus Truncate(const orvex::File& file, int64_t size) {
  return ftruncate(fileno(file.get()), size) == 0 ? FileStatus() : FileStatus::FromErrno();
}

int64_t SizeOf(const orvex::File& file) {
  struct stat status {};
  return fstat(fileno(file.get()), &status) == 0 ? status.st_size : 0;
}

}  // namespace skylarq
