#include "sdk/platform/pages.h"

#include <sys/mman.h>

namespace orvex {

void* AllocatePages(size_t size) noexcept {
  void* const pages = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return pages == MAP_FAILED ? nullptr : pages;
}

void FreePages(void* pages, size_t size) noexcept { munmap(pages, size); }

}  // namespace orvex
