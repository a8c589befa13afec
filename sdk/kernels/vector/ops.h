// Operations that the vector forms share. Compiled once for each instruction set: see each_target.h.

using Ints = ScalableTag<int32_t>;
using IntVec = Vec<Ints>;

/// Signed lanes twice as wide as a sample, with room for sums and differences of a few.
template <typename T>
using Roomy = ScalableTag<hwy::MakeSigned<hwy::MakeWide<T>>>;

template <class D>
constexpr int kLanes = static_cast<int>(MaxLanes(D()));

template <class D>
HWY_INLINE Vec<D> Splat(D d, int value) {
  return Set(d, static_cast<TFromD<D>>(value));
}

/// Samples as lanes of `d`, which are at least as wide.
template <class D, class V>
HWY_INLINE Vec<D> Widen(D d, V samples) {
  if constexpr (sizeof(TFromD<D>) == sizeof(TFromV<V>)) {
    return BitCast(d, samples);
  } else {
    return PromoteTo(d, samples);
  }
}

/// Lanes that hold valid samples, as samples.
template <typename T, class V>
HWY_INLINE auto Narrow(V lanes) {
  const Rebind<T, DFromV<V>> samples;
  if constexpr (sizeof(T) == sizeof(TFromV<V>)) {
    return BitCast(samples, lanes);
  } else {
    return DemoteTo(samples, lanes);
  }
}

template <class D, typename T>
HWY_INLINE Vec<D> LoadWide(D d, const T* from) {
  return Widen(d, LoadU(Rebind<T, D>(), from));
}

template <class V, typename T>
HWY_INLINE void StoreNarrow(V lanes, T* to) {
  StoreU(Narrow<T>(lanes), Rebind<T, DFromV<V>>(), to);
}

template <class V>
HWY_INLINE V ClampSamples(V lanes, int limit) {
  const DFromV<V> d;
  return Clamp(lanes, Zero(d), Splat(d, limit));
}

template <class V>
HWY_INLINE V Distance(V a, V b) {
  return Abs(a - b);
}

/// Divides by 2^kBits as C++ does: toward zero.
template <int kBits, class V>
HWY_INLINE V DivideByPowerOfTwo(V lanes) {
  return ShiftRight<kBits>(lanes + And(BroadcastSignBit(lanes), Splat(DFromV<V>(), (1 << kBits) - 1)));
}

/// (a + b) >> 1 without leaving the lanes.
template <class V>
HWY_INLINE V MeanOf(V a, V b) {
  return AverageRound(a, b) - And(Xor(a, b), Splat(DFromV<V>(), 1));
}

/// (a + b + c + d) >> 2 without leaving the lanes: the mean of two means, rounded up only if both lost a half.
template <class V>
HWY_INLINE V MeanOf(V a, V b, V c, V d) {
  const V first = MeanOf(a, b);
  const V second = MeanOf(c, d);
  const V bothLost = And(Xor(a, b), Xor(c, d));
  return AverageRound(first, second) - And(AndNot(bothLost, Xor(first, second)), Splat(DFromV<V>(), 1));
}

/// The lanes that hold a fourth channel, in a vector that starts on a pixel.
template <class D>
HWY_INLINE Mask<D> FourthChannel(D d, int channels) {
  constexpr int kNoLane = 4;
  return Eq(And(Iota(d, 0), Splat(d, 3)), Splat(d, channels > kColorChannels ? kColorChannels : kNoLane));
}

/// Stores a run of a row's samples, but keeps what `to` has in the lanes of a fourth channel.
template <class D>
HWY_INLINE void StoreColors(Vec<D> samples, D d, Mask<D> fourth, int channels, TFromD<D>* to) {
  StoreU(channels > kColorChannels ? IfThenElse(fourth, LoadU(d, to), samples) : samples, d, to);
}

/// Asks early for the memory that a loop will come to, given the `bytes` at `current` that one turn of it handles. On
/// its own the processor keeps too few lines of output under way to use what the memory can do.
HWY_INLINE void PrefetchAhead(const void* current, size_t bytes) {
  constexpr uintptr_t kDistance = 2048;
  constexpr size_t kLine = 64;
  for (size_t offset = 0; offset < bytes; offset += kLine) {
    hwy::Prefetch(reinterpret_cast<const uint8_t*>(reinterpret_cast<uintptr_t>(current) + kDistance + offset));
  }
}

/// The three colour channels of a run of pixels, or any other three vectors that belong together.
template <class V>
struct Planes {
  V first;
  V second;
  V third;
};

/// Exchanges red and blue if `exchange` is set.
template <class V>
HWY_INLINE Planes<V> ExchangedIf(bool exchange, const Planes<V>& pixels) {
  return exchange ? Planes<V>{pixels.third, pixels.second, pixels.first} : pixels;
}

/// Loads pixels of three or four channels into lanes of `d`.
template <class D, typename T>
HWY_INLINE Planes<Vec<D>> LoadPixels(D d, const T* from, int channels) {
  const Rebind<T, D> samples;
  Vec<decltype(samples)> first, second, third, fourth;
  if (channels == kColorChannels) {
    LoadInterleaved3(samples, from, first, second, third);
  } else {
    LoadInterleaved4(samples, from, first, second, third, fourth);
  }
  return {Widen(d, first), Widen(d, second), Widen(d, third)};
}

/// Stores pixels of three or four channels; a fourth keeps its value.
template <class V, typename T>
HWY_INLINE void StorePixels(const Planes<V>& pixels, T* to, int channels) {
  const Rebind<T, DFromV<V>> samples;
  const auto first = Narrow<T>(pixels.first);
  const auto second = Narrow<T>(pixels.second);
  const auto third = Narrow<T>(pixels.third);
  if (channels == kColorChannels) {
    StoreInterleaved3(first, second, third, samples, to);
  } else {
    Vec<decltype(samples)> replaced, fourth;
    LoadInterleaved4(samples, to, replaced, replaced, replaced, fourth);
    StoreInterleaved4(first, second, third, fourth, samples, to);
  }
}

#if HWY_HAVE_FLOAT64

/// The lanes of an `IntVec` in double precision. ARM32 has no such vectors: there those kernels stay plain.
struct Doubles {
  using Tag = ScalableTag<double>;
  using HalfInts = Half<Ints>;

  static HWY_INLINE Doubles Of(double value) { return {Set(Tag(), value), Set(Tag(), value)}; }
  static HWY_INLINE Doubles Of(IntVec lanes) {
    return {PromoteTo(Tag(), LowerHalf(HalfInts(), lanes)), PromoteTo(Tag(), UpperHalf(HalfInts(), lanes))};
  }
  template <typename T>
  static HWY_INLINE Doubles Load(const T* from) {
    return {PromoteTo(Tag(), LoadWide(HalfInts(), from)),
            PromoteTo(Tag(), LoadWide(HalfInts(), from + kLanes<HalfInts>))};
  }

  HWY_INLINE IntVec Truncated() const { return Combine(Ints(), DemoteTo(HalfInts(), high), DemoteTo(HalfInts(), low)); }

  HWY_INLINE Doubles operator+(const Doubles& other) const { return {low + other.low, high + other.high}; }
  HWY_INLINE Doubles operator*(const Doubles& other) const { return {low * other.low, high * other.high}; }
  HWY_INLINE Doubles operator+(double value) const { return *this + Of(value); }
  HWY_INLINE Doubles operator*(double value) const { return *this * Of(value); }
  HWY_INLINE Doubles operator/(double value) const { return {low / Of(value).low, high / Of(value).high}; }

  Vec<Tag> low;
  Vec<Tag> high;
};

#endif
