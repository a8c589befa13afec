#pragma once

#include <array>
#include <cstdint>

#include "viewer/base/image.h"

namespace skylarq {

/// Grey values that tell every pixel apart: 10 * row + column + 1.
inline ImageDib NumberedGrey(int width, int height) {
  ImageDib image = ImageDib::Create(width, height, ImageFormat{8});
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) image.Row(y)[x] = static_cast<uint8_t>(10 * y + x + 1);
  }
  return image;
}

/// Blue, green and red of a pixel of a colour picture of 8 bits a channel.
inline std::array<int, 3> Pixel(const ImageDib& image, int x, int y) {
  const uint8_t* pixel = image.Row(y) + x * 3;
  return {pixel[0], pixel[1], pixel[2]};
}

}  // namespace skylarq
