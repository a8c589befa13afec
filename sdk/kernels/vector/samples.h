// The vector forms of samples.cpp: see each_target.h.

template <Sample T>
int SubtractLevelRow(T* row, int count, T level) {
  using D = ScalableTag<T>;
  int i = 0;
  for (; i + kLanes<D> <= count; i += kLanes<D>)
    StoreU(SaturatedSub(LoadU(D(), row + i), Set(D(), level)), D(), row + i);
  // Samples from the returned index on are untouched: with 16 lanes and a count of 35, the loop
  // ends at 32 and leaves three.
  return i;
}

template <Sample T>
int NegativeRow(T* row, int count, int channels, int limit) {
  using D = ScalableTag<T>;
  const auto fourth = FourthChannel(D(), channels);
  int i = 0;
  for (; i + kLanes<D> <= count; i += kLanes<D>) {
    // The subtraction wraps rather than saturates, so no inverted sample may exceed `limit`.
    StoreColors(Splat(D(), limit) - LoadU(D(), row + i), D(), fourth, channels, row + i);
  }
  return i;
}

inline int ShiftRow(uint16_t* row, int count, int left, int right) {
  using D = ScalableTag<uint16_t>;
  int i = 0;
  for (; i + kLanes<D> <= count; i += kLanes<D>) {
    // Bits pushed past the top of the 16-bit lane are lost: with shifts of 4 and 4, 0xF123 becomes
    // 0x1230 and then 0x0123.
    StoreU(ShiftRightSame(ShiftLeftSame(LoadU(D(), row + i), left), right), D(), row + i);
  }
  return i;
}

inline int NarrowRow(const uint16_t* source, uint8_t* out, int count, int channels, int shift) {
  using D = ScalableTag<uint16_t>;
  const Rebind<uint8_t, D> bytes;
  const auto fourth = FourthChannel(bytes, channels);
  int i = 0;
  for (; i + kLanes<D> <= count; i += kLanes<D>) {
    // TruncateTo keeps the low byte, so the shift must bring samples below 256: 0xABC shifted by 4
    // gives 0xAB.
    StoreColors(TruncateTo(bytes, ShiftRightSame(LoadU(D(), source + i), shift)), bytes, fourth, channels, out + i);
  }
  return i;
}

template <Sample T>
int SpreadGreyRow(const T* mono, T* out, int width, int channels) {
  using D = ScalableTag<T>;
  int x = 0;
  for (; x + kLanes<D> <= width; x += kLanes<D>) {
    const auto grey = LoadU(D(), mono + x);
    if (channels == kColorChannels) {
      StoreInterleaved3(grey, grey, grey, D(), out + x * channels);
    } else {
      // Interleaving writes all four samples, so the fourth becomes zero here.
      StoreInterleaved4(grey, grey, grey, Zero(D()), D(), out + x * channels);
    }
  }
  return x;
}
