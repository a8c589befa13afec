#pragma once

#include <fftw3.h>

#include <complex>
#include <memory>

namespace skylarq::edf {

struct FftwFree {
  void operator()(void* block) const { fftwf_free(block); }
};
template <typename T>
using FftwBuffer = std::unique_ptr<T[], FftwFree>;

/// Aligned for the transforms; null when memory is short.
FftwBuffer<std::complex<float>> AllocateComplex(size_t count);
FftwBuffer<float> AllocateReal(size_t count);

struct PlanDestroy {
  void operator()(fftwf_plan plan) const;
};
using Plan = std::unique_ptr<std::remove_pointer_t<fftwf_plan>, PlanDestroy>;

/// A complex 2-D transform of `height` rows of `width`, from one array into another, to be executed on any arrays of
/// that size from `AllocateComplex`. Planning is not thread-safe in the library, so every plan is made under one lock;
/// the transforms use every processor. Null when the library refuses.
Plan PlanComplex(int width, int height, int sign);

/// Runs a plan of `PlanComplex` from `in` to `out`.
void Execute(const Plan& plan, std::complex<float>* in, std::complex<float>* out);

/// In-place real transforms of `lines` lines of `length` values, each line padded to 2 x (length / 2 + 1) floats: the
/// forward one leaves lines x (length / 2 + 1) complex values, the inverse takes them back (unscaled). To be executed
/// on any array of that size from `AllocateReal`. Null when the library refuses.
Plan PlanRealForward(int lines, int length);
Plan PlanRealInverse(int lines, int length);

/// Runs a plan of `PlanRealForward` or `PlanRealInverse` on `values`, in place.
void ExecuteForward(const Plan& plan, float* values);
void ExecuteInverse(const Plan& plan, float* values);

}  // namespace skylarq::edf
