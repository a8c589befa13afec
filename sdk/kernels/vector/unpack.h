// The vector form of unpack.cpp: see each_target.h.

/// Unpacks the first `pixels` pixels, a multiple of `kRaw12VectorPixels`, from the last to the first.
inline int UnpackRaw12Start(uint8_t* data, int pixels) {
  using Words = ScalableTag<uint16_t>;
  const Repartition<uint8_t, Words> bytes;
  static_assert(kRaw12VectorPixels % kLanes<Words> == 0);

  // Byte shuffles stay within 16 bytes, so first each such block is handed the twelve that it unpacks.
  alignas(64) static constexpr int32_t kSpread[] = {0, 1, 2, 2, 3, 4, 5, 5, 6, 7, 8, 8, 9, 10, 11, 11};
  alignas(16) static constexpr uint8_t kPairs[] = {0, 1, 1, 2, 3, 4, 4, 5, 6, 7, 7, 8, 9, 10, 10, 11};
  const auto spread = SetTableIndices(Ints(), kSpread);
  const auto pairs = LoadDup128(bytes, kPairs);

  for (ptrdiff_t first = pixels - kLanes<Words>; first >= 0; first -= kLanes<Words>) {
    const IntVec packed = TableLookupLanes(BitCast(Ints(), LoadU(bytes, data + first / 2 * 3)), spread);
    const auto words = BitCast(Words(), TableLookupBytes(BitCast(bytes, packed), pairs));
    StoreU(BitCast(bytes, OddEven(ShiftRight<4>(words), And(words, Splat(Words(), 0xFFF)))), bytes, data + 2 * first);
  }
  return pixels;
}
