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

}  // namespace

void AlignedBuffer::Release::operator()(uint8_t* bytes) const {
  if (pagedSize != 0) {
    FreePages(bytes, pagedSize);
  } else {
    ::operator delete(bytes, alignment);
  }
}

AlignedBuffer::AlignedBuffer(size_t size, size_t alignment) : AlignedBuffer(TryAllocate(size, alignment)) {
  if (size_ != size) throw std::bad_alloc();
}

AlignedBuffer AlignedBuffer::TryAllocate(size_t size, size_t alignment) noexcept {
  AlignedBuffer buffer;
  // The allocator rounds the size up to the alignment, which must not wrap.
  if (size == 0 || size > PTRDIFF_MAX) return buffer;
  const std::align_val_t boundary{alignment};
  if (!kChecked && size >= kPagedFrom && alignment <= kPage) {
    buffer.bytes_ = {static_cast<uint8_t*>(AllocatePages(size)), Release{boundary, size}};
    if (buffer.bytes_) buffer.size_ = size;
    return buffer;
  }
  buffer.bytes_ = {static_cast<uint8_t*>(::operator new(size, boundary, std::nothrow)), Release{boundary}};
  if (buffer.bytes_) buffer.size_ = size;
  return buffer;
}

}  // namespace orvex
