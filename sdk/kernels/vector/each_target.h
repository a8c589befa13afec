#pragma once

// Compiles the file that ORVEX_VECTOR_SOURCE names once for each instruction set, and picks among the copies.
//
// A vector form is a function over a row, or part of one. It handles as many whole vectors from the start as it can
// and returns how far it got. The plain form, which is the definition, does the rest: all of it when there are no
// vectors to be had. So ragged ends need no code of their own, and nothing beyond them is touched.
//
// The source is included inside a namespace, after vector/ops.h. Whatever else it needs is included before this file.

// Processors without SSE4 or NEON run the plain forms, which leaves nothing for Highway's own scalar target to do.
#define HWY_WANT_SSE4 1
#define HWY_DISABLED_TARGETS (HWY_SSSE3 | HWY_SVE | HWY_SVE2 | HWY_SVE_256 | HWY_SVE2_128)
#define HWY_TARGET_INCLUDE "sdk/kernels/vector/one_target.h"

#include <hwy/foreach_target.h>

#include HWY_TARGET_INCLUDE  // The loop above leaves out the last target.
#include "sdk/kernels/simd.h"

namespace orvex {

/// The copy of a vector form that suits the processor. Where there is none, calling it does nothing and returns 0.
template <typename Function>
class VectorForm {
 public:
  VectorForm(Simd simd, Function avx512, Function avx2, Function sse4, Function neon) {
    const int bits = VectorBits(simd);
    if (bits == 512) function_ = avx512;
    if (bits == 256) function_ = avx2;
    if (bits == 128) function_ = sse4 != nullptr ? sse4 : neon;
  }

  template <typename... Args>
  int operator()(const Args&... args) const {
    return function_ != nullptr ? function_(args...) : 0;
  }

 private:
  Function function_ = nullptr;
};

}  // namespace orvex

#define ORVEX_VECTOR_FORM(simd, name)                                                                  \
  VectorForm<decltype(&HWY_STATIC_DISPATCH(name))>(simd, HWY_CHOOSE_AVX3(name), HWY_CHOOSE_AVX2(name), \
                                                   HWY_CHOOSE_SSE4(name), HWY_CHOOSE_NEON(name))
