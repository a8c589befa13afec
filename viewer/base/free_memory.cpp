/*
 * Asks glibc to trim its heaps; with another C library the call does nothing.
 */
#include "viewer/base/free_memory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace skylarq {

void GiveFreeMemoryBack() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace skylarq
