#include "sdk/platform/shared_word.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/scope_exit.h"

namespace orvex {

// The folder is open to every user, and any of them could plant a link there to a file that we would then cut to four
// bytes. Boost's own shared memory, whose folder this is, follows such links.
std::shared_ptr<uint32_t> MapSharedWord(const std::string& name, std::string& error, const std::string& folder) {
  constexpr mode_t kEveryoneFolder = 01777;
  constexpr mode_t kEveryoneFile = 0666;
  const auto fail = [&](int number) {
    error = std::strerror(number);
    return nullptr;
  };

  const bool isNew = mkdir(folder.c_str(), kEveryoneFolder) == 0;
  const int parent = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (parent < 0) return fail(errno);
  const ScopeExit closeParent([parent] { close(parent); });
  if (isNew) fchmod(parent, kEveryoneFolder);

  constexpr int kAccess = O_RDWR | O_NOFOLLOW | O_CLOEXEC;
  int file = openat(parent, name.c_str(), kAccess | O_CREAT | O_EXCL, kEveryoneFile);
  if (file >= 0) {
    fchmod(file, kEveryoneFile);
  } else if (file = openat(parent, name.c_str(), kAccess); file < 0) {
    return fail(errno);
  }
  const ScopeExit closeFile([file] { close(file); });

  struct stat status {};
  if (fstat(file, &status) != 0 || !S_ISREG(status.st_mode) || status.st_nlink != 1) return fail(EMLINK);
  if (ftruncate(file, sizeof(uint32_t)) != 0) return fail(errno);
  void* word = mmap(nullptr, sizeof(uint32_t), PROT_READ | PROT_WRITE, MAP_SHARED, file, 0);
  if (word == MAP_FAILED) return fail(errno);
  return {static_cast<uint32_t*>(word), [](uint32_t* mapped) { munmap(mapped, sizeof *mapped); }};
}

}  // namespace orvex
