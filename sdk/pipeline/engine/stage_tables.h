#pragma once

#include <array>
#include <tuple>
#include <vector>

#include "sdk/kernels/colour_sites.h"
#include "sdk/kernels/lookup.h"
#include "sdk/kernels/vignetting.h"
#include "sdk/pipeline/engine/color_tables.h"
#include "sdk/pipeline/engine/memo.h"
#include "sdk/pipeline/engine/tone_curves.h"

namespace orvex {

/// Any number of stages that map samples to samples, folded into one table for each colour.
template <Sample T>
class Lookup {
 public:
  /// Changes nothing.
  Lookup() = default;
  /// Red, green and blue. With `grey`, the first sample of a pixel decides all three of its colours.
  Lookup(std::array<std::vector<T>, 3> tables, bool grey);

  bool IsIdentity() const { return tables_[0].empty(); }
  /// In place, on a colour or a grey image.
  void Apply(ImageView<T> image, ChannelOrder order, Simd simd) const;
  /// On raw samples; `out` may be `raw`. Must not be the identity.
  void ApplyToRaw(ConstView<T> raw, ImageView<T> out, ColourSites sites, Simd simd) const;

 private:
  ChannelTables<T> InOrder(ChannelOrder order) const;

  std::array<std::vector<T>, 3> tables_;
  bool uniform_ = true;
  bool grey_ = false;
};

/// The stages before demosaicing, in their order. The defaults do nothing.
struct RawStages {
  BlackOffsets black{};
  EffectiveGains gains;
  SharedTable linear;

  bool operator==(const RawStages&) const = default;
};

/// The stages after the colour matrix, in their order. The defaults do nothing.
struct ToneStages {
  ToneSettings tone;
  Levels low = kLowestLevels;  ///< The grey entry is not read.
  Levels high = kHighestLevels;
  CurveKind curve = CurveKind::None;
  SharedTable customCurve;
  bool grey = false;

  bool operator==(const ToneStages&) const = default;
};

/// The tables of one engine. Each is built by the first frame that needs it and kept until its settings change, so a
/// slider that moves many times between two frames costs one build. A result is valid until the same call is repeated.
template <Sample T>
class StageTables {
 public:
  /// A histogram taken after the tone table divides the tone stages in two.
  enum Pass { kBeforeHistogram, kAfterHistogram, kWhole, kPassCount };

  explicit StageTables(int bitDepth) : bitDepth_(bitDepth) {}

  const Lookup<T>& Raw(const RawStages& stages);
  const Lookup<T>& Tone(ToneStages stages, Pass pass);
  const VignetTable& Vignetting(Size size, double amount, double midPoint);

 private:
  Lookup<T> BuildRaw(const RawStages& stages) const;
  Lookup<T> BuildTone(const ToneStages& stages);

  int bitDepth_;
  Memo<RawStages, Lookup<T>> raw_;
  std::array<Memo<ToneStages, Lookup<T>>, kPassCount> tonePasses_;
  Memo<ToneSettings, ToneTable> toneLut_;
  Memo<std::pair<CurveKind, SharedTable>, ToneTable> curve_;
  Memo<std::tuple<Size, double, double>, VignetTable> vignetting_;
};

}  // namespace orvex
