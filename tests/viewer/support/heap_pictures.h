#pragma once

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace skylarq {

/// While it lives, pictures come from the heaps, as they do in the program once the C library has seen large ones come
/// and go, rather than from mappings of their own, as the tests' fixed threshold (tests/viewer/support/main.cpp)
/// otherwise keeps them.
class PicturesInTheHeap {
 public:
  static constexpr int kTestThreshold = 128 * 1024;  // as main.cpp sets it
  static constexpr int kLargest = 32 * 1024 * 1024;  // the highest that the C library raises it to

  PicturesInTheHeap() {
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, kLargest);
#endif
  }
  ~PicturesInTheHeap() {
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, kTestThreshold);
#endif
  }
  PicturesInTheHeap(const PicturesInTheHeap&) = delete;
  PicturesInTheHeap& operator=(const PicturesInTheHeap&) = delete;
};

}  // namespace skylarq
