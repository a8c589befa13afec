// The vector forms of demosaic/ppg.cpp: see each_target.h.

#include "sdk/kernels/vector/sites.h"

// Estimates green at the colour sites along the direction with the smallest gradient, and copies
// the measured green between them. Returns the pixels done from kBorder on, not a column.
template <Sample T>
int PpgGreenRow(MosaicRow<T> row, T* green, int end) {
  using D = Roomy<T>;
  int x = kBorder;
  for (; SitesFit<D>(x, end); x += kSitePixels<D>) {
    const auto s = ColorSites<D>(row.raw, row, x);
    auto least = Set(D(), std::numeric_limits<TFromD<D>>::max());
    auto best = Zero(D());
#pragma GCC unroll 4
    for (const auto& [dy, dx] : kGreenDirections) {
      const auto near = s(dy, dx);
      const auto opposite = s(-dy, -dx);
      const auto slope = s(0, 0) - s(2 * dy, 2 * dx);
      const auto gradient = Distance(near, opposite) + ShiftLeft<1>(Abs(slope));
      // `best` holds four times the estimate. With near 100, opposite 104, own sample 60 and 52
      // two sites away, the slope is 8 and 412 / 4 gives 103. On a tie the earlier direction
      // stays.
      best = IfThenElse(Lt(gradient, least), near + near + near + opposite + slope, best);
      least = Min(least, gradient);
    }
    // Which way a negative sum is rounded does not matter: it becomes 0.
    StoreSites(ClampSamples(ShiftRight<2>(best), row.limit), GreenSites<D>(row.raw, row, x)(0, 0), row, green + x);
  }
  return x - kBorder;
}

/// a * b / c for 0 <= a < c < 65536 and 0 <= b < 65536. Single precision comes within one of the quotient, and the
/// remainder, which is small even where the products wrap around, tells which way it is off.
HWY_INLINE IntVec MultiplyAndDivide(IntVec a, IntVec b, IntVec c) {
  const RebindToFloat<Ints> floats;
  const RebindToUnsigned<Ints> words;
  const IntVec guess = ConvertTo(Ints(), ConvertTo(floats, a) * ConvertTo(floats, b) / ConvertTo(floats, c));
  const IntVec remainder =
      BitCast(Ints(), BitCast(words, a) * BitCast(words, b) - BitCast(words, guess) * BitCast(words, c));
  // Adds -1 for a negative remainder and 1 for one of at least c. For 2 * 9 / 3, a guess of 5
  // leaves 3 and becomes 6; a guess of 7 leaves -3 and becomes 6 too.
  return guess + BroadcastSignBit(remainder) + IfThenZeroElse(Lt(remainder, c), Splat(Ints(), 1));
}

HWY_INLINE IntVec FollowGreen(IntVec green, IntVec greenA, IntVec greenB, IntVec a, IntVec b, int limit) {
  const auto between = And(Gt(green, Min(greenA, greenB)), Lt(green, Max(greenA, greenB)));
  // Both results are computed in every lane, so equal greens need a divisor of 1. `between` is
  // false there, which discards the quotient.
  const IntVec span = Max(Distance(greenA, greenB), Splat(Ints(), 1));
  const IntVec part = MultiplyAndDivide(Min(Distance(green, greenA), span), Distance(a, b), span);
  const IntVec proportional = IfThenElse(Lt(b, a), a - part, a + part);
  // Outside the range of its neighbours, green shifts the mean of a and b instead: green 210
  // between 100 and 200, with a 40 and b 80, gives 120 / 4 + 60 = 90.
  const IntVec corrected = DivideByPowerOfTwo<2>(green + green - greenA - greenB) + ShiftRight<1>(a + b);
  return ClampSamples(IfThenElse(between, proportional, corrected), limit);
}

template <Sample T>
HWY_INLINE Planes<IntVec> PpgAtGreen(const SiteWindow<Ints, T>& s, const SiteWindow<Ints, T>& g, int limit) {
  // The row's own colour lies left and right of a green site, the other colour above and below.
  // PpgAtColor returns the same order of planes.
  return {FollowGreen(g(0, 0), g(0, -1), g(0, 1), s(0, -1), s(0, 1), limit), g(0, 0),
          FollowGreen(g(0, 0), g(-1, 0), g(1, 0), s(-1, 0), s(1, 0), limit)};
}

template <Sample T>
HWY_INLINE IntVec DiagonalGradient(const SiteWindow<Ints, T>& s, const SiteWindow<Ints, T>& g, int dx) {
  return Distance(s(0, 0), s(2, 2 * dx)) + Distance(s(0, 0), s(-2, -2 * dx)) + Distance(s(-1, -dx), s(1, dx)) +
         Distance(g(1, dx), g(0, 0)) + Distance(g(-1, -dx), g(0, 0));
}

template <Sample T>
HWY_INLINE Planes<IntVec> PpgAtColor(const SiteWindow<Ints, T>& s, const SiteWindow<Ints, T>& g, int limit) {
  // Each lane picks its own diagonal, the one with less change; a tie takes the rising one.
  const auto falling = Lt(DiagonalGradient(s, g, 1), DiagonalGradient(s, g, -1));
  const IntVec other =
      FollowGreen(g(0, 0), IfThenElse(falling, g(-1, -1), g(-1, 1)), IfThenElse(falling, g(1, 1), g(1, -1)),
                  IfThenElse(falling, s(-1, -1), s(-1, 1)), IfThenElse(falling, s(1, 1), s(1, -1)), limit);
  return {s(0, 0), g(0, 0), other};
}

// Reads green one row above and below as well, so those rows must be filled in before this runs.
template <Sample T>
int PpgColorRow(MosaicRow<T> row, RowWindow<T> green, T* out, int channels, int end) {
  int x = kBorder;
  for (; SitesFit<Ints>(x, end); x += kSitePixels<Ints>) {
    const auto atColor = PpgAtColor(ColorSites<Ints>(row.raw, row, x), ColorSites<Ints>(green, row, x), row.limit);
    const auto atGreen = PpgAtGreen(GreenSites<Ints>(row.raw, row, x), GreenSites<Ints>(green, row, x), row.limit);
    PutSites(atColor, atGreen, row, out + x * channels, channels);
  }
  return x - kBorder;
}
