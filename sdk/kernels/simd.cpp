#include "sdk/kernels/simd.h"

#include <hwy/targets.h>

namespace orvex {

int VectorBits(Simd simd) {
  // Debian's Highway for ARM32 never reports NEON, but what the compiler was told to assume needs no asking.
  static const int64_t supported = hwy::SupportedTargets() | HWY_STATIC_TARGET;
  if (simd >= Simd::On && (supported & HWY_AVX3) != 0) return 512;
  if (simd >= Simd::Bits256 && (supported & HWY_AVX2) != 0) return 256;
  if (simd >= Simd::Bits128 && (supported & (HWY_SSE4 | HWY_NEON)) != 0) return 128;
  return 0;
}

}  // namespace orvex
