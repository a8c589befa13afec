#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <utility>
#include <vector>

namespace orvex {

/// `size` bytes that start at a multiple of `alignment`, a power of two. A block of a frame's size comes straight from
/// the system's pages rather than the heap: glibc, once it has seen such a block freed, serves the next ones of that
/// size from the heaps that it keeps, and lets the heap of each thread keep twice as much free memory resident. Null
/// when memory is short.
[[nodiscard]] void* AllocateBlock(size_t size, size_t alignment) noexcept;
/// `size` and `alignment` are those that the block was asked for with.
void FreeBlock(void* block, size_t size, size_t alignment) noexcept;

/// Owned, uninitialised bytes whose start suits vector instructions, or whatever stricter alignment is asked for.
class AlignedBuffer {
 public:
  static constexpr size_t kCacheLine = 64;
  static constexpr size_t kPage = 4096;

  AlignedBuffer() = default;
  /// `alignment` is a power of two. Throws `std::bad_alloc`.
  explicit AlignedBuffer(size_t size, size_t alignment = kCacheLine);
  /// As the constructor, but gives an empty buffer when memory is short.
  [[nodiscard]] static AlignedBuffer TryAllocate(size_t size, size_t alignment = kCacheLine) noexcept;

  AlignedBuffer(AlignedBuffer&& other) noexcept
      : bytes_(std::move(other.bytes_)), size_(std::exchange(other.size_, 0)) {}
  AlignedBuffer& operator=(AlignedBuffer&& other) noexcept {
    bytes_ = std::move(other.bytes_);
    size_ = std::exchange(other.size_, 0);
    return *this;
  }

  [[nodiscard]] uint8_t* data() { return bytes_.get(); }
  [[nodiscard]] const uint8_t* data() const { return bytes_.get(); }
  [[nodiscard]] size_t size() const { return size_; }
  [[nodiscard]] bool empty() const { return size_ == 0; }
  [[nodiscard]] std::span<uint8_t> span() { return {data(), size_}; }
  [[nodiscard]] std::span<const uint8_t> span() const { return {data(), size_}; }

  /// The bytes seen as samples.
  template <typename T>
  [[nodiscard]] std::span<T> As() {
    return {static_cast<T*>(static_cast<void*>(data())), size_ / sizeof(T)};
  }

 private:
  struct Release {
    size_t size = 0;
    size_t alignment = 0;
    void operator()(uint8_t* bytes) const { FreeBlock(bytes, size, alignment); }
  };

  std::unique_ptr<uint8_t, Release> bytes_{nullptr, Release{}};
  size_t size_ = 0;
};

/// For a container that may grow to the size of a frame: its memory is taken as `AllocateBlock` takes it.
template <typename T>
class FrameAllocator {
 public:
  using value_type = T;

  FrameAllocator() = default;
  template <typename U>
  explicit(false) FrameAllocator(const FrameAllocator<U>& /*other*/) noexcept {}

  [[nodiscard]] T* allocate(size_t count) {
    if (count > SIZE_MAX / sizeof(T)) throw std::bad_array_new_length();
    void* const block = AllocateBlock(count * sizeof(T), kAlignment);
    if (block == nullptr) throw std::bad_alloc();
    return static_cast<T*>(block);
  }
  void deallocate(T* block, size_t count) noexcept { FreeBlock(block, count * sizeof(T), kAlignment); }

  template <typename U>
  bool operator==(const FrameAllocator<U>& /*other*/) const noexcept {
    return true;
  }

 private:
  static constexpr size_t kAlignment = std::max(alignof(T), alignof(std::max_align_t));
};

template <typename T>
using FrameVector = std::vector<T, FrameAllocator<T>>;

}  // namespace orvex
