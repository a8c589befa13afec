/*
 * Folds the stages that map one sample to another into a table for each colour, and applies those
 * tables to images. A `StageTables` call asks a memo for its settings and builds only when they
 * have changed; the `Lookup` it returns then chooses a kernel by its grey flag, the equality of
 * its tables and the channel count. `BuildTone` also draws on memos for the tone table and the
 * curve, so a change of levels alone recomputes neither.
 */
#include "sdk/pipeline/engine/stage_tables.h"

#include <algorithm>
#include <ranges>

namespace orvex {

template <Sample T>
Lookup<T>::Lookup(std::array<std::vector<T>, 3> tables, bool grey)
    : tables_(std::move(tables)), uniform_(tables_[0] == tables_[1] && tables_[1] == tables_[2]), grey_(grey) {
  // Tables that map every value to itself are dropped, and the empty first table is what
  // `IsIdentity` looks for. `uniform_` stays true, having been worked out before.
  if (uniform_ && std::ranges::equal(tables_[0], std::views::iota(size_t{0}, tables_[0].size()))) tables_ = {};
}

template <Sample T>
void Lookup<T>::Apply(ImageView<T> image, ChannelOrder order, Simd simd) const {
  if (IsIdentity()) return;
  // A single-channel image goes to the next branch and uses the first table, even when the three
  // differ.
  if (image.channels > 1 && grey_) {
    ApplyGreyTable<T>(image, tables_[0], simd);
  } else if (image.channels == 1 || uniform_) {
    ApplyTable<T>(image, tables_[0], simd);
  } else {
    ApplyChannelTables<T>(image, InOrder(order), simd);
  }
}

template <Sample T>
void Lookup<T>::ApplyToRaw(ConstView<T> raw, ImageView<T> out, ColourSites sites, Simd simd) const {
  if (uniform_) {
    ApplyTable<T>(raw, out, tables_[0], simd);
  } else {
    ApplySiteTables<T>(raw, out, sites, InOrder(sites.Order()), simd);
  }
}

template <Sample T>
ChannelTables<T> Lookup<T>::InOrder(ChannelOrder order) const {
  return InChannelOrder(ChannelTables<T>{tables_[0], tables_[1], tables_[2]}, order);
}

template <Sample T>
const Lookup<T>& StageTables<T>::Raw(const RawStages& stages) {
  return raw_.Get(stages, [&] { return BuildRaw(stages); });
}

template <Sample T>
const Lookup<T>& StageTables<T>::Tone(ToneStages stages, Pass pass) {
  // Resetting the stages that a pass leaves out also narrows its memo key: moving a level or a
  // curve does not rebuild the table before the histogram.
  if (pass == kBeforeHistogram) stages = {.tone = stages.tone, .customCurve = nullptr, .grey = stages.grey};
  if (pass == kAfterHistogram) stages.tone = {};
  return tonePasses_[pass].Get(stages, [&] { return BuildTone(stages); });
}

template <Sample T>
const VignetTable& StageTables<T>::Vignetting(Size size, double amount, double midPoint) {
  return vignetting_.Get({size, amount, midPoint},
                         [&] { return BuildVignetTable(size.width, size.height, amount, midPoint); });
}

template <Sample T>
Lookup<T> StageTables<T>::BuildRaw(const RawStages& stages) const {
  const double max = MaxSample(bitDepth_);
  std::array<std::vector<T>, 3> tables;
  for (size_t color = 0; color < tables.size(); ++color) {
    tables[color] = Tabulate<T>(bitDepth_, [&](int value) {
      // With a black offset of 16, value 10 becomes 0 and not -6. The upper limit keeps the result
      // a valid index into `linear`, and the cast drops its fraction.
      const double balanced = std::min(stages.gains.Apply(color, std::max(value - stages.black[color], 0)), max);
      return stages.linear ? (*stages.linear)[static_cast<size_t>(balanced)] : balanced;
    });
  }
  return {std::move(tables), false};
}

template <Sample T>
Lookup<T> StageTables<T>::BuildTone(const ToneStages& stages) {
  static const ToneTable kNone;
  const bool hasCurve = stages.curve != CurveKind::None || stages.customCurve;
  const auto buildTone = [&] { return CalcLut(bitDepth_, stages.tone); };
  const auto buildCurve = [&] { return SelectCurve(stages.curve, stages.customCurve, bitDepth_); };
  const ToneTable& tone = stages.tone.IsNeutral() ? kNone : toneLut_.Get(stages.tone, buildTone);
  const ToneTable& curve = hasCurve ? curve_.Get({stages.curve, stages.customCurve}, buildCurve) : kNone;

  const double max = MaxSample(bitDepth_);
  std::array<std::vector<T>, 3> tables;
  for (size_t color = 0; color < tables.size(); ++color) {
    tables[color] = Tabulate<T>(bitDepth_, [&](int value) {
      if (!tone.empty()) value = tone[static_cast<size_t>(value)];
      // The levels work on the output of the tone table, and the curve on the stretched level.
      // Without the limit, a level above the white point could index past the end of the curve.
      const double level = std::min(StretchLevel(value, stages.low[color], stages.high[color], bitDepth_), max);
      return curve.empty() ? level : curve[static_cast<size_t>(level)];
    });
  }
  return {std::move(tables), stages.grey};
}

template class Lookup<uint8_t>;
template class Lookup<uint16_t>;
template class StageTables<uint8_t>;
template class StageTables<uint16_t>;

}  // namespace orvex
