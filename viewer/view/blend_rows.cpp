#include "viewer/view/blend_rows.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "viewer/view/blend_rows.cpp"
#include <hwy/foreach_target.h>
// This must follow foreach_target.h.
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace skylarq::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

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

}  // namespace skylarq::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace skylarq {

HWY_EXPORT(Blend);

void BlendRows(const WeightedRows& rows, FixedPoint sums, std::span<uint16_t> levels) {
  HWY_DYNAMIC_DISPATCH(Blend)(rows, sums, levels);
}

}  // namespace skylarq
#endif
