#pragma once

#include <sys/resource.h>
#include <unistd.h>
#include <QThreadPool>
#include <cstddef>
#include <fstream>
#include <latch>

namespace skylarq {

/// Whether a test can make large allocations fail by limiting the address space: on Linux, and not beside a
/// sanitiser, whose shadow memory takes more address space than the limit would leave.
#if defined(__linux__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
inline constexpr bool kCanLimitAddressSpace = true;
#else
inline constexpr bool kCanLimitAddressSpace = false;
#endif

/// While it lives, the process has `room` bytes of address space beyond what it holds now: an allocation larger than
/// that fails as it does when memory runs out. Threads that the work needs beyond Qt's pool should be there before.
class AddressSpaceLimit {
 public:
  explicit AddressSpaceLimit(size_t room) {
    // A thread of the pool that cannot start leaves the work given to it undone, and whoever waits for it waiting.
    QThreadPool& pool = *QThreadPool::globalInstance();
    std::latch started(pool.maxThreadCount());
    std::latch done(pool.maxThreadCount());
    for (int i = 0; i < pool.maxThreadCount(); ++i) {
      pool.start([&] {
        started.arrive_and_wait();
        done.count_down();
      });
    }
    done.wait();  // the threads stay, idle; waiting for the pool would end them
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

}  // namespace skylarq
