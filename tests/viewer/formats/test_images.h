#pragma once

#include "viewer/base/image.h"

namespace skylarq {

/// Noise over the whole range of a form of 8 bits or more, the same on each call.
inline ImageDib NoiseImage(int width, int height, ImageFormat format) {
  ImageDib image = ImageDib::Create(width, height, format);
  uint32_t state = 1;
  for (int y = 0; y < height; ++y) {
    for (int i = 0; i < width * image.Channels(); ++i) {
      state = state * 1664525 + 1013904223;
      const uint32_t sample = state >> (32 - image.SampleBits());
      if (image.SampleBits() > 8) {
        image.Row<uint16_t>(y)[i] = static_cast<uint16_t>(sample);
      } else {
        image.Row(y)[i] = static_cast<uint8_t>(sample);
      }
    }
  }
  return image;
}

/// One row of the 256 grey levels of 8 bits, from black on the left to white.
inline ImageDib GreyRamp() {
  constexpr int kLevels = 256;
  ImageDib ramp = ImageDib::Create(kLevels, 1, {8});
  for (int x = 0; x < kLevels; ++x) ramp.Row(0)[x] = static_cast<uint8_t>(x);
  return ramp;
}

}  // namespace skylarq
