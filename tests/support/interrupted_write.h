#pragma once

#include <signal.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace orvex {

/// Lets no file of this process grow beyond `bytes` while it lives, as a disk that is full: a write past the limit
/// fails as it would there, from the same calls, with EFBIG.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    // Without this the kernel ends the process at the first write past the limit.
    signal_ = signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{bytes, saved_.rlim_max};
    limited_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, signal_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  bool IsLimited() const { return limited_; }

 private:
  rlimit saved_{};
  sighandler_t signal_ = SIG_DFL;
  bool limited_ = false;
};

/// While it lives, writes into `folder` fail as they do on a full disk. A small file system of its own, such as a
/// tmpfs of a few megabytes mounted over TMPDIR for a run by hand, is filled for real; anywhere else no file may grow
/// beyond `room` bytes.
class FullDisk {
 public:
  explicit FullDisk(const std::filesystem::path& folder, rlim_t room = 4096) {
    struct statvfs disk {};
    if (statvfs(folder.c_str(), &disk) == 0 && disk.f_blocks * disk.f_frsize <= kSmallDisk) {
      Fill(folder / ".filler");
    } else {
      limit_.emplace(room);
    }
  }
  ~FullDisk() {
    std::error_code ignored;
    if (!filler_.empty()) std::filesystem::remove(filler_, ignored);
  }
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;

  /// Whether the disk is full indeed, so that a test means something.
  bool IsFull() const { return limit_ ? limit_->IsLimited() : !filler_.empty(); }

 private:
  static constexpr unsigned long long kSmallDisk = 64ull << 20;

  void Fill(const std::filesystem::path& filler) {
    std::FILE* file = std::fopen(filler.c_str(), "wb");
    if (!file) return;
    filler_ = filler;
    const std::vector<char> block(1 << 16);
    // Down to single bytes, so that not even a small header still fits.
    for (size_t size = block.size(); size > 0; size /= 2) {
      while (std::fwrite(block.data(), 1, size, file) == size && std::fflush(file) == 0) {
      }
      std::clearerr(file);
    }
    std::fclose(file);
  }

  std::optional<FileSizeLimit> limit_;
  std::filesystem::path filler_;
};

/// Runs `write` over and over in a child process and kills it while it writes, as a crash or the user ends the
/// viewer: as soon as `started()` holds, or after `delay`. Returns whether the child was still alive to be killed.
inline bool KillMidWrite(const std::function<void()>& write, const std::function<bool()>& started,
                         std::chrono::milliseconds delay = std::chrono::milliseconds(500)) {
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    // Never back into the test runner: a child that stops by itself is reported as not killed.
    try {
      for (;;) write();
    } catch (...) {
    }
    _exit(EXIT_FAILURE);
  }
  if (child < 0) return false;
  const auto end = std::chrono::steady_clock::now() + delay;
  while (std::chrono::steady_clock::now() < end && !started()) {
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
  const bool alive = waitpid(child, nullptr, WNOHANG) == 0;
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  return alive;
}

/// Tells when a write into a folder has begun: a file has come or gone there, or one has changed its size.
class FolderWatch {
 public:
  explicit FolderWatch(std::filesystem::path folder) : folder_(std::move(folder)), before_(Sizes()) {}

  bool Changed() const { return Sizes() != before_; }

 private:
  std::map<std::filesystem::path, uintmax_t> Sizes() const {
    std::map<std::filesystem::path, uintmax_t> sizes;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder_, error)) {
      std::error_code ignored;
      sizes[entry.path()] = entry.is_regular_file(ignored) ? entry.file_size(ignored) : 0;
    }
    return sizes;
  }

  std::filesystem::path folder_;
  std::map<std::filesystem::path, uintmax_t> before_;
};

}  // namespace orvex
