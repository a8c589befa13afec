#pragma once

#include "sdk/kernels/image_view.h"
#include "sdk/kernels/simd.h"

// Arithmetic on single samples, and copies between layouts. Views that are passed together have the same size.
// Unless it says so, no kernel changes row padding or a fourth channel.

namespace orvex {

/// Subtracts a black level or a zero offset from a one-channel frame, stopping at 0.
template <Sample T>
void SubtractLevel(ImageView<T> frame, int level, Simd simd);

/// Turns each sample v into max - v.
template <Sample T>
void Negative(ImageView<T> image, int bitDepth, Simd simd);

/// Shifts a one-channel frame left, or right if `shift` is negative.
void ShiftBits16(ImageView<uint16_t> frame, int shift, Simd simd);

/// Keeps the top eight of `bitDepth` bits. Both images have the same channels.
void ConvertOutput16To8(ImageView<const uint16_t> source, ImageView<uint8_t> out, int bitDepth, Simd simd);

/// Copies a one-channel frame into each colour channel of `out`, and clears a fourth.
template <Sample T>
void MonoToOutput(ConstView<T> mono, ImageView<T> out, Simd simd);

/// Copies an image. With the same channels on both sides all are copied; between three and four, the first three.
template <Sample T>
void CopyImage(ConstView<T> source, ImageView<T> out);

}  // namespace orvex
