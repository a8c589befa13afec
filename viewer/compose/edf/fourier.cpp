/*
 * Plans and runs single-precision FFTW transforms. A plan is made on scratch arrays that are freed
 * on return and then run on the caller's arrays, which must match it in size, alignment and
 * in-place or two-array layout. Making and destroying plans share one lock because the planner
 * keeps global state; running a plan takes no lock.
 */
#include "viewer/compose/edf/fourier.h"

#include <mutex>
#include <thread>

namespace skylarq::edf {
namespace {

std::mutex& PlannerLock() {
  static std::mutex lock;
  return lock;
}

// Called under the planner's lock, once.
void StartThreads() {
  // The static initialiser runs once, ahead of the first plan, because the thread count applies
  // only to plans made after it. A processor count of 0 (unknown) or 1, or a failed thread start,
  // leaves planning at one thread.
  static const bool started = [] {
    const unsigned processors = std::thread::hardware_concurrency();
    if (processors > 1 && fftwf_init_threads() != 0) fftwf_plan_with_nthreads(static_cast<int>(processors));
    return true;
  }();
  (void)started;
}

fftwf_complex* Raw(std::complex<float>* values) { return reinterpret_cast<fftwf_complex*>(values); }

}  // namespace

FftwBuffer<std::complex<float>> AllocateComplex(size_t count) {
  return FftwBuffer<std::complex<float>>(reinterpret_cast<std::complex<float>*>(fftwf_alloc_complex(count)));
}

FftwBuffer<float> AllocateReal(size_t count) { return FftwBuffer<float>(fftwf_alloc_real(count)); }

// Destroying a plan changes the same planner state as making one. The lock is not recursive, so
// releasing a plan while holding it would deadlock.
void PlanDestroy::operator()(fftwf_plan plan) const {
  const std::lock_guard lock(PlannerLock());
  fftwf_destroy_plan(plan);
}

Plan PlanComplex(int width, int height, int sign) {
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  // FFTW_ESTIMATE leaves the scratch arrays untouched, so they need no contents.
  const FftwBuffer<std::complex<float>> in = AllocateComplex(count);
  const FftwBuffer<std::complex<float>> out = AllocateComplex(count);
  if (!in || !out) return nullptr;
  const std::lock_guard lock(PlannerLock());
  StartThreads();
  // FFTW takes the slowest-varying dimension first, hence height before width.
  return Plan(fftwf_plan_dft_2d(height, width, Raw(in.get()), Raw(out.get()), sign, FFTW_ESTIMATE));
}

void Execute(const Plan& plan, std::complex<float>* in, std::complex<float>* out) {
  fftwf_execute_dft(plan.get(), Raw(in), Raw(out));
}

namespace {

Plan PlanReal(int lines, int length, bool forward) {
  // A line of 6 values becomes 6 / 2 + 1 = 4 complex ones, so each line needs 8 floats.
  const FftwBuffer<float> scratch = AllocateReal(static_cast<size_t>(lines) * 2 * static_cast<size_t>(length / 2 + 1));
  if (!scratch) return nullptr;
  auto* spectrum = reinterpret_cast<fftwf_complex*>(scratch.get());
  const std::lock_guard lock(PlannerLock());
  StartThreads();
  return Plan(forward ? fftwf_plan_dft_r2c_2d(lines, length, scratch.get(), spectrum, FFTW_ESTIMATE)
                      : fftwf_plan_dft_c2r_2d(lines, length, spectrum, scratch.get(), FFTW_ESTIMATE));
}

}  // namespace

Plan PlanRealForward(int lines, int length) { return PlanReal(lines, length, true); }

Plan PlanRealInverse(int lines, int length) { return PlanReal(lines, length, false); }

void ExecuteForward(const Plan& plan, float* values) {
  fftwf_execute_dft_r2c(plan.get(), values, reinterpret_cast<fftwf_complex*>(values));
}

void ExecuteInverse(const Plan& plan, float* values) {
  fftwf_execute_dft_c2r(plan.get(), reinterpret_cast<fftwf_complex*>(values), values);
}

}  // namespace skylarq::edf
