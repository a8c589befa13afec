#pragma once

#include <cstddef>

#include "sdk/kernels/image_view.h"
#include "sdk/platform/aligned_buffer.h"

namespace orvex {

/// Working rows for one thread. The memory only ever grows, so a stream allocates on its first frame and never again.
class Scratch {
 public:
  /// An image whose rows start on cache lines. It replaces the one asked for before, and its content is undefined
  /// unless that one had the same shape.
  template <typename T>
  ImageView<T> Image(int width, int height, int channels = 1) {
    constexpr size_t kLine = AlignedBuffer::kCacheLine;
    ImageView<T> image = ImageView<T>::Packed(nullptr, width, height, channels);
    const size_t rowBytes = (image.RowSamples() * sizeof(T) + kLine - 1) / kLine * kLine;
    const size_t bytes = rowBytes * static_cast<size_t>(height);
    if (memory_.size() < bytes) memory_ = AlignedBuffer(bytes);
    image.data = memory_.As<T>().data();
    image.stride = static_cast<ptrdiff_t>(rowBytes / sizeof(T));
    return image;
  }

  size_t Capacity() const { return memory_.size(); }

  /// Grows the memory to at least `bytes`.
  void Reserve(size_t bytes) {
    if (memory_.size() < bytes) memory_ = AlignedBuffer(bytes);
  }

 private:
  AlignedBuffer memory_;
};

}  // namespace orvex
