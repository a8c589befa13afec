#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "sdk/kernels/image_view.h"

namespace orvex {

/// The same numbers on every platform.
class TestRandom {
 public:
  explicit TestRandom(uint32_t seed = 1) : state_(seed) {}

  /// Sixteen bits.
  int Next() {
    state_ = state_ * 1664525 + 1013904223;
    return static_cast<int>(state_ >> 16);
  }

 private:
  uint32_t state_;
};

/// An image that shows stray accesses: its rows have marked gaps between them, and its memory ends with the last
/// sample, where the address sanitizer takes over.
template <typename T>
class TestImage {
 public:
  static constexpr T kMark = static_cast<T>(0x5A5A);

  TestImage(int width, int height, int channels = 1, T value = kMark)
      : width_(width), height_(height), channels_(channels), memory_(height * Stride() - kGap, kMark) {
    Fill([=](int, int, int) { return value; });
  }

  /// Takes the samples row by row.
  TestImage(int width, int height, int channels, const std::vector<int>& samples) : TestImage(width, height, channels) {
    Fill([&](int x, int y, int channel) { return samples.at((y * width + x) * channels + channel); });
  }

  /// Sets each sample, in raster order, to `value(x, y, channel)`.
  template <typename Value>
  TestImage& Fill(Value value) {
    T* sample = memory_.data();
    for (int y = 0; y < height_; ++y, sample = y < height_ ? sample + kGap : nullptr) {
      for (int x = 0; x < width_; ++x) {
        for (int channel = 0; channel < channels_; ++channel) *sample++ = static_cast<T>(value(x, y, channel));
      }
    }
    return *this;
  }

  ImageView<T> View() { return {memory_.data(), width_, height_, channels_, Stride()}; }
  ImageView<const T> Read() const { return {memory_.data(), width_, height_, channels_, Stride()}; }

  /// The samples row by row.
  std::vector<int> Samples() const {
    std::vector<int> samples;
    for (int y = 0; y < height_; ++y) samples.insert(samples.end(), Read().Row(y), Read().Pixel(width_, y));
    return samples;
  }

  std::vector<int> Pixel(int x, int y) const { return {Read().Pixel(x, y), Read().Pixel(x + 1, y)}; }

  bool GapsAreIntact() const {
    for (int y = 0; y + 1 < height_; ++y) {
      if (std::count(Read().Pixel(width_, y), Read().Row(y + 1), kMark) != kGap) return false;
    }
    return true;
  }

  testing::AssertionResult Matches(const TestImage& expected) const {
    if (memory_ == expected.memory_) return testing::AssertionSuccess();
    const auto [own, other] = std::ranges::mismatch(memory_, expected.memory_);
    const auto index = own - memory_.begin();
    return testing::AssertionFailure() << "row " << index / Stride() << ", sample " << index % Stride() << " is "
                                       << +*own << " instead of " << +*other;
  }

 private:
  static constexpr int kGap = 3;

  int Stride() const { return width_ * channels_ + kGap; }

  int width_;
  int height_;
  int channels_;
  std::vector<T> memory_;
};

using Image8 = TestImage<uint8_t>;
using Image16 = TestImage<uint16_t>;
using Samples = std::vector<int>;

}  // namespace orvex
