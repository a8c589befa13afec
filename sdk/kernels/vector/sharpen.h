// The vector forms of sharpen.cpp: see each_target.h.

/// A full set of whole weights, summed in lanes twice as wide as a sample. `kTaps` is the number of taps when it is
/// known here, which lets every weight and source stay in a register: a store of bytes could change either, as far as
/// the compiler knows. 0 takes the number from `taps`.
template <int kTaps, Sample T>
int WholeMeanRow(const Taps<T>& taps, const WholeKernel& whole, T* out, int count) {
  using D = Roomy<T>;
  const D d;
  const Vec<D> half = Splat(d, (1 << whole.shift) / 2);
  const int shift = whole.shift;
  int i = 0;
  if constexpr (kTaps != 0) {
    std::array<const T*, kTaps> sources;
    std::array<Vec<D>, kTaps> weights;
#pragma GCC unroll 8
    for (int tap = 0; tap < kTaps; ++tap) {
      sources[tap] = taps.sources[tap];
      weights[tap] = Splat(d, whole.weights[tap]);
    }
    for (; i + kLanes<D> <= count; i += kLanes<D>) {
      Vec<D> sum = half;
#pragma GCC unroll 8
      for (int tap = 0; tap < kTaps; ++tap) sum = sum + LoadWide(d, sources[tap] + i) * weights[tap];
      StoreNarrow(ShiftRightSame(sum, shift), out + i);
    }
  } else {
    for (; i + kLanes<D> <= count; i += kLanes<D>) {
      Vec<D> sum = half;
      for (int tap = 0; tap < taps.count; ++tap) {
        sum = sum + LoadWide(d, taps.sources[tap] + i) * Splat(d, whole.weights[tap]);
      }
      StoreNarrow(ShiftRightSame(sum, shift), out + i);
    }
  }
  return i;
}

/// Whole weights come from the smallest radii, so those get loops of their own.
template <Sample T>
int WholeMeanRow(const Taps<T>& taps, const WholeKernel& whole, T* out, int count) {
  switch (taps.count) {
    case 3: return WholeMeanRow<3>(taps, whole, out, count);
    case 5: return WholeMeanRow<5>(taps, whole, out, count);
    case 7: return WholeMeanRow<7>(taps, whole, out, count);
    default: return WholeMeanRow<0>(taps, whole, out, count);
  }
}

template <Sample T>
int WeightedMeanRow(const Taps<T>& taps, const WholeKernel& whole, T* out, int count) {
  if (taps.count == whole.taps) return WholeMeanRow(taps, whole, out, count);
  int i = 0;
#if HWY_HAVE_FLOAT64
  if (count < kLanes<Ints>) return 0;  // A pixel at an edge: not worth the copy below.
  // Copies that no store to `out` can change, as far as the compiler knows, so that it need not read them again.
  const Taps<T> own = taps;
  const bool divide = own.total != 1.0;
  // Two vectors at a time share the reading of each tap's source and weight; each lane still adds its products in
  // the order of the taps.
  constexpr int kLanes2 = 2 * kLanes<Ints>;
  for (; i + kLanes2 <= count; i += kLanes2) {
    Doubles first = Doubles::Load(own.sources[0] + i) * own.weights[0];
    Doubles second = Doubles::Load(own.sources[0] + i + kLanes<Ints>) * own.weights[0];
    for (int tap = 1; tap < own.count; ++tap) {
      first = first + Doubles::Load(own.sources[tap] + i) * own.weights[tap];
      second = second + Doubles::Load(own.sources[tap] + i + kLanes<Ints>) * own.weights[tap];
    }
    if (divide) {
      first = first / own.total;
      second = second / own.total;
    }
    StoreNarrow((first + 0.5).Truncated(), out + i);
    StoreNarrow((second + 0.5).Truncated(), out + i + kLanes<Ints>);
  }
  for (; i + kLanes<Ints> <= count; i += kLanes<Ints>) {
    Doubles sum = Doubles::Load(own.sources[0] + i) * own.weights[0];
    for (int tap = 1; tap < own.count; ++tap) sum = sum + Doubles::Load(own.sources[tap] + i) * own.weights[tap];
    if (divide) sum = sum / own.total;
    StoreNarrow((sum + 0.5).Truncated(), out + i);
  }
#endif
  return i;
}

template <Sample T>
int CombineRow(T* row, const T* blurred, int count, int channels, int amount, int threshold, int limit) {
  if constexpr (sizeof(T) == 1) {
    // Differences of bytes fit 16-bit lanes, and so does the push if the amount is taken in two parts:
    // (d * amount) >> 7 = d * (amount >> 7) + ((d * (amount & 127)) >> 7), since the first term loses no bits.
    // A threshold beyond any difference, or below zero, acts as the nearest value that 16 bits hold.
    static_assert(255 * (1 + (kMaxUsmStrength * (1 << kAmountBits) / 100 >> kAmountBits)) + 255 <=
                  std::numeric_limits<int16_t>::max());
    using D = Roomy<T>;
    const D d;
    const auto fourth = FourthChannel(d, channels);
    const Vec<D> whole = Splat(d, amount >> kAmountBits);
    const Vec<D> part = Splat(d, amount & ((1 << kAmountBits) - 1));
    const Vec<D> least = Splat(d, std::clamp(threshold, -1, int{std::numeric_limits<int16_t>::max()}));
    int i = 0;
    for (; i + kLanes<D> <= count; i += kLanes<D>) {
      const Vec<D> own = LoadWide(d, row + i);
      const Vec<D> difference = own - LoadWide(d, blurred + i);
      const Vec<D> push = difference * whole + ShiftRight<kAmountBits>(difference * part);
      const Vec<D> sharpened = own + IfThenElseZero(Gt(Abs(difference), least), push);
      StoreNarrow(IfThenElse(fourth, own, ClampSamples(sharpened, limit)), row + i);
    }
    return i;
  } else {
    const auto fourth = FourthChannel(Ints(), channels);
    int i = 0;
    for (; i + kLanes<Ints> <= count; i += kLanes<Ints>) {
      const IntVec own = LoadWide(Ints(), row + i);
      const IntVec difference = own - LoadWide(Ints(), blurred + i);
      const IntVec push = ShiftRight<kAmountBits>(difference * Splat(Ints(), amount));
      const IntVec sharpened = own + IfThenElseZero(Gt(Abs(difference), Splat(Ints(), threshold)), push);
      StoreNarrow(IfThenElse(fourth, own, ClampSamples(sharpened, limit)), row + i);
    }
    return i;
  }
}
