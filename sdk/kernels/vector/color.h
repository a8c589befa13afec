// The vector forms of color.cpp: see each_target.h.

/// The sample at bit `kShift` of each 32-bit lane. Taking a vector apart this way moves nothing between lanes.
template <int kShift, class V>
HWY_INLINE IntVec SampleAt(V samples) {
  const auto shifted = ShiftRight<kShift>(BitCast(RebindToUnsigned<Ints>(), samples));
  return And(BitCast(Ints(), shifted), Splat(Ints(), std::numeric_limits<TFromV<V>>::max()));
}

HWY_INLINE IntVec Dot(const int32_t* row, IntVec a, IntVec b, IntVec c) {
  return a * Set(Ints(), row[0]) + b * Set(Ints(), row[1]) + c * Set(Ints(), row[2]);
}

/// One row of the matrix times the samples at bit `kShift` and above of each lane, with the results in their places.
/// `kByBytes` multiplies their high and low bytes apart, which is exact where the whole sum would need more bits.
template <bool kByBytes, int kShift = 0, class V>
HWY_INLINE V MatrixChannel(const int32_t* row, const Planes<V>& pixels, int limit) {
  const IntVec a = SampleAt<kShift>(pixels.first);
  const IntVec b = SampleAt<kShift>(pixels.second);
  const IntVec c = SampleAt<kShift>(pixels.third);
  IntVec value;
  if constexpr (kByBytes) {
    const IntVec lowByte = Splat(Ints(), 0xFF);
    const IntVec high = Dot(row, ShiftRight<8>(a), ShiftRight<8>(b), ShiftRight<8>(c));
    const IntVec low = Dot(row, And(a, lowByte), And(b, lowByte), And(c, lowByte));
    value = ShiftRight<kColorCoefBits - 8>(high + ShiftRight<8>(low));
  } else {
    value = ShiftRight<kColorCoefBits>(Dot(row, a, b, c));
  }
  const V placed = BitCast(DFromV<V>(), ShiftLeft<kShift>(ClampSamples(value, limit)));

  constexpr int kNext = kShift + std::numeric_limits<TFromV<V>>::digits;
  if constexpr (kNext < 32) {
    return Or(placed, MatrixChannel<kByBytes, kNext>(row, pixels, limit));
  } else {
    return placed;
  }
}

template <bool kByBytes, Sample T>
int MatrixRowWith(T* row, int width, int channels, ColorCoef matrix, int limit) {
  using D = ScalableTag<T>;
  const auto most = Splat(D(), limit);
  int x = 0;
  for (; x + kLanes<D> <= width; x += kLanes<D>) {
    const auto [first, second, third] = LoadPixels(D(), row + x * channels, channels);
    const Planes<Vec<D>> in{Min(first, most), Min(second, most), Min(third, most)};
    const Planes<Vec<D>> out{MatrixChannel<kByBytes>(&matrix[0], in, limit),
                             MatrixChannel<kByBytes>(&matrix[3], in, limit),
                             MatrixChannel<kByBytes>(&matrix[6], in, limit)};
    StorePixels(out, row + x * channels, channels);
  }
  return x;
}

/// `reach` is the largest sum of the magnitudes in a row of the matrix.
template <Sample T>
int MatrixRow(T* row, int width, int channels, const ColorCoef& matrix, int64_t reach, int limit) {
  constexpr int64_t kLaneLimit = std::numeric_limits<int32_t>::max();
  if (reach * limit <= kLaneLimit) return MatrixRowWith<false>(row, width, channels, matrix, limit);
  if constexpr (sizeof(T) > 1) {
    if (reach * 256 <= kLaneLimit) return MatrixRowWith<true>(row, width, channels, matrix, limit);
  }
  return 0;
}

template <Sample T>
int GreyRow([[maybe_unused]] ImageView<const T> source, [[maybe_unused]] ImageView<T> out,
            [[maybe_unused]] ChannelOrder order, [[maybe_unused]] double scale, [[maybe_unused]] int limit) {
  int x = 0;
#if HWY_HAVE_FLOAT64
  for (; x + kLanes<Ints> <= out.width; x += kLanes<Ints>) {
    const auto [red, green, blue] =
        ExchangedIf(order == ChannelOrder::Bgr, LoadPixels(Ints(), source.Pixel(x, 0), source.channels));
    const Doubles luma =
        Doubles::Of(red) * kLumaWeights[0] + Doubles::Of(green) * kLumaWeights[1] + Doubles::Of(blue) * kLumaWeights[2];
    IntVec grey = luma.Truncated();
    if (scale != 1.0) grey = (Doubles::Of(grey) * scale).Truncated();
    grey = ClampSamples(grey, limit);
    if (out.channels == 1) {
      StoreNarrow(grey, out.Pixel(x, 0));
    } else {
      StorePixels(Planes<IntVec>{grey, grey, grey}, out.Pixel(x, 0), out.channels);
    }
  }
#endif
  return x;
}
