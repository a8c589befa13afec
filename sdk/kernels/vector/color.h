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

#if HWY_ARCH_X86 && HWY_TARGET <= HWY_SSE4

/// One row of the matrix as pairs of 16-bit coefficients, for `WidenMulPairs`.
struct PairedRow {
  Vec<ScalableTag<int16_t>> firstTwo;
  Vec<ScalableTag<int16_t>> third;  ///< Beside zero.
  Vec<Ints> bias;
};

/// One row of the matrix times the samples of 16-bit lanes, less `debias`, saturated to 16 bits: sums of 32 bits, two
/// products at a time. On x86 the multiply-add sums neighbouring lanes and the demotion packs each 128-bit block, so
/// the per-block interleaving of the samples is undone again: the lanes come out in the order of the pixels.
HWY_INLINE Vec<ScalableTag<int16_t>> WidenMulPairs(const PairedRow& row, const Planes<Vec<ScalableTag<int16_t>>>& in,
                                                   int debias) {
  const ScalableTag<int16_t> d16;
  const Ints d32;
  const auto sum = [&](Vec<decltype(d16)> firstTwo, Vec<decltype(d16)> third) {
    IntVec unused;
    const IntVec partial = ReorderWidenMulAccumulate(d32, firstTwo, row.firstTwo, row.bias, unused);
    return ShiftRight<kColorCoefBits>(ReorderWidenMulAccumulate(d32, third, row.third, partial, unused)) -
           Splat(d32, debias);
  };
  const IntVec lower = sum(InterleaveLower(d16, in.first, in.second), InterleaveLower(d16, in.third, Zero(d16)));
  const IntVec upper = sum(InterleaveUpper(d16, in.first, in.second), InterleaveUpper(d16, in.third, Zero(d16)));
  return ReorderDemote2To(d16, lower, upper);
}

/// Coefficients that fit 16 bits multiply samples in 16-bit lanes. Samples above 32767 do not fit those lanes, so
/// 16-bit ones go in less 32768, each sum gets 32768 times its row's total back, and the result is clamped less 32768.
/// Where the true sum fits 32 bits, a sum that wraps on the way still ends right. At the full depth of `T` the
/// saturation on the way to 16 bits, and then to bytes, is all the clamping there is to do.
template <bool kClamp, int kChannels, Sample T>
int MatrixRowInPairs(T* row, int width, const ColorCoef& matrix, int limit) {
  using D = ScalableTag<T>;
  const D d;
  const ScalableTag<int16_t> d16;
  constexpr bool kOffset = sizeof(T) > 1;
  constexpr int kBias = kOffset ? 32768 : 0;
  const auto pair = [](int first, int second) {
    const uint32_t both = (static_cast<uint32_t>(second) << 16) | static_cast<uint16_t>(first);
    return BitCast(ScalableTag<int16_t>(), Set(Ints(), static_cast<int32_t>(both)));
  };
  const auto paired = [&](const int32_t* coef) {
    const uint32_t total =
        static_cast<uint32_t>(coef[0]) + static_cast<uint32_t>(coef[1]) + static_cast<uint32_t>(coef[2]);
    return PairedRow{pair(coef[0], coef[1]), pair(coef[2], 0), Set(Ints(), static_cast<int32_t>(total * kBias))};
  };
  const PairedRow rows[kColorChannels] = {paired(&matrix[0]), paired(&matrix[3]), paired(&matrix[6])};
  const auto low = Splat(d16, -kBias);
  const auto high = Splat(d16, limit - kBias);
  const auto most = Splat(d, limit);
  const auto multiply = [&](const Planes<Vec<decltype(d16)>>& in) {
    const auto clamped = [&](Vec<decltype(d16)> lanes) { return kClamp ? Clamp(lanes, low, high) : lanes; };
    return Planes<Vec<decltype(d16)>>{clamped(WidenMulPairs(rows[0], in, kBias)),
                                      clamped(WidenMulPairs(rows[1], in, kBias)),
                                      clamped(WidenMulPairs(rows[2], in, kBias))};
  };

  int x = 0;
  for (; x + kLanes<D> <= width; x += kLanes<D>) {
    const auto [first, second, third] = LoadPixels(d, row + x * kChannels, kChannels);
    const Planes<Vec<D>> in = kClamp ? Planes<Vec<D>>{Min(first, most), Min(second, most), Min(third, most)}
                                     : Planes<Vec<D>>{first, second, third};
    Planes<Vec<D>> out;
    if constexpr (kOffset) {
      const auto flip = Set(d, static_cast<T>(kBias));
      const auto signed16 = [&](Vec<D> samples) { return BitCast(d16, Xor(samples, flip)); };
      const auto product = multiply({signed16(in.first), signed16(in.second), signed16(in.third)});
      const auto unsigned16 = [&](Vec<decltype(d16)> lanes) { return Xor(BitCast(d, lanes), flip); };
      out = {unsigned16(product.first), unsigned16(product.second), unsigned16(product.third)};
    } else {
      const Half<D> half;
      const auto lowerHalf = [&](Vec<D> samples) { return PromoteTo(d16, LowerHalf(half, samples)); };
      const auto upperHalf = [&](Vec<D> samples) { return PromoteTo(d16, UpperHalf(half, samples)); };
      const auto lower = multiply({lowerHalf(in.first), lowerHalf(in.second), lowerHalf(in.third)});
      const auto upper = multiply({upperHalf(in.first), upperHalf(in.second), upperHalf(in.third)});
      const auto bytes = [&](Vec<decltype(d16)> lowerLanes, Vec<decltype(d16)> upperLanes) {
        return Combine(d, DemoteTo(half, upperLanes), DemoteTo(half, lowerLanes));
      };
      out = {bytes(lower.first, upper.first), bytes(lower.second, upper.second), bytes(lower.third, upper.third)};
    }
    StorePixels(out, row + x * kChannels, kChannels);
  }
  return x;
}

/// The number of channels and whether to clamp are settled outside the loop, which leaves registers for the
/// constants of the interleaving.
template <Sample T>
int MatrixRowInPairs(T* row, int width, int channels, const ColorCoef& matrix, int limit) {
  const bool full = limit == std::numeric_limits<T>::max();
  if (channels == kColorChannels) {
    return full ? MatrixRowInPairs<false, kColorChannels>(row, width, matrix, limit)
                : MatrixRowInPairs<true, kColorChannels>(row, width, matrix, limit);
  }
  return full ? MatrixRowInPairs<false, kColorChannels + 1>(row, width, matrix, limit)
              : MatrixRowInPairs<true, kColorChannels + 1>(row, width, matrix, limit);
}

#endif

/// `reach` is the largest sum of the magnitudes in a row of the matrix.
template <Sample T>
int MatrixRow(T* row, int width, int channels, const ColorCoef& matrix, int64_t reach, int limit) {
  constexpr int64_t kLaneLimit = std::numeric_limits<int32_t>::max();
#if HWY_ARCH_X86 && HWY_TARGET <= HWY_SSE4
  const auto fits16 = [](int32_t coef) {
    return coef >= std::numeric_limits<int16_t>::min() && coef <= std::numeric_limits<int16_t>::max();
  };
  if (reach * limit <= kLaneLimit && std::ranges::all_of(matrix, fits16)) {
    return MatrixRowInPairs(row, width, channels, matrix, limit);
  }
#endif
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
