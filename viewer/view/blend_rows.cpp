#include "viewer/view/blend_rows.h"

#include <bit>
#include <cstring>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "viewer/view/blend_rows.cpp"
#include <hwy/foreach_target.h>
// This must follow foreach_target.h.
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace skylarq::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// A pixel in 32-bit RGB: its top byte, and what makes a grey level of all three colours.
constexpr uint32_t kOpaque = 0xff000000;
constexpr uint32_t kGreyToRgb = 0x010101;

/// Blends whole vectors from sample `index` on, and returns where it stopped. The levels hold the sums meanwhile, so
/// that each row is read straight through, which the processor fetches ahead of need, rather than a few samples of
/// every row by turns.
template <typename Sample, typename Tag>
size_t BlendVectors(Tag tag, const WeightedRows rows, FixedPoint sums, std::span<uint16_t> levels, size_t index) {
  const auto brightest = hn::Set(tag, FixedPoint::kBrightest);
  const auto zero = hn::Set(tag, sums.Zero());
  const auto bias = hn::Set(tag, static_cast<uint16_t>(sums.bias));
  const size_t end = index + (levels.size() - index) / hn::Lanes(tag) * hn::Lanes(tag);
  for (size_t at = index; at < end; at += hn::Lanes(tag)) hn::StoreU(zero, tag, &levels[at]);
  const uint8_t* row = rows.first;
  for (const int16_t weight : rows.weights) {
    const auto factor = hn::Set(tag, static_cast<uint16_t>(weight));
    for (size_t at = index; at < end; at += hn::Lanes(tag)) {
      const auto samples =
          hn::LoadU(hn::Rebind<Sample, Tag>(), reinterpret_cast<const Sample*>(row + at * sizeof(Sample)));
      const auto sum = hn::LoadU(tag, &levels[at]);
      if constexpr (sizeof(Sample) == 1) {
        hn::StoreU(hn::Add(sum, hn::Mul(hn::PromoteTo(tag, samples), factor)), tag, &levels[at]);
      } else {
        const auto top = hn::Min(hn::ShiftRightSame(samples, rows.sampleBits - 8), brightest);
        hn::StoreU(hn::Add(sum, hn::Mul(top, factor)), tag, &levels[at]);
      }
    }
    row += rows.stride;
  }
  for (size_t at = index; at < end; at += hn::Lanes(tag)) {
    const auto sum = hn::LoadU(tag, &levels[at]);
    hn::StoreU(hn::Min(hn::SaturatedSub(hn::ShiftRightSame(sum, sums.shift), bias), brightest), tag, &levels[at]);
  }
  return end;
}

template <typename Sample>
void BlendSamples(const WeightedRows& rows, FixedPoint sums, std::span<uint16_t> levels) {
  const size_t rest = BlendVectors<Sample>(hn::ScalableTag<uint16_t>(), rows, sums, levels, 0);
  BlendVectors<Sample>(hn::CappedTag<uint16_t, 1>(), rows, sums, levels, rest);
}

void Blend(const WeightedRows& rows, FixedPoint sums, std::span<uint16_t> levels) {
  rows.sampleBits > 8 ? BlendSamples<uint16_t>(rows, sums, levels) : BlendSamples<uint8_t>(rows, sums, levels);
}

#if HWY_TARGET == HWY_SCALAR || HWY_TARGET == HWY_EMU128

/// Without a vector unit, one multiplication weighs all levels of a pixel, as the 16-bit lanes of one word. The lanes
/// above them hold its neighbours, and are not read. The vectors' way must match this one to the bit.
void Weigh(const WeightedColumns& columns, int channels, FixedPoint sums, std::span<const uint16_t> levels,
           std::span<uint32_t> pixels) {
  constexpr uint64_t kEveryLane = 0x0001000100010001;
  constexpr int kLaneBits = 16;
  const size_t n = columns.first.size();
  for (size_t i = 0; i < n; ++i) {
    const uint16_t* pixel = &levels[static_cast<size_t>(columns.first[i] - columns.begin) * channels];
    uint64_t sum = sums.Zero() * kEveryLane;
    for (int tap = 0; tap < columns.count; ++tap, pixel += channels) {
      uint64_t lanes = 0;
      std::memcpy(&lanes, pixel, sizeof lanes);
      sum += lanes * static_cast<uint64_t>(int64_t{columns.weights[tap * n + i]});
    }
    const auto level = [&](int lane) -> uint32_t {
      return sums.Level(static_cast<uint16_t>(sum >> (lane * kLaneBits)));
    };
    pixels[i] = kOpaque | (channels == 1 ? level(0) * kGreyToRgb : level(2) << 16 | level(1) << 8 | level(0));
  }
}

#else

/// The words of the pixels that lie `offsets` bytes past `bytes`. One load each, put together, costs less than a
/// gather.
template <typename Tag>
hn::VFromD<Tag> LoadPixels(Tag tag, const uint8_t* bytes, const int32_t* offsets) {
  using Word = hn::TFromD<Tag>;
  if constexpr (hn::MaxLanes(Tag()) == 1) {
    return hn::LoadU(tag, reinterpret_cast<const Word*>(bytes + *offsets));
  } else {
    const hn::Half<Tag> half;
    return hn::Combine(tag, LoadPixels(half, bytes, offsets + hn::MaxLanes(half)), LoadPixels(half, bytes, offsets));
  }
}

/// Blends whole vectors of pixels from pixel `index` on, and returns where it stopped. A lane of `Tag` holds a pixel:
/// as four levels in colour, and as two in grey, its own and its neighbour's. Its levels are weighed in 16 bits each,
/// which gives what the plain way's one word gives: with levels up to 255 and weights that add up to one, no sum of a
/// level the pixel shows leaves its 16 bits, so none carries into the next.
template <int kChannels, typename Tag>
size_t BlendPixels(Tag tag, const WeightedColumns& columns, FixedPoint sums, const uint16_t* levels,
                   std::span<uint32_t> pixels, size_t index) {
  using Word = hn::TFromD<Tag>;
  constexpr bool kColour = sizeof(Word) == sizeof(uint64_t);
  const hn::Repartition<uint16_t, Tag> lanes;
  const hn::Rebind<int32_t, Tag> firsts;
  const hn::Rebind<uint16_t, Tag> weights;
  const hn::Rebind<uint32_t, Tag> rgb;
  constexpr int pixelBytes = kChannels * static_cast<int>(sizeof(uint16_t));
  const auto zero = hn::Set(lanes, sums.Zero());
  const auto bias = hn::Set(lanes, static_cast<uint16_t>(sums.bias));
  const auto brightest = hn::Set(lanes, FixedPoint::kBrightest);
  const auto opaque = hn::Set(rgb, kOpaque);
  const size_t n = columns.first.size();
  const size_t end = index + (n - index) / hn::Lanes(tag) * hn::Lanes(tag);
  for (size_t at = index; at < end; at += hn::Lanes(tag)) {
    const auto first = hn::Sub(hn::LoadU(firsts, &columns.first[at]), hn::Set(firsts, columns.begin));
    HWY_ALIGN int32_t offsets[hn::MaxLanes(Tag())];
    hn::Store(hn::Mul(first, hn::Set(firsts, pixelBytes)), firsts, offsets);
    auto sum = zero;
    const auto* bytes = reinterpret_cast<const uint8_t*>(levels);
    for (int tap = 0; tap < columns.count; ++tap, bytes += pixelBytes) {
      // Each weight is spread over the lanes of its pixel.
      const auto* weight = reinterpret_cast<const uint16_t*>(&columns.weights[tap * n + at]);
      auto pair = hn::PromoteTo(rgb, hn::LoadU(weights, weight));
      pair = hn::Or(pair, hn::ShiftLeft<16>(pair));
      const auto factor = [&] {
        if constexpr (kColour) {
          const auto wide = hn::PromoteTo(tag, pair);
          return hn::Or(wide, hn::ShiftLeft<32>(wide));
        } else {
          return pair;
        }
      }();
      const auto samples = hn::BitCast(lanes, LoadPixels(tag, bytes, offsets));
      sum = hn::Add(sum, hn::Mul(samples, hn::BitCast(lanes, factor)));
    }
    const auto level = hn::Min(hn::SaturatedSub(hn::ShiftRightSame(sum, sums.shift), bias), brightest);
    if constexpr (kColour) {
      // Blue, green and red are the pixel's lowest bytes in that order, and the fourth is made opaque.
      const hn::Repartition<int16_t, Tag> signedLanes;
      const auto shown = hn::DemoteTo(hn::Rebind<uint8_t, decltype(signedLanes)>(), hn::BitCast(signedLanes, level));
      hn::StoreU(hn::Or(hn::BitCast(rgb, shown), opaque), rgb, &pixels[at]);
    } else {
      const auto grey = hn::And(hn::BitCast(tag, level), hn::Set(tag, Word{0xffff}));
      hn::StoreU(hn::Or(hn::Mul(grey, hn::Set(tag, kGreyToRgb)), opaque), rgb, &pixels[at]);
    }
  }
  return end;
}

template <int kChannels, typename Word = std::conditional_t<kChannels == 1, uint32_t, uint64_t>>
void BlendWords(const WeightedColumns& columns, FixedPoint sums, const uint16_t* levels, std::span<uint32_t> pixels) {
  const size_t rest = BlendPixels<kChannels>(hn::ScalableTag<Word>(), columns, sums, levels, pixels, 0);
  BlendPixels<kChannels>(hn::CappedTag<Word, 1>(), columns, sums, levels, pixels, rest);
}

void Weigh(const WeightedColumns& columns, int channels, FixedPoint sums, std::span<const uint16_t> levels,
           std::span<uint32_t> pixels) {
  switch (channels) {
    case 1: return BlendWords<1>(columns, sums, levels.data(), pixels);
    case 3: return BlendWords<3>(columns, sums, levels.data(), pixels);
    default: return BlendWords<4>(columns, sums, levels.data(), pixels);
  }
}

#endif

}  // namespace skylarq::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace skylarq {

static_assert(std::endian::native == std::endian::little, "A pixel's levels are read as the lanes of one word.");

HWY_EXPORT(Blend);

void BlendRows(const WeightedRows& rows, FixedPoint sums, std::span<uint16_t> levels) {
  HWY_DYNAMIC_DISPATCH(Blend)(rows, sums, levels);
}

HWY_EXPORT(Weigh);

void BlendColumns(const WeightedColumns& columns, int channels, FixedPoint sums, std::span<const uint16_t> levels,
                  std::span<uint32_t> pixels) {
  HWY_DYNAMIC_DISPATCH(Weigh)(columns, channels, sums, levels, pixels);
}

}  // namespace skylarq
#endif
