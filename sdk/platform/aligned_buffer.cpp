#include "sdk/platform/aligned_buffer.h"

#include "sdk/platform/pages.h"

namespace orvex {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kChecked = true;  // The heap is where the address checker sees overruns.
#else
constexpr bool kChecked = false;
#endif

/// From this size on, the heap would hand the block out of memory that it keeps, once its threshold has grown.
constexpr size_t kPagedFrom = size_t{128} * 1024;

bool IsPaged(size_t size, size_t alignment) {
  return !kChecked && size >= kPagedFrom && alignment <= AlignedBuffer::kPage;
}

}  // namespace

void* AllocateBlock(size_t size, size_t alignment) noexcept {
  if (IsPaged(size, alignment)) return AllocatePages(size);
  return ::operator new (size, std::align_val_t{alignment}, std::nothrow);
}

void FreeBlock(void* block, size_t size, size_t alignment) noexcept {
  if (block == nullptr) return;
  if (IsPaged(size, alignment)) {
    FreePages(block, size);
  } else {
    ::operator delete (block, std::align_val_t{alignment});
  }
}

AlignedBuffer::AlignedBuffer(size_t size, size_t alignment) : AlignedBuffer(TryAllocate(size, alignment)) {
  if (size_ != size) throw std::bad_alloc();
}

AlignedBuffer AlignedBuffer::TryAllocate(size_t size, size_t alignment) noexcept {
  AlignedBuffer buffer;
  // The allocator rounds the size up to the alignment, which must not wrap.
  if (size == 0 || size > PTRDIFF_MAX) return buffer;
  buffer.bytes_ = {static_cast<uint8_t*>(AllocateBlock(size, alignment)), Release{size, alignment}};
  if (buffer.bytes_) buffer.size_ = size;
  return buffer;
}

}  // namespace orvex
