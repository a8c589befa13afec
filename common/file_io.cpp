#include "common/file_io.h"

#include <cerrno>
#include <random>

namespace orvex {
namespace fs = std::filesystem;
namespace {

std::error_code LastError() { return {errno != 0 ? errno : EIO, std::generic_category()}; }

// Renaming over a link would replace the link and leave the file that it names behind.
fs::path FollowLinks(const fs::path& path) {
  std::error_code error;
  if (!fs::is_symlink(path, error)) return path;
  const fs::path resolved = fs::canonical(path, error);
  return error ? path : resolved;
}

// The name does not grow with the target's, which may already be as long as a name can be.
fs::path TemporaryBeside(const fs::path& target) {
  std::random_device random;
  char name[32];
  std::snprintf(name, sizeof name, ".%08x%08x.tmp", random(), random());
  return target.parent_path() / name;
}

}  // namespace

std::error_code ReadWholeFile(const fs::path& path, Bytes& contents, size_t maxSize) {
  std::error_code error;
  const uintmax_t size = fs::file_size(path, error);
  if (error) return error;
  if (size > maxSize) return std::make_error_code(std::errc::file_too_large);

  const File file = OpenFile(path, "rb");
  if (!file) return LastError();
  Bytes bytes(static_cast<size_t>(size));
  if (size > 0) bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file.get()));
  if (std::ferror(file.get())) return LastError();
  contents = std::move(bytes);
  return {};
}

AtomicFile::AtomicFile(const fs::path& target) : target_(FollowLinks(target)), temporary_(TemporaryBeside(target_)) {}

AtomicFile::~AtomicFile() {
  std::error_code ignored;
  fs::remove(temporary_, ignored);
}

std::error_code AtomicFile::Commit(Existing existing) {
  if (const File file = OpenFile(temporary_, "r+b"); !file || !SyncFile(file.get())) return LastError();

  std::error_code error;
  if (existing == Existing::Keep) {
    // A hard link is made only under a free name, in one step; the destructor removes the temporary name.
    fs::create_hard_link(temporary_, target_, error);
    if (!error) return {};
    // Where links cannot be made, a look before the rename is the best that is left.
    if (error == std::errc::file_exists || fs::exists(target_, error)) {
      return std::make_error_code(std::errc::file_exists);
    }
  }
  if (const fs::file_status old = fs::status(target_, error); fs::exists(old)) {
    if (!fs::is_regular_file(old)) {
      return std::make_error_code(fs::is_directory(old) ? std::errc::is_a_directory : std::errc::invalid_argument);
    }
    if ((old.permissions() & fs::perms::owner_write) == fs::perms::none) {
      return std::make_error_code(std::errc::permission_denied);
    }
    fs::permissions(temporary_, old.permissions(), error);  // Not every file system has them.
  }
  fs::rename(temporary_, target_, error);
  return error;
}

std::error_code WriteFileAtomically(const fs::path& path, std::initializer_list<ByteSpan> parts, Existing existing) {
  AtomicFile replacement(path);
  File file = OpenFile(replacement.TemporaryPath(), "wb");
  if (!file) return LastError();
  for (const ByteSpan part : parts) {
    if (!part.empty() && std::fwrite(part.data(), 1, part.size(), file.get()) != part.size()) return LastError();
  }
  if (std::fclose(file.release()) != 0) return LastError();
  return replacement.Commit(existing);
}

std::error_code WriteFileAtomically(const fs::path& path, ByteSpan contents, Existing existing) {
  return WriteFileAtomically(path, std::initializer_list<ByteSpan>{contents}, existing);
}

}  // namespace orvex
