#include "sdk/platform/pages.h"

#include <windows.h>

namespace orvex {

void* AllocatePages(size_t size) noexcept {
  return VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
}

void FreePages(void* pages, size_t /*size*/) noexcept { VirtualFree(pages, 0, MEM_RELEASE); }

}  // namespace orvex
