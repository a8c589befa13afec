// Access to every other sample of a row, for the demosaic methods that treat the two kinds of site differently. The
// lanes of one vector then all follow the same rule. Compiled once for each instruction set: see each_target.h.

/// The pixels that a vector of each kind of site covers together.
template <class D>
constexpr int kSitePixels = 2 * kLanes<D>;

/// Whether the vectors of sites for the pixels from `x` on can be loaded: they read one sample more than they use.
template <class D>
HWY_INLINE bool SitesFit(int x, int end) {
  return x + kSitePixels<D> < end;
}

/// The samples around the sites at columns `x`, `x` + 2 and so on.
template <class D, Sample T>
struct SiteWindow {
  HWY_INLINE Vec<D> operator()(int down, int right) const {
    // Two adjacent samples read as one lane, of which the low half is kept.
    const Rebind<hwy::MakeWide<T>, D> pairs;
    const auto both = BitCast(pairs, LoadU(Repartition<T, decltype(pairs)>(), rows[down] + x + right));
    return And(Widen(D(), both), Splat(D(), std::numeric_limits<T>::max()));
  }

  const RowWindow<T>& rows;
  int x;
};

template <class D, Sample T>
HWY_INLINE SiteWindow<D, T> ColorSites(const RowWindow<T>& rows, const MosaicRow<T>& row, int x) {
  return {rows, x + row.colorColumn};
}

template <class D, Sample T>
HWY_INLINE SiteWindow<D, T> GreenSites(const RowWindow<T>& rows, const MosaicRow<T>& row, int x) {
  return {rows, x + 1 - row.colorColumn};
}

/// Puts the values of both kinds of site back in the order of the row.
template <class V, Sample T>
HWY_INLINE auto MergeSites(V atColor, V atGreen, const MosaicRow<T>& row) {
  constexpr int kBits = std::numeric_limits<T>::digits;
  const auto pairs = Narrow<hwy::MakeWide<T>>(
      Or(ShiftLeftSame(atColor, row.colorColumn * kBits), ShiftLeftSame(atGreen, (1 - row.colorColumn) * kBits)));
  return BitCast(Repartition<T, DFromV<decltype(pairs)>>(), pairs);
}

template <class V, Sample T>
HWY_INLINE void StoreSites(V atColor, V atGreen, const MosaicRow<T>& row, T* to) {
  StoreNarrow(MergeSites(atColor, atGreen, row), to);
}

/// Writes pixels from the values that `MosaicRow::Put` takes, at both kinds of site.
template <class V, Sample T>
HWY_INLINE void PutSites(const Planes<V>& atColor, const Planes<V>& atGreen, const MosaicRow<T>& row, T* to,
                         int channels) {
  const auto green = MergeSites(atColor.second, atGreen.second, row);
  const Planes<std::remove_const_t<decltype(green)>> pixels{MergeSites(atColor.first, atGreen.first, row), green,
                                                            MergeSites(atColor.third, atGreen.third, row)};
  StorePixels(ExchangedIf(row.color != 0, pixels), to, channels);
}
