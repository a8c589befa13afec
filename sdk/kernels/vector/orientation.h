// The vector form of orientation.cpp: see each_target.h.

template <class D>
HWY_INLINE Vec<D> Reversed(D d, Vec<D> lanes) {
  if constexpr (sizeof(TFromD<D>) == 1) {
    // The byte shuffle stays inside each 16-byte block, so the table reverses every block and
    // ReverseBlocks then reverses their order. With 32 lanes, byte 0 goes to 15 and then to 31.
    alignas(16) static constexpr uint8_t kBackwards[] = {15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
    return ReverseBlocks(d, TableLookupBytes(lanes, LoadDup128(d, kBackwards)));
  } else {
    return Reverse(d, lanes);
  }
}

// Separates the channels first, so that pixels change places while the channels inside each keep
// their order.
template <class D>
HWY_INLINE Planes<Vec<D>> LoadReversed(D d, const TFromD<D>* from) {
  const auto [first, second, third] = LoadPixels(d, from, kColorChannels);
  return {Reversed(d, first), Reversed(d, second), Reversed(d, third)};
}

/// Mirrors pixels that are each one lane of type `Pixel`.
template <typename Pixel>
int MirrorLanes(uint8_t* row, int width) {
  using D = ScalableTag<Pixel>;
  const Repartition<uint8_t, D> bytes;
  int x = 0;
  // The two vectors must not overlap. With 16 lanes and a width of 40 one turn runs, as 32 <= 40
  // but 64 is not, and the middle 8 pixels are left.
  for (; 2 * (x + kLanes<D>) <= width; x += kLanes<D>) {
    uint8_t* left = row + x * sizeof(Pixel);
    uint8_t* right = row + (width - x - kLanes<D>)*sizeof(Pixel);
    // Both ends are loaded before either store, because each store overwrites the other's source.
    const auto fromLeft = BitCast(D(), LoadU(bytes, left));
    const auto fromRight = BitCast(D(), LoadU(bytes, right));
    StoreU(BitCast(bytes, Reversed(D(), fromRight)), bytes, left);
    StoreU(BitCast(bytes, Reversed(D(), fromLeft)), bytes, right);
  }
  return x;
}

/// Works inward from both ends, and returns the pixels done at each.
template <Sample T>
int MirrorRow(T* row, int width, int channels) {
  if (channels == 1) return MirrorLanes<T>(reinterpret_cast<uint8_t*>(row), width);
  // A whole pixel is one lane here, so its fourth channel moves with it.
  if (channels == 4) return MirrorLanes<hwy::UnsignedFromSize<4 * sizeof(T)>>(reinterpret_cast<uint8_t*>(row), width);

  using D = ScalableTag<T>;
  int x = 0;
  for (; 2 * (x + kLanes<D>) <= width; x += kLanes<D>) {
    T* left = row + x * kColorChannels;
    T* right = row + (width - x - kLanes<D>)*kColorChannels;
    const auto fromLeft = LoadReversed(D(), left);
    StorePixels(LoadReversed(D(), right), left, kColorChannels);
    StorePixels(fromLeft, right, kColorChannels);
  }
  return x;
}
