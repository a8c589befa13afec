// The vector form of binning.cpp: see each_target.h.

/// Bins two rows of a raw frame by two. A `Cell` is what repeats along a row: one sample, or two in a mosaic.
template <typename Cell, Sample T>
int BinCellsByTwo(const T* upper, const T* lower, T* out, int width, BinMethod method, int limit) {
  using D = ScalableTag<T>;
  const Repartition<Cell, D> cells;
  int x = 0;
  for (; x + kLanes<D> <= width; x += kLanes<D>) {
    const auto upperLeft = BitCast(cells, LoadU(D(), upper + 2 * x));
    const auto upperRight = BitCast(cells, LoadU(D(), upper + 2 * x + kLanes<D>));
    const auto lowerLeft = BitCast(cells, LoadU(D(), lower + 2 * x));
    const auto lowerRight = BitCast(cells, LoadU(D(), lower + 2 * x + kLanes<D>));
    const auto a = BitCast(D(), ConcatEven(cells, upperRight, upperLeft));
    const auto b = BitCast(D(), ConcatOdd(cells, upperRight, upperLeft));
    const auto c = BitCast(D(), ConcatEven(cells, lowerRight, lowerLeft));
    const auto d = BitCast(D(), ConcatOdd(cells, lowerRight, lowerLeft));
    if (method == BinMethod::SaturatingSum) {
      StoreU(Min(SaturatedAdd(SaturatedAdd(a, b), SaturatedAdd(c, d)), Splat(D(), limit)), D(), out + x);
    } else {
      StoreU(method == BinMethod::PlainSum ? a + b + c + d : MeanOf(a, b, c, d), D(), out + x);
    }
  }
  return x;
}

template <Sample T>
int BinRowByTwo(const T* upper, const T* lower, T* out, int width, bool mosaic, BinMethod method, int limit) {
  return mosaic ? BinCellsByTwo<hwy::MakeWide<T>>(upper, lower, out, width, method, limit)
                : BinCellsByTwo<T>(upper, lower, out, width, method, limit);
}
