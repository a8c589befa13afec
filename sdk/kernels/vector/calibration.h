// The vector forms of calibration.cpp: see each_target.h.

template <Sample T>
int GainRow(T* row, const uint32_t* gains, int width, int limit) {
  const RebindToUnsigned<Ints> words;
  int x = 0;
  for (; x + kLanes<Ints> <= width; x += kLanes<Ints>) {
    const auto product = ShiftRight<kFfcGainBits>(LoadWide(words, row + x) * LoadU(words, gains + x));
    StoreNarrow(Min(BitCast(Ints(), product), Splat(Ints(), limit)), row + x);
  }
  return x;
}

template <Sample T>
int DarkRow(T* row, const T* dark, int width) {
  using D = ScalableTag<T>;
  int x = 0;
  for (; x + kLanes<D> <= width; x += kLanes<D>) {
    StoreU(SaturatedSub(LoadU(D(), row + x), LoadU(D(), dark + x)), D(), row + x);
  }
  return x;
}

template <Sample T>
int OffsetRow(T* row, const int32_t* offsets, int width, int limit) {
  int x = 0;
  for (; x + kLanes<Ints> <= width; x += kLanes<Ints>) {
    // An offset from a file can be anything; one below -limit saturates all the same, and now cannot overflow.
    const IntVec offset = Max(LoadU(Ints(), offsets + x), Splat(Ints(), -limit));
    StoreNarrow(ClampSamples(LoadWide(Ints(), row + x) - offset, limit), row + x);
  }
  return x;
}
