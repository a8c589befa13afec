// The vector form of demosaic/ahd_refine.cpp: see each_target.h.
//
// Each pixel depends on the refined one to its left, so a vector cannot run along a row. It runs down the slant of a
// tile instead, with one row in each lane.

/// The channels of a pixel. In a turned tile, the first and the third are held as their differences from green.
enum Plane { kFirst, kGreen, kThird, kPlanes };

/// A tile and the pixels around it, turned so that the n-th pixels of its rows lie side by side.
template <Sample T>
class TurnedTile {
 public:
  using Tile = SlantedTile<T>;
  using Lane = TFromD<Roomy<T>>;

  HWY_INLINE void Read(const Tile tile) {
    for (int row = -1; row <= tile.Rows(); ++row) {
      const int end = std::min(tile.Start(row) + Tile::kWidth + kMargin, tile.image.width);
      for (int x = std::max(tile.Start(row) - kMargin, 0); x < end; ++x) {
        const T* pixel = tile.image.Pixel(x, tile.top + row);
        const int step = x - tile.Start(row);
        const int green = pixel[kGreen];
        *At(kFirst, step, row) = static_cast<Lane>(pixel[kFirst] - green);
        *At(kThird, step, row) = static_cast<Lane>(pixel[kThird] - green);
        *At(kGreen, step, row) = static_cast<Lane>(green);
      }
    }
  }

  HWY_INLINE void Write(const Tile tile) {
    for (int row = 0; row < tile.Rows(); ++row) {
      for (int x = tile.First(row); x < tile.End(row); ++x) {
        T* pixel = tile.image.Pixel(x, tile.top + row);
        const int step = x - tile.Start(row);
        const int green = *At(kGreen, step, row);
        pixel[kFirst] = static_cast<T>(*At(kFirst, step, row) + green);
        pixel[kThird] = static_cast<T>(*At(kThird, step, row) + green);
        pixel[kGreen] = static_cast<T>(green);
      }
    }
  }

  /// The `step`-th pixel of `row`, which those of the following rows follow.
  HWY_INLINE Lane* At(Plane plane, int step, int row) { return &cells_[step + kMargin][plane][row + 1]; }

  template <class D>
  HWY_INLINE Vec<D> Neighbours(D d, Plane plane, int step, int row, int dy, int dx) {
    return LoadU(d, At(plane, step + dx + dy * Tile::kSlant, row + dy));
  }

 private:
  static constexpr int kMargin = Tile::kSlant + 1;

  Lane cells_[Tile::kWidth + 2 * kMargin][kPlanes][Tile::kRows + 2]{};
};

template <class V>
HWY_INLINE void Order(V& low, V& high) {
  const V least = Min(low, high);
  high = Max(low, high);
  low = least;
}

/// The median of an even number of values, from the middle three of all but one, in order, and that one.
template <class V>
HWY_INLINE V MedianWith(const V* middleThree, V last) {
  return DivideByPowerOfTwo<1>(middleThree[1] + Clamp(last, middleThree[0], middleThree[2]));
}

template <class V>
struct Medians {
  V ofAll;
  V ofDirect;
};

/// The neighbour to the left comes in last, because it is the one that the processor has to wait for.
template <class D, Sample T>
HWY_INLINE Medians<Vec<D>> MediansAround(TurnedTile<T>& tile, Plane plane, int step, int row, Vec<D> left) {
  const auto at = [&](int dy, int dx) HWY_ATTR { return tile.Neighbours(D(), plane, step, row, dy, dx); };
  Vec<D> n[] = {at(-1, 0), at(0, 1), at(1, 0), at(-1, -1), at(-1, 1), at(1, -1), at(1, 1)};

  // A network that sorts the three direct neighbours, and one that merges in the diagonal ones up to the middle three.
  static constexpr int kDirect[][2] = {{0, 1}, {1, 2}, {0, 1}};
  static constexpr int kRest[][2] = {{3, 4}, {5, 6}, {3, 5}, {4, 6}, {4, 5}, {0, 4}, {1, 5},
                                     {2, 6}, {1, 3}, {2, 4}, {0, 1}, {2, 3}, {4, 5}};
#pragma GCC unroll 16
  for (const auto& [low, high] : kDirect) Order(n[low], n[high]);
  const auto ofDirect = MedianWith(n, left);
#pragma GCC unroll 16
  for (const auto& [low, high] : kRest) Order(n[low], n[high]);
  return {MedianWith(n + 2, left), ofDirect};
}

/// Refines the rows from `row` on that fit a vector.
template <class D, Sample T>
HWY_INLINE void RefineRows(const SlantedTile<T>& tile, TurnedTile<T>& turned, int row, int limit) {
  const auto rows = Iota(D(), static_cast<TFromD<D>>(row));
  const auto inTile = Lt(rows, Splat(D(), tile.Rows()));
  // The steps at which the top row enters and leaves the interior; the others do so later.
  const int enters = std::max(kBorder - tile.left, -SlantedTile<T>::kWidth);
  const int leaves = std::min(tile.image.width - kBorder - tile.left, SlantedTile<T>::kWidth);

  auto first = LoadU(D(), turned.At(kFirst, -1, row));
  auto third = LoadU(D(), turned.At(kThird, -1, row));
  for (int step = 0; step < SlantedTile<T>::kWidth; ++step) {
    const auto aroundFirst = MediansAround<D>(turned, kFirst, step, row, first);
    const auto aroundThird = MediansAround<D>(turned, kThird, step, row, third);
    const auto oldGreen = LoadU(D(), turned.At(kGreen, step, row));
    const auto newFirst = ClampSamples(oldGreen + aroundFirst.ofAll, limit);
    const auto newThird = ClampSamples(oldGreen + aroundThird.ofAll, limit);
    const auto green =
        ClampSamples(ShiftRight<1>(newFirst - aroundFirst.ofDirect + newThird - aroundThird.ofDirect), limit);

    // The border is not written back, but its pixels have to stay as they are for their neighbours' sake.
    const auto upright = Splat(D(), step) - rows * Splat(D(), SlantedTile<T>::kSlant);
    const auto inside = And(inTile, AndNot(Lt(upright, Splat(D(), enters)), Lt(upright, Splat(D(), leaves))));
    first = IfThenElse(inside, newFirst - green, LoadU(D(), turned.At(kFirst, step, row)));
    third = IfThenElse(inside, newThird - green, LoadU(D(), turned.At(kThird, step, row)));
    StoreU(first, D(), turned.At(kFirst, step, row));
    StoreU(third, D(), turned.At(kThird, step, row));
    StoreU(green, D(), turned.At(kGreen, step, row));
  }
}

/// Returns the rows done, which is all of them.
template <Sample T>
int RefineTile(SlantedTile<T> tile, int limit) {
  using D = CappedTag<typename TurnedTile<T>::Lane, SlantedTile<T>::kRows>;
  TurnedTile<T> turned;
  turned.Read(tile);
  for (int row = 0; row < tile.Rows(); row += kLanes<D>) RefineRows<D>(tile, turned, row, limit);
  turned.Write(tile);
  return tile.Rows();
}
