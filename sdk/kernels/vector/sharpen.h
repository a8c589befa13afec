// The vector forms of sharpen.cpp: see each_target.h.

template <Sample T>
int WeightedMeanRow([[maybe_unused]] const Taps<T>& taps, [[maybe_unused]] T* out, [[maybe_unused]] int count) {
  int i = 0;
#if HWY_HAVE_FLOAT64
  for (; i + kLanes<Ints> <= count; i += kLanes<Ints>) {
    Doubles sum = Doubles::Load(taps.sources[0] + i) * taps.weights[0];
    for (int tap = 1; tap < taps.count; ++tap) sum = sum + Doubles::Load(taps.sources[tap] + i) * taps.weights[tap];
    if (taps.total != 1.0) sum = sum / taps.total;
    StoreNarrow((sum + 0.5).Truncated(), out + i);
  }
#endif
  return i;
}

template <Sample T>
int CombineRow(T* row, const T* blurred, int count, int channels, int amount, int threshold, int limit) {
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
