#pragma once

#include <cstdint>

namespace orvex {

inline constexpr double kClarityRefused = -1.0;

/// A measure of focus: the variance of the brightness in a rectangle of a B, G, R or grey bitmap with padded rows.
///
/// `bits` is 8, 24 or 32 for 8-bit samples, and 16, 30, 33, 36, 42, 48 or 64 for 16-bit ones. Any other value, no
/// image, or a rectangle that is smaller than 2 x 2 or not inside the image gives `kClarityRefused`.
double CalcClarityFactor(const void* image, int bits, uint32_t width, uint32_t height, uint32_t left, uint32_t top,
                         uint32_t rectWidth, uint32_t rectHeight);

/// The same over the middle fifth of each side.
double CalcClarityFactor(const void* image, int bits, uint32_t width, uint32_t height);

}  // namespace orvex
