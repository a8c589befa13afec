#pragma once

#include <cstddef>
#include <cstdint>

#include "sdk/kernels/simd.h"

namespace orvex {

// Each of these expands a packed frame in place to one 16-bit sample a pixel, and moves the trailer from behind the
// packed bytes (rounded up to 16) to behind the samples. `data` must have room for the frame in either form. Pixels
// that do not fill a last group are not written.

void UnpackRaw10Pack(uint8_t* data, size_t trailerLength, int width, int height);
void UnpackRaw12Pack(uint8_t* data, size_t trailerLength, int width, int height, Simd simd);
void UnpackRaw14Pack(uint8_t* data, size_t trailerLength, int width, int height);

/// Crops a frame without row padding in place, and moves its trailer up behind what is left. Returns false, with
/// nothing moved, unless the rectangle lies inside the image.
bool CopyRect(uint8_t* data, int imageWidth, int imageHeight, int rectWidth, int rectHeight, int rectLeft, int rectTop,
              int bytesPerPixel, size_t trailerLength);

}  // namespace orvex
