// The vector form of hot_pixels.cpp: see each_target.h.

/// `percent` of 65536, rounded up as far as a lane allows.
HWY_INLINE int FractionOf(int percent) { return std::min((percent * 65536 + 99) / 100, 65535); }

/// Counts the samples from `first` on that need no repair, up to the first that might. The test errs only toward
/// suspicion, and leaves the exact one to the plain form. All eight neighbours, `step` samples away, must exist.
template <Sample T>
int CountSound(RowWindow<T> s, int first, int end, int step, int darkPercent, int brightPercent) {
  using D = ScalableTag<uint16_t>;
  const auto darkFraction = Splat(D(), FractionOf(darkPercent));
  const auto brightFraction = Splat(D(), FractionOf(brightPercent));
  int i = first;
  for (; i + kLanes<D> <= end; i += kLanes<D>) {
    const T* neighbours[] = {s[-2] + i - step, s[-2] + i,       s[-2] + i + step, s[0] + i - step,
                             s[0] + i + step,  s[2] + i - step, s[2] + i,         s[2] + i + step};
    auto least = LoadWide(D(), neighbours[0]);
    auto most = least;
#pragma GCC unroll 8
    for (const T* neighbour : neighbours) {
      least = Min(least, LoadWide(D(), neighbour));
      most = Max(most, LoadWide(D(), neighbour));
    }
    const auto own = LoadWide(D(), s[0] + i);
    const auto dark = AndNot(Gt(own, MulHigh(least, darkFraction)), Lt(own, least));
    const auto bright = AndNot(Gt(most, MulHigh(own, brightFraction)), Gt(own, most));
    const intptr_t suspect = FindFirstTrue(D(), Or(dark, bright));
    if (suspect >= 0) return i + static_cast<int>(suspect) - first;
  }
  return i - first;
}
