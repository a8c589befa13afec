#pragma once

#include <array>

#include "sdk/kernels/image_view.h"
#include "sdk/kernels/simd.h"
#include "sdk/kernels/worker_pool.h"

namespace orvex {

inline constexpr int kMaxUsmRadius = 10;
inline constexpr int kMaxUsmStrength = 500;

struct UsmParams {
  int strength = 0;   ///< In percent, up to `kMaxUsmStrength`; 0 does nothing.
  int radius = 2;     ///< From 1 to `kMaxUsmRadius`.
  int threshold = 0;  ///< Differences up to this size are left alone.
};

using BlurKernel = std::array<double, 2 * kMaxUsmRadius + 1>;

/// The 2 * `radius` + 1 weights of a Gaussian, which add up to one.
BlurKernel MakeBlurKernel(int radius);

/// Moves each colour sample away from its blurred value, in place. Needs a few rows of scratch a thread, and no copy
/// of the image.
template <Sample T>
void UnsharpMask(ImageView<T> image, const UsmParams& params, int bitDepth, WorkerPool& pool, Simd simd);

}  // namespace orvex
