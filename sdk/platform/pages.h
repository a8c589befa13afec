#pragma once

#include <cstddef>

namespace orvex {

/// Zeroed memory straight from the system, in whole pages: freeing it gives it back at once, whatever the heap would
/// keep. Null when memory is short.
[[nodiscard]] void* AllocatePages(size_t size) noexcept;
/// `size` is the one that was asked for.
void FreePages(void* pages, size_t size) noexcept;

}  // namespace orvex
