#include "sdk/platform/aligned_buffer.h"

namespace orvex {

AlignedBuffer::AlignedBuffer(size_t size, size_t alignment) : AlignedBuffer(TryAllocate(size, alignment)) {
  if (size_ != size) throw std::bad_alloc();
}

AlignedBuffer AlignedBuffer::TryAllocate(size_t size, size_t alignment) noexcept {
  AlignedBuffer buffer;
  // The allocator rounds the size up to the alignment, which must not wrap.
  if (size == 0 || size > PTRDIFF_MAX) return buffer;
  const std::align_val_t boundary{alignment};
  buffer.bytes_ = {static_cast<uint8_t*>(::operator new(size, boundary, std::nothrow)), Release{boundary}};
  if (buffer.bytes_) buffer.size_ = size;
  return buffer;
}

}  // namespace orvex
