#pragma once

#include <malloc.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>
#include <cstddef>
#include <fstream>
#include <latch>

#include "viewer/base/job_threads.h"

namespace skylarq {

/// Whether a test can make large allocations fail by limiting the address space: on Linux, and not beside a
/// sanitiser, whose shadow memory takes more address space than the limit would leave.
#if defined(__linux__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
inline constexpr bool kCanLimitAddressSpace = true;
#else
inline constexpr bool kCanLimitAddressSpace = false;
#endif

/// Makes every allocation of `largest` bytes or more ask the system for new address space, so that an
/// `AddressSpaceLimit` with less room fails it. Otherwise glibc serves a large block from space that it holds already:
/// a block freed into its heap, or, once the heap is full, the room that another thread's arena keeps in reserve, which
/// was there before the limit. It must run before the process starts a second thread: a test file calls it as it
/// is loaded. False where it cannot be made so.
inline bool AllocationsNeedAddressSpace(size_t largest) {
#if defined(__GLIBC__)
  return mallopt(M_ARENA_MAX, 1) == 1 && mallopt(M_MMAP_THRESHOLD, static_cast<int>(largest)) == 1;
#else
  return false;
#endif
}

/// While it lives, the process has `room` bytes of address space beyond what it holds now: an allocation larger than
/// that fails as it does when memory runs out.
class AddressSpaceLimit {
 public:
  explicit AddressSpaceLimit(size_t room) {
    // The work runs where it would without the limit: on background threads, which are made before, as within the
    // limit they could not be.
    JobThreads& threads = BackgroundThreads();
    std::latch started(threads.MaxThreads());
    for (int i = 0; i < threads.MaxThreads(); ++i) threads.Run([&] { started.arrive_and_wait(); });
    threads.WaitForDone();  // the threads stay, idle
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0;
    statm >> pages;
    if (getrlimit(RLIMIT_AS, &saved_) != 0) return;
    rlimit limit = saved_;
    limit.rlim_cur = pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + room;
    set_ = setrlimit(RLIMIT_AS, &limit) == 0;
  }
  ~AddressSpaceLimit() {
    if (set_) setrlimit(RLIMIT_AS, &saved_);
  }
  AddressSpaceLimit(const AddressSpaceLimit&) = delete;
  AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;

  bool IsSet() const { return set_; }

 private:
  rlimit saved_{};
  bool set_ = false;
};

/// While it lives, no new thread can start, as each asks for a stack larger than the address space. A thread that runs
/// already goes on.
class NoNewThreads {
 public:
  NoNewThreads() {
    if (pthread_getattr_default_np(&saved_) != 0) return;
    pthread_attr_t huge;
    pthread_attr_init(&huge);
    pthread_attr_setstacksize(&huge, kHugeStack);
    set_ = pthread_setattr_default_np(&huge) == 0;
    pthread_attr_destroy(&huge);
    if (!set_) pthread_attr_destroy(&saved_);
  }
  ~NoNewThreads() {
    if (!set_) return;
    pthread_setattr_default_np(&saved_);
    pthread_attr_destroy(&saved_);
  }
  NoNewThreads(const NoNewThreads&) = delete;
  NoNewThreads& operator=(const NoNewThreads&) = delete;

  bool IsSet() const { return set_; }

 private:
  static constexpr size_t kHugeStack = size_t{1} << 62;
  pthread_attr_t saved_{};
  bool set_ = false;
};

}  // namespace skylarq
