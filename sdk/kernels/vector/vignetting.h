// The vector form of vignetting.cpp: see each_target.h.

#if HWY_HAVE_FLOAT64

HWY_INLINE Vec<Doubles::Tag> GainsAt(const double* gains, Vec<Doubles::Tag> squaredRadius) {
  // The conversion to integers drops the fraction, as the cast in the scalar loop of Vignet does,
  // so that both read the same table entry.
  const auto radius = DemoteTo(Doubles::HalfInts(), Sqrt(squaredRadius));
  return GatherIndex(Doubles::Tag(), gains, PromoteTo(RebindToSigned<Doubles::Tag>(), radius));
}

// The terms are grouped and added in the order that CorrectPixel uses. At a gain of 1, red's own
// weight is 0.29901792 + 0.70096 = 0.99997792, and green's share in red all but cancels.
HWY_INLINE IntVec Corrected(const VignetTerms& rest, const Doubles& gain, const Planes<Doubles>& rgb, int limit) {
  const Doubles value = (gain * kGainTerms.red + rest.red) * rgb.first +
                        (gain * kGainTerms.green + rest.green) * rgb.second +
                        (gain * kGainTerms.blue + rest.blue) * rgb.third + gain * kGainTerms.offset + rest.offset;
  return ClampSamples(value.Truncated(), limit);
}

template <Sample T>
int VignetRow(ImageView<T> row, int centreX, int down, const double* gains, ChannelOrder order, int limit) {
  const bool bgr = order == ChannelOrder::Bgr;
  int x = 0;
  for (; x + kLanes<Ints> <= row.width; x += kLanes<Ints>) {
    const Doubles across = Doubles::Of(Iota(Ints(), x - centreX));
    const Doubles squaredRadius = across * across + static_cast<double>(down) * down;
    const Doubles gain{GainsAt(gains, squaredRadius.low), GainsAt(gains, squaredRadius.high)};
    T* pixels = row.Pixel(x, 0);
    if (row.channels == 1) {
      StoreNarrow(ClampSamples((Doubles::Load(pixels) * gain).Truncated(), limit), pixels);
      continue;
    }
    // The terms expect red first, so BGR pixels are exchanged here and back again before the
    // store.
    const auto [red, green, blue] = ExchangedIf(bgr, LoadPixels(Ints(), pixels, row.channels));
    const Planes<Doubles> rgb{Doubles::Of(red), Doubles::Of(green), Doubles::Of(blue)};
    const Planes<IntVec> corrected{Corrected(kRedTerms, gain, rgb, limit), Corrected(kGreenTerms, gain, rgb, limit),
                                   Corrected(kBlueTerms, gain, rgb, limit)};
    StorePixels(ExchangedIf(bgr, corrected), pixels, row.channels);
  }
  return x;
}

#else

template <Sample T>
int VignetRow(ImageView<T>, int, int, const double*, ChannelOrder, int) {
  // Without vectors of doubles no pixel is handled, and the scalar loop in Vignet does the row
  // from column 0.
  return 0;
}

#endif
