#include "common/file_io.h"

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <random>
#include <set>
#include <string_view>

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

constexpr std::string_view kTemporaryStart = ".";
constexpr std::string_view kTemporaryEnd = ".tmp";
constexpr size_t kTemporaryDigits = 16;
const fs::file_time_type kRunStart = fs::file_time_type::clock::now();

// The name does not grow with the target's, which may already be as long as a name can be.
fs::path TemporaryBeside(const fs::path& target) {
  std::random_device random;
  char name[32];
  std::snprintf(name, sizeof name, ".%08x%08x.tmp", random(), random());
  return target.parent_path() / name;
}

/// Whether `name` is one that TemporaryBeside gives, and so no file of the user's. Taken as the system spells it, as
/// a name that is no text in this locale could not be converted.
bool IsTemporaryName(const fs::path::string_type& name) {
  const auto isSpelt = [&name](size_t at, std::string_view text) {
    return std::equal(text.begin(), text.end(), name.begin() + static_cast<ptrdiff_t>(at));
  };
  const auto isDigit = [](fs::path::value_type c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); };
  return name.size() == kTemporaryStart.size() + kTemporaryDigits + kTemporaryEnd.size() &&
         isSpelt(0, kTemporaryStart) && isSpelt(name.size() - kTemporaryEnd.size(), kTemporaryEnd) &&
         std::all_of(name.begin() + kTemporaryStart.size(), name.end() - kTemporaryEnd.size(), isDigit);
}

// A program killed while it saved leaves its temporary file beside the target, as large as it had grown: the first
// save of a run into a folder removes those that were last written before the run began. One that another copy of
// the program is writing now has been written since, and stays.
void RemoveLeftTemporaries(const fs::path& folder) {
  static std::mutex mutex;
  static std::set<fs::path> swept;
  {
    const std::scoped_lock lock(mutex);
    if (!swept.insert(folder).second) return;
  }
  std::error_code error;
  for (fs::directory_iterator entry(folder.empty() ? fs::path(".") : folder, error), end; !error && entry != end;
       entry.increment(error)) {
    std::error_code ignored;
    if (IsTemporaryName(entry->path().filename().native()) && fs::is_regular_file(entry->symlink_status(ignored)) &&
        entry->last_write_time(ignored) < kRunStart) {
      fs::remove(entry->path(), ignored);
    }
  }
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

AtomicFile::AtomicFile(const fs::path& target) : target_(FollowLinks(target)), temporary_(TemporaryBeside(target_)) {
  // Before the write, which on a full disk may need the room that they take.
  RemoveLeftTemporaries(target_.parent_path());
}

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
