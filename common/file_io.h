#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

#include "common/byte_io.h"

namespace orvex {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

/// fopen() for any path on any platform. On failure errno tells why.
File OpenFile(const std::filesystem::path& path, const char* mode);

/// Reads a regular file of at most `maxSize` bytes. On failure `contents` is unchanged.
[[nodiscard]] std::error_code ReadWholeFile(const std::filesystem::path& path, Bytes& contents,
                                            size_t maxSize = size_t{1} << 30);

/// What a commit does when a file of the target's name exists.
enum class Existing {
  Replace,
  Keep,  ///< the commit fails with `std::errc::file_exists` and the file stays as it is
};

/// Replaces a file in one step or not at all. Write to TemporaryPath(), which lies beside the target and does not
/// exist yet, close it, then Commit(). Without a successful commit the temporary file is removed.
class AtomicFile {
 public:
  explicit AtomicFile(const std::filesystem::path& target);
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  const std::filesystem::path& TemporaryPath() const { return temporary_; }

  /// Brings the data to the disk and renames it over the target, whose permissions it takes. A read-only target is
  /// refused. With `Existing::Keep` a file that appears under the target's name at any time before the commit's last
  /// step is kept (on a file system without hard links, any time before the commit).
  [[nodiscard]] std::error_code Commit(Existing existing = Existing::Replace);

 private:
  std::filesystem::path target_;
  std::filesystem::path temporary_;
};

/// Replaces `path` by the concatenation of `parts`, through an AtomicFile.
[[nodiscard]] std::error_code WriteFileAtomically(const std::filesystem::path& path,
                                                  std::initializer_list<ByteSpan> parts,
                                                  Existing existing = Existing::Replace);
[[nodiscard]] std::error_code WriteFileAtomically(const std::filesystem::path& path, ByteSpan contents,
                                                  Existing existing = Existing::Replace);

/// Flushes `file` and waits until its data is on the disk.
[[nodiscard]] bool SyncFile(std::FILE* file);

}  // namespace orvex
