// The vector form of demosaic/vng.cpp: see each_target.h.

#include "sdk/kernels/vector/sites.h"

template <class V>
HWY_INLINE V Halve(V lanes) {
  return ShiftRight<1>(lanes);
}

template <class V>
HWY_INLINE V Quarter(V lanes) {
  return ShiftRight<2>(lanes);
}

#define ORVEX_INLINE_LAMBDA HWY_ATTR __attribute__((always_inline))
#include "sdk/kernels/demosaic/vng_directions.h"
#undef ORVEX_INLINE_LAMBDA

/// Divides a sum of up to eight differences by their number, toward zero.
template <class V>
HWY_INLINE V MeanDifference(V sum, V count) {
  const DFromV<V> d;
  V magnitude;
  if constexpr (sizeof(TFromV<V>) == 2) {
    // 32768 / count, rounded up: close enough for every sum of 8-bit differences.
    alignas(16) static constexpr uint16_t kReciprocals[] = {32768, 16384, 10923, 8192, 6554, 5462, 4682, 4096};
    const RebindToUnsigned<decltype(d)> words;
    const V entryBytes = (count - Splat(d, 1)) * Splat(d, 0x0202) + Splat(d, 0x0100);
    const auto reciprocal = TableLookupBytes(LoadDup128(words, kReciprocals), BitCast(words, entryBytes));
    magnitude = BitCast(d, MulHigh(BitCast(words, ShiftLeft<1>(Abs(sum))), reciprocal));
  } else {
    // The added half keeps whole quotients clear of the rounding of a division, which on ARM32 is only approximate.
    const RebindToFloat<decltype(d)> floats;
    magnitude = ConvertTo(
        d, (ConvertTo(floats, Abs(sum)) + Set(floats, 0.5F)) * (Set(floats, 1.0F) / ConvertTo(floats, count)));
  }
  return IfThenElse(Lt(sum, Zero(d)), Neg(magnitude), magnitude);
}

template <bool kAtGreen, class D, Sample T>
HWY_INLINE Planes<Vec<D>> VngSites(const SiteWindow<D, T>& s, int limit) {
  using V = Vec<D>;
  const auto directions = LookAround<kAtGreen>(s);
  V least = directions[0].gradient;
  V most = least;
#pragma GCC unroll 8
  for (const auto& direction : directions) {
    least = Min(least, direction.gradient);
    most = Max(most, direction.gradient);
  }
  const V threshold = least + Halve(most);

  // Each colour that is missing at the site, summed as its difference from the one that is there.
  V first = Zero(D());
  V second = Zero(D());
  V count = Splat(D(), static_cast<int>(directions.size()));
#pragma GCC unroll 8
  for (const auto& [gradient, rowColor, green, otherColor] : directions) {
    const auto steep = Gt(gradient, threshold);
    first += IfThenZeroElse(steep, kAtGreen ? rowColor - green : green - rowColor);
    second += IfThenZeroElse(steep, otherColor - (kAtGreen ? green : rowColor));
    count += VecFromMask(D(), steep);
  }
  const V centre = s(0, 0);
  first = ClampSamples(centre + MeanDifference(first, count), limit);
  second = ClampSamples(centre + MeanDifference(second, count), limit);
  return kAtGreen ? Planes<V>{first, centre, second} : Planes<V>{centre, first, second};
}

template <Sample T>
int VngRow(MosaicRow<T> row, T* out, int channels, int end) {
  using D = Roomy<T>;
  int x = kBorder;
  for (; SitesFit<D>(x, end); x += kSitePixels<D>) {
    const auto atColor = VngSites<false>(ColorSites<D>(row.raw, row, x), row.limit);
    const auto atGreen = VngSites<true>(GreenSites<D>(row.raw, row, x), row.limit);
    PutSites(atColor, atGreen, row, out + x * channels, channels);
  }
  return x - kBorder;
}
