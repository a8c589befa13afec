#pragma once

namespace orvex {

/// The widest vectors that a kernel may use, if the processor has them. Every choice gives the same bytes.
enum class Simd {
  Off,  ///< Only the plain form.
  Bits128,
  Bits256,
  On,  ///< The best there is.
};

constexpr Simd SimdIf(bool allowed) { return allowed ? Simd::On : Simd::Off; }

/// The width of the vectors that `simd` leads to on this processor; 0 for none.
int VectorBits(Simd simd);

}  // namespace orvex
