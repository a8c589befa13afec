// The vector form of demosaic/bilinear.cpp: see each_target.h.

/// Works out both kinds of site in every lane, at the width of a sample, and then picks.
template <Sample T>
HWY_INLINE void BilinearVector(const MosaicRow<T>& row, int x, T* out, int channels) {
  using D = ScalableTag<T>;
  const auto isColor = Eq(And(Iota(D(), 0), Splat(D(), 1)), Splat(D(), (row.colorColumn + x) & 1));
  const auto s = [&](int down, int right) HWY_ATTR { return LoadU(D(), row.raw[down] + x + right); };
  const Planes<Vec<D>> pixels{
      IfThenElse(isColor, s(0, 0), MeanOf(s(0, -1), s(0, 1))),
      IfThenElse(isColor, MeanOf(s(0, -1), s(0, 1), s(-1, 0), s(1, 0)), MeanOf(s(0, 0), s(-1, -1))),
      IfThenElse(isColor, MeanOf(s(-1, -1), s(-1, 1), s(1, -1), s(1, 1)), MeanOf(s(-1, 0), s(1, 0)))};
  StorePixels(ExchangedIf(row.color != 0, pixels), out + x * channels, channels);
}

/// The memory sets the pace here, and stores that straddle cache lines slow it by a third. So the first and the last
/// vector overlap their neighbours, which lets all the others be aligned.
template <Sample T>
int BilinearRow(MosaicRow<T> row, T* out, int channels, int end) {
  constexpr int kStep = kLanes<ScalableTag<T>>;
  if (end - kBorder < kStep) return 0;
  int x = kBorder + kStep;
  while (x > kBorder && reinterpret_cast<uintptr_t>(out + x * channels) % (kStep * sizeof(T)) != 0) --x;

  BilinearVector(row, kBorder, out, channels);
  for (; x + kStep < end; x += kStep) {
    PrefetchAhead(out + x * channels, channels * kStep * sizeof(T));
    BilinearVector(row, x, out, channels);
  }
  BilinearVector(row, end - kStep, out, channels);
  return end - kBorder;
}
