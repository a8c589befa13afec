#pragma once

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <random>

#include "viewer/libs/pixwerk/views.h"

namespace skylarq::pixwerk {

/// An image of `bits` significant bits a sample (8 to 16) and one or three channels, each sample from `level(x, y,
/// channel)` with channel 0 blue.
template <typename Level>
ImageDib MakeImage(int width, int height, int bits, int channels, Level&& level) {
  const int bitCount = bits <= 8 ? 8 * channels : bits * channels;
  ImageDib image = ImageDib::Create(width, height, {bitCount});
  cv::Mat samples = MatView(image);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < channels; ++c) {
        const int value = level(x, y, c);
        if (bits > 8)
          samples.ptr<uint16_t>(y)[x * channels + c] = static_cast<uint16_t>(value);
        else
          samples.ptr<uint8_t>(y)[x * channels + c] = static_cast<uint8_t>(value);
      }
  return image;
}

/// Uniform noise over the whole depth.
inline ImageDib NoiseImage(int width, int height, int bits, int channels, unsigned seed = 7) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> level(0, (1 << bits) - 1);
  return MakeImage(width, height, bits, channels, [&](int, int, int) { return level(random); });
}

/// Whether two images hold the same bytes in their rows.
inline bool SameSamples(const ImageDib& a, const ImageDib& b) {
  if (a.Size() != b.Size() || a.Format() != b.Format()) return false;
  return cv::norm(MatView(a), MatView(b), cv::NORM_INF) == 0;
}

}  // namespace skylarq::pixwerk
