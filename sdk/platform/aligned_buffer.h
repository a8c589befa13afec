#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <utility>

namespace orvex {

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
  /// Frame-sized buffers come from the system's pages rather than the heap: a heap that has served them keeps their
  /// memory resident after they are freed, once buffers of changing sizes have come and gone.
  struct Release {
    std::align_val_t alignment;
    size_t pagedSize = 0;  ///< Of pages from the system; 0 for memory from the heap.
    void operator()(uint8_t* bytes) const;
  };

  std::unique_ptr<uint8_t, Release> bytes_{nullptr, Release{}};
  size_t size_ = 0;
};

}  // namespace orvex
