/*
 * Measures what the process holds and aborts it when it stops making progress. The figures come
 * from the kernel's /proc folders and, where glibc's own heap is in use, from its statistics;
 * elsewhere the heap figures stay zero. The watchdog runs a thread of its own, which shares the
 * time and name of the last step with the callers under one mutex.
 */
#include "tests/sdk/soak/process.h"

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>

#include "tests/support/resident_memory.h"

// glibc's own account of its heaps; a sanitizer replaces the heap, and its stream functions fail inside the tool.
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define ORVEX_SOAK_GLIBC_HEAP 1
#endif

namespace orvex::soak {
namespace {

#ifdef ORVEX_SOAK_GLIBC_HEAP
int CountHeaps() {
  char* text = nullptr;
  size_t length = 0;
  FILE* const stream = open_memstream(&text, &length);
  if (stream == nullptr) return -1;
  malloc_info(0, stream);
  // Closing the stream completes `text`, which is then this function's to free.
  std::fclose(stream);
  int heaps = 0;
  for (const char* at = text; (at = std::strstr(at, "<heap nr=")) != nullptr; ++at) ++heaps;
  std::free(text);
  return heaps;
}
#endif

// A folder that cannot be opened gives -1 and no exception.
int CountEntries(const char* folder) {
  std::error_code error;
  const auto entries = std::filesystem::directory_iterator(folder, error);
  return error ? -1 : static_cast<int>(std::distance(begin(entries), end(entries)));
}

}  // namespace

Footprint Footprint::Now() {
  constexpr double kMiB = 1024.0 * 1024.0;
  // Listing the descriptors opens one more for a moment.
  Footprint footprint{static_cast<double>(ResidentBytes()) / kMiB, CountEntries("/proc/self/task"),
                      CountEntries("/proc/self/fd") - 1};
#ifdef ORVEX_SOAK_GLIBC_HEAP
  const struct mallinfo2 heap = mallinfo2();
  // Large blocks that glibc maps on their own are missing from `uordblks`, so `hblkhd` adds them.
  footprint.heapInUseMiB = static_cast<double>(heap.uordblks + heap.hblkhd) / kMiB;
  footprint.heapFreeMiB = static_cast<double>(heap.fordblks) / kMiB;
  footprint.heaps = CountHeaps();
#endif
  return footprint;
}

std::string Footprint::Text() const {
  char text[160];
  std::snprintf(text, sizeof text,
                "%.1f MiB resident (%.1f MiB allocated, %.1f MiB free in %d heaps), %d threads, %d descriptors",
                residentMiB, heapInUseMiB, heapFreeMiB, heaps, threads, descriptors);
  return text;
}

void TrimHeap() {
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}

// `thread_` is declared last in the class, so everything that `Watch` reads exists before the
// thread starts.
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
  // Only the pointer is kept, so the text must outlive the step; a string literal does.
  doing_ = doing;
  last_ = std::chrono::steady_clock::now();
}

void Watchdog::Watch() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    // Waking early does no harm, as both conditions are checked again. A hang is noticed about a
    // second after the patience runs out at the latest.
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
