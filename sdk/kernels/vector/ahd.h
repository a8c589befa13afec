// The vector forms of demosaic/ahd.cpp: see each_target.h.

#include "sdk/kernels/vector/sites.h"

// Builds two full-colour guesses of a mosaic row, one with green interpolated along the row and
// one along the column, and picks between them pixel by pixel. AhdGreenRow makes both greens,
// AhdColorRow adds the other two colours to a guess, AhdYuvRow converts to luma and chroma,
// AhdVoteRow compares how even the guesses are, and AhdChooseRow settles it by the votes around
// each pixel. The row functions do whole vectors only and return the number of pixels done, which
// leaves the remainder to the caller.
template <class D, Sample T>
HWY_INLINE Vec<D> FilteredGreen(const SiteWindow<D, T>& s, int dy, int dx, int limit) {
  // Each term is shifted before the sum, which fixes the rounding: neighbours 101 and 103, centre
  // 80 and outer samples 60 and 61 give 50 + 51 + 40 - 15 - 15 = 111, where shifting the sums
  // would give 112.
  return ClampSamples(ShiftRight<1>(s(-dy, -dx)) + ShiftRight<1>(s(dy, dx)) + ShiftRight<1>(s(0, 0)) -
                          ShiftRight<2>(s(2 * dy, 2 * dx)) - ShiftRight<2>(s(-2 * dy, -2 * dx)),
                      limit);
}

template <Sample T>
int AhdGreenRow(MosaicRow<T> row, T* alongRow, T* alongColumn, int end) {
  using D = Roomy<T>;
  int x = kBorder;
  for (; SitesFit<D>(x, end); x += kSitePixels<D>) {
    const auto s = ColorSites<D>(row.raw, row, x);
    const auto measured = GreenSites<D>(row.raw, row, x)(0, 0);
    StoreSites(FilteredGreen(s, 0, 1, row.limit), measured, row, alongRow + x);
    StoreSites(FilteredGreen(s, 1, 0, row.limit), measured, row, alongColumn + x);
  }
  return x - kBorder;
}

/// The colour differences of two opposite neighbours, each divided by 2^kBits.
template <int kBits, class D, Sample T>
HWY_INLINE Vec<D> Shares(const SiteWindow<D, T>& s, const SiteWindow<D, T>& g, int dy, int dx) {
  return DivideByPowerOfTwo<kBits>(s(dy, dx) - g(dy, dx)) + DivideByPowerOfTwo<kBits>(s(-dy, -dx) - g(-dy, -dx));
}

// Interpolates differences from green, then adds the green back. `greens` must already hold the
// rows above and below, which the vertical and diagonal neighbours need.
template <Sample T>
int AhdColorRow(MosaicRow<T> row, RowWindow<T> greens, T* rowColor, T* otherColor, int end) {
  using D = Roomy<T>;
  int x = kBorder;
  for (; SitesFit<D>(x, end); x += kSitePixels<D>) {
    const auto colorRaw = ColorSites<D>(row.raw, row, x);
    const auto colorGreen = ColorSites<D>(greens, row, x);
    const auto diagonal =
        colorGreen(0, 0) + Shares<2>(colorRaw, colorGreen, 1, 1) + Shares<2>(colorRaw, colorGreen, 1, -1);

    const auto s = GreenSites<D>(row.raw, row, x);
    const auto g = GreenSites<D>(greens, row, x);
    StoreSites(colorRaw(0, 0), ClampSamples(g(0, 0) + Shares<1>(s, g, 0, 1), row.limit), row, rowColor + x);
    StoreSites(ClampSamples(diagonal, row.limit), ClampSamples(g(0, 0) + Shares<1>(s, g, 1, 0), row.limit), row,
               otherColor + x);
  }
  return x - kBorder;
}

// Without 64-bit float vectors the body is empty, and 0 says that no pixel was done. The row
// starts at column 0, not at `kBorder`.
template <Sample T>
int AhdYuvRow([[maybe_unused]] PlaneRows<T> rgb, [[maybe_unused]] PlaneRows<T> yuv, [[maybe_unused]] int width,
              [[maybe_unused]] int limit) {
  int x = 0;
#if HWY_HAVE_FLOAT64
  for (; x + kLanes<Ints> <= width; x += kLanes<Ints>) {
    const Doubles red = Doubles::Load(rgb[0] + x);
    const Doubles green = Doubles::Load(rgb[1] + x);
    const Doubles blue = Doubles::Load(rgb[2] + x);
#pragma GCC unroll 3
    for (size_t plane = 0; plane < yuv.size(); ++plane) {
      const YuvWeights& weights = kYuvWeights[plane];
      const Doubles value =
          red * weights.red + green * weights.green + blue * weights.blue + weights.ScaledOffset(limit);
      StoreNarrow(ClampSamples(value.Truncated(), limit), yuv[plane] + x);
    }
  }
#endif
  return x;
}

using Words = RebindToUnsigned<Ints>;
using WordVec = Vec<Words>;

/// How a neighbour differs from a pixel. A squared distance too large for a lane is held as the largest there is,
/// which is beyond every threshold as well.
struct Differences {
  IntVec luma;
  WordVec chromaSquared;
};

template <Sample T>
HWY_INLINE Differences Compare(const YuvWindow<T>& yuv, int x, int dy, int dx) {
  const auto change = [&](const RowWindow<T>& plane)
                          HWY_ATTR { return LoadWide(Ints(), plane[dy] + x + dx) - LoadWide(Ints(), plane[0] + x); };
  const WordVec cb = BitCast(Words(), change(yuv.cb));
  const WordVec cr = BitCast(Words(), change(yuv.cr));
  // Not(a) is the room left above a, so the sum stops at 2^32 - 1 and cannot wrap. Two differences
  // of 65535 square to 4294836225 each; the second is cut to 131070.
  return {Abs(change(yuv.y)), cb * cb + Min(cr * cr, Not(cb * cb))};
}

/// The largest square that is not above `value`, of a root that fits a sample.
template <Sample T>
HWY_INLINE WordVec SquareBelow(WordVec value) {
  constexpr uint32_t kLargestRoot = std::numeric_limits<T>::max();
  const RebindToFloat<Ints> floats;
  // Keeps the square of the guess within 32 bits: for 16-bit samples, 2^32 - 1 would lead to a
  // root of 65536, whose square wraps to 0.
  value = Min(value, Set(Words(), kLargestRoot * kLargestRoot));
  // Single precision misses the root by less than the bias, so the guess is right or one too large.
  const auto root = Sqrt(ConvertTo(floats, value)) + Set(floats, 0.25F);
  const WordVec guess = BitCast(Words(), ConvertTo(Ints(), root));
  // A true mask is minus one. For 15 the guess is 4, and 16 > 15 brings it down to 3, so the
  // result is 9.
  const WordVec exact = guess + VecFromMask(Words(), Gt(guess * guess, value));
  return exact * exact;
}

/// Minus one where a neighbour is out of reach.
HWY_INLINE IntVec Penalty(const Differences& neighbour, const Differences& reach) {
  const auto chromaFar = RebindMask(Ints(), Gt(neighbour.chromaSquared, reach.chromaSquared));
  return VecFromMask(Ints(), Or(Gt(neighbour.luma, reach.luma), chromaFar));
}

template <Sample T>
int AhdVoteRow(YuvWindow<T> byRow, YuvWindow<T> byColumn, T* votes, int end) {
  int x = kBorder;
  for (; x + kLanes<Ints> <= end; x += kLanes<Ints>) {
    const Differences left = Compare(byRow, x, 0, -1);
    const Differences right = Compare(byRow, x, 0, 1);
    const Differences up = Compare(byColumn, x, -1, 0);
    const Differences down = Compare(byColumn, x, 1, 0);
    // The reach is the smaller of the two guesses' largest steps along their own direction. Only
    // the reach's chroma is rounded down to a square, so a neighbour at 10 is beyond a reach made
    // from that same 10, which becomes 9.
    const Differences reach{
        Min(Max(left.luma, right.luma), Max(up.luma, down.luma)),
        SquareBelow<T>(Min(Max(left.chromaSquared, right.chromaSquared), Max(up.chromaSquared, down.chromaSquared)))};
    const IntVec ofRow = Penalty(left, reach) + Penalty(right, reach) + Penalty(Compare(byRow, x, -1, 0), reach) +
                         Penalty(Compare(byRow, x, 1, 0), reach);
    const IntVec ofColumn = Penalty(up, reach) + Penalty(down, reach) + Penalty(Compare(byColumn, x, 0, -1), reach) +
                            Penalty(Compare(byColumn, x, 0, 1), reach);
    // Penalties are negative counts from 0 to -4, so a vote above `kTiedVote` favours the row: one
    // far neighbour against three gives `kTiedVote` + 2.
    StoreNarrow(Splat(Ints(), kTiedVote) + ofRow - ofColumn, votes + x);
  }
  return x - kBorder;
}

template <Sample T>
int AhdChooseRow(RowWindow<T> votes, PlaneRows<T> byRow, PlaneRows<T> byColumn, T* out, int channels, int end) {
  using D = ScalableTag<T>;
  int x = kBorder;
  for (; x + kLanes<D> <= end; x += kLanes<D>) {
    const auto rowSum = [&](int dy) HWY_ATTR {
      return LoadU(D(), votes[dy] + x - 1) + LoadU(D(), votes[dy] + x) + LoadU(D(), votes[dy] + x + 1);
    };
    // The comparison is strict, so a tied block takes the column's guess.
    const auto rowWins = Gt(rowSum(-1) + rowSum(0) + rowSum(1), Splat(D(), kTiedBlock));
    const auto chosen = [&](int channel) HWY_ATTR {
      return IfThenElse(rowWins, LoadU(D(), byRow[channel] + x), LoadU(D(), byColumn[channel] + x));
    };
    StorePixels(Planes<Vec<D>>{chosen(0), chosen(1), chosen(2)}, out + x * channels, channels);
  }
  return x - kBorder;
}
