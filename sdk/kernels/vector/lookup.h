// The vector forms of lookup.cpp: see each_target.h.
//
// Only tables of 256 bytes have them. A byte shuffle looks up sixteen entries, so sixteen shuffles by the low nibble
// and a choice among them by the high one cover a table. That beats single look-ups from 32 lanes on.

using Bytes = ScalableTag<uint8_t>;
using ByteVec = Vec<Bytes>;

constexpr bool kShufflesPay = kLanes<Bytes> >= 32;

/// A table as the operands of its sixteen shuffles.
class ShuffleTable {
 public:
  HWY_INLINE explicit ShuffleTable(const uint8_t* entries) {
#pragma GCC unroll 16
    for (int part = 0; part < kParts; ++part) parts_[part] = LoadDup128(Bytes(), entries + part * kPartEntries);
  }

  /// Looks each lane up, modulo their size, in the `kCount` parts from `kFirst` on.
  template <int kFirst = 0, int kCount = 16>
  HWY_INLINE ByteVec operator()(ByteVec index) const {
    if constexpr (kCount == 1) {
      return TableLookupBytes(parts_[kFirst], And(index, Splat(Bytes(), kPartEntries - 1)));
    } else {
      constexpr int kHalf = kCount / 2;
      return IfThenElse(TestBit(index, Splat(Bytes(), kHalf * kPartEntries)), operator()<kFirst + kHalf, kHalf>(index),
                                                                              operator()<kFirst, kHalf>(index));
    }
  }

 private:
  static constexpr int kParts = 16;
  static constexpr int kPartEntries = 16;

  ByteVec parts_[kParts];
};

inline int TableRow(const uint8_t* source, uint8_t* out, int count, int channels, const uint8_t* table) {
  const ShuffleTable lookUp(table);
  const auto fourth = FourthChannel(Bytes(), channels);
  int i = 0;
  for (; kShufflesPay && i + kLanes<Bytes> <= count; i += kLanes<Bytes>) {
    StoreColors(lookUp(LoadU(Bytes(), source + i)), Bytes(), fourth, channels, out + i);
  }
  return i;
}

/// Sorts the samples of two vectors into one of even and one of odd columns. Doing it again puts them back.
HWY_INLINE void ExchangeColumns(ByteVec& a, ByteVec& b) {
  const ScalableTag<uint16_t> pairs;
  const ByteVec even = OddEven(BitCast(Bytes(), ShiftLeft<8>(BitCast(pairs, b))), a);
  b = OddEven(b, BitCast(Bytes(), ShiftRight<8>(BitCast(pairs, a))));
  a = even;
}

inline int SiteTablesRow(const uint8_t* raw, uint8_t* out, int width, const uint8_t* evenTable,
                         const uint8_t* oddTable) {
  constexpr int kStep = 2 * kLanes<Bytes>;
  const ShuffleTable even(evenTable);
  const ShuffleTable odd(oddTable);
  int x = 0;
  for (; kShufflesPay && x + kStep <= width; x += kStep) {
    ByteVec a = LoadU(Bytes(), raw + x);
    ByteVec b = LoadU(Bytes(), raw + x + kLanes<Bytes>);
    ExchangeColumns(a, b);
    a = even(a);
    b = odd(b);
    ExchangeColumns(a, b);
    StoreU(a, Bytes(), out + x);
    StoreU(b, Bytes(), out + x + kLanes<Bytes>);
  }
  return x;
}

inline int PixelTablesRow(uint8_t* row, int width, int channels, std::array<int, 3> sources,
                          std::array<const uint8_t*, 3> tables) {
  const ShuffleTable lookUp[] = {ShuffleTable(tables[0]), ShuffleTable(tables[1]), ShuffleTable(tables[2])};
  int x = 0;
  for (; kShufflesPay && x + kLanes<Bytes> <= width; x += kLanes<Bytes>) {
    const auto [first, second, third] = LoadPixels(Bytes(), row + x * channels, channels);
    const ByteVec index[] = {first, second, third};
    const Planes<ByteVec> mapped{lookUp[0](index[sources[0]]), lookUp[1](index[sources[1]]),
                                 lookUp[2](index[sources[2]])};
    StorePixels(mapped, row + x * channels, channels);
  }
  return x;
}
