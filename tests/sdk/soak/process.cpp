#include "tests/sdk/soak/process.h"

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace orvex::soak {
namespace {

int CountEntries(const char* folder) {
  std::error_code error;
  const auto entries = std::filesystem::directory_iterator(folder, error);
  return error ? -1 : static_cast<int>(std::distance(begin(entries), end(entries)));
}

}  // namespace

Footprint Footprint::Now() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0;
  long resident = 0;
  statm >> pages >> resident;
  constexpr double kMiB = 1024.0 * 1024.0;
  // Listing the descriptors opens one more for a moment.
  double inUse = 0;
#ifdef __GLIBC__
  const struct mallinfo2 heap = mallinfo2();
  inUse = static_cast<double>(heap.uordblks + heap.hblkhd) / kMiB;
#endif
  return {static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / kMiB,
          CountEntries("/proc/self/task"), CountEntries("/proc/self/fd") - 1, inUse};
}

std::string Footprint::Text() const {
  char text[128];
  std::snprintf(text, sizeof text, "%.1f MiB resident (%.1f MiB allocated), %d threads, %d descriptors", residentMiB,
                heapInUseMiB, threads, descriptors);
  return text;
}

void TrimHeap() {
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}

Watchdog::Watchdog(std::chrono::seconds patience) : patience_(patience), thread_([this] { Watch(); }) {}

Watchdog::~Watchdog() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  stopped_.notify_all();
  thread_.join();
}

void Watchdog::Beat(const char* doing) {
  const std::lock_guard lock(mutex_);
  doing_ = doing;
  last_ = std::chrono::steady_clock::now();
}

void Watchdog::Watch() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    stopped_.wait_for(lock, std::chrono::seconds(1));
    if (!stopping_ && std::chrono::steady_clock::now() - last_ > patience_) {
      std::fprintf(stderr, "HANG: no progress for %llds while %s\n", static_cast<long long>(patience_.count()), doing_);
      std::fflush(stderr);
      std::abort();
    }
  }
}

OrvexHandle OpenId(const std::string& id) {
  return Orvex_Open(std::basic_string<OrvexChar>(id.begin(), id.end()).c_str());
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace orvex::soak
