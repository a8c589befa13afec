// Adaptive homogeneity-directed interpolation: the frame is interpolated twice, along its rows and along its columns,
// and each pixel is taken from the candidate in which its surroundings are more alike.

#include <cmath>

#include "sdk/kernels/demosaic/ahd_types.h"

#define ORVEX_VECTOR_SOURCE "sdk/kernels/vector/ahd.h"
#include "sdk/kernels/vector/each_target.h"

namespace orvex {
namespace {

/// The latest rows of one of the two interpolations.
template <Sample T>
struct Candidate {
  static constexpr int kPlanes = 6;

  Candidate(ImageView<T> memory, int first)
      : channels{{{memory, first}, {memory, first + 1}, {memory, first + 2}}},
        yuv{{{memory, first + 3}, {memory, first + 4}, {memory, first + 5}}} {}

  PlaneRows<T> Channels(int y) const { return {channels[0][y], channels[1][y], channels[2][y]}; }
  PlaneRows<T> Yuv(int y) const { return {yuv[0][y], yuv[1][y], yuv[2][y]}; }
  YuvWindow<T> YuvAround(int y) const { return {yuv[0].Around(y), yuv[1].Around(y), yuv[2].Around(y)}; }

  std::array<RowRing<T>, 3> channels;
  std::array<RowRing<T>, 3> yuv;
};

/// How a neighbour differs from a pixel.
struct Difference {
  int luma;
  int64_t chromaSquared;
};

/// The differences to the left, right, above and below.
template <Sample T>
std::array<Difference, 4> Differences(const YuvWindow<T>& yuv, int x) {
  const auto toward = [&](int dy, int dx) {
    const int64_t cb = yuv.cb[dy][x + dx] - yuv.cb[0][x];
    const int64_t cr = yuv.cr[dy][x + dx] - yuv.cr[0][x];
    return Difference{std::abs(yuv.y[dy][x + dx] - yuv.y[0][x]), cb * cb + cr * cr};
  };
  return {toward(0, -1), toward(0, 1), toward(-1, 0), toward(1, 0)};
}

template <Sample T>
T Vote(const YuvWindow<T>& byRow, const YuvWindow<T>& byColumn, int x) {
  const auto h = Differences(byRow, x);
  const auto v = Differences(byColumn, x);
  // A neighbour is alike if it differs no more than the smoother candidate does along its own direction.
  const int lumaReach = std::min(std::max(h[0].luma, h[1].luma), std::max(v[2].luma, v[3].luma));
  const int64_t chromaSquared =
      std::min(std::max(h[0].chromaSquared, h[1].chromaSquared), std::max(v[2].chromaSquared, v[3].chromaSquared));
  const int64_t chromaReach =
      TruncateSample<T>(std::sqrt(static_cast<double>(chromaSquared)), std::numeric_limits<T>::max());
  const auto alike = [&](const Difference& neighbour) {
    return neighbour.luma <= lumaReach && neighbour.chromaSquared <= chromaReach * chromaReach;
  };
  return static_cast<T>(kTiedVote + std::ranges::count_if(h, alike) - std::ranges::count_if(v, alike));
}

/// Takes a band through the stages row by row, each a row behind the one before, so that no whole plane is needed.
template <Sample T>
class AhdBand {
 public:
  AhdBand(const Mosaic<T>& raw, Scratch& scratch, Simd simd)
      : AhdBand(raw, scratch.Image<T>(raw.samples.width, (2 * Candidate<T>::kPlanes + 1) * RowRing<T>::kRows), simd) {}

  void Interpolate(int firstRow, ImageView<T> out) const {
    for (int y = firstRow - 6; y < firstRow + out.height; ++y) {
      if (InFrame(y + 3)) InterpolateGreen(y + 3);
      if (InFrame(y + 2) && y + 2 >= firstRow - 2) {
        Complete(byRow_, y + 2);
        Complete(byColumn_, y + 2);
      }
      if (y + 1 >= firstRow - 1) CastVotes(y + 1);
      if (y >= firstRow) Choose(y, out.Rows(y - firstRow, 1));
    }
  }

 private:
  AhdBand(const Mosaic<T>& raw, ImageView<T> memory, Simd simd)
      : raw_(raw),
        end_(raw.samples.width - kBorder),
        simd_(simd),
        byRow_(memory, 0),
        byColumn_(memory, Candidate<T>::kPlanes),
        votes_(memory, 2 * Candidate<T>::kPlanes) {}

  bool InFrame(int y) const { return y >= 0 && y < raw_.samples.height; }
  bool IsInteriorRow(int y) const { return IsInterior(y, raw_.samples.height); }

  /// Also gives both candidates the frame's own border, which the later stages read.
  void InterpolateGreen(int y) const {
    ForEachBorderColumn(raw_.samples, y, [&](int x) {
      const auto pixel = BorderPixel(raw_, x, y);
      for (int channel = 0; channel < kColorChannels; ++channel) {
        byRow_.channels[channel][y][x] = byColumn_.channels[channel][y][x] = pixel[channel];
      }
    });
    if (!IsInteriorRow(y)) return;

    const MosaicRow<T> row(raw_, y);
    T* alongRow = byRow_.channels[kGreenChannel][y];
    T* alongColumn = byColumn_.channels[kGreenChannel][y];
    for (int x = kBorder + ORVEX_VECTOR_FORM(simd_, AhdGreenRow<T>)(row, alongRow, alongColumn, end_); x < end_; ++x) {
      const auto along = [&](int dy, int dx) {
        const auto s = [&](int steps) { return row.raw[steps * dy][x + steps * dx]; };
        return row.IsGreen(x) ? s(0)
                              : ClampSample<T>(s(-1) / 2 + s(1) / 2 + s(0) / 2 - s(2) / 4 - s(-2) / 4, row.limit);
      };
      alongRow[x] = along(0, 1);
      alongColumn[x] = along(1, 0);
    }
  }

  void Complete(const Candidate<T>& candidate, int y) const {
    if (IsInteriorRow(y)) InterpolateColors(candidate, y);
    const PlaneRows<T> rgb = InChannelOrder(candidate.Channels(y), raw_.sites.Order());
    const PlaneRows<T> yuv = candidate.Yuv(y);
    const int width = raw_.samples.width;
    const int limit = SampleLimit<T>(raw_.bitDepth);
    for (int x = ORVEX_VECTOR_FORM(simd_, AhdYuvRow<T>)(rgb, yuv, width, limit); x < width; ++x) {
      for (size_t plane = 0; plane < yuv.size(); ++plane) {
        const YuvWeights& weights = kYuvWeights[plane];
        const double value = rgb[0][x] * weights.red + rgb[1][x] * weights.green + rgb[2][x] * weights.blue;
        yuv[plane][x] = TruncateSample<T>(value + weights.ScaledOffset(limit), limit);
      }
    }
  }

  /// Red and blue differ from the candidate's green as they do at the nearest sites that have them.
  void InterpolateColors(const Candidate<T>& candidate, int y) const {
    const MosaicRow<T> row(raw_, y);
    const RowWindow<T> greens = candidate.channels[kGreenChannel].Around(y);
    T* rowColor = candidate.channels[row.color][y];
    T* otherColor = candidate.channels[OppositeChannel(row.color)][y];
    const auto vectorForm = ORVEX_VECTOR_FORM(simd_, AhdColorRow<T>);
    for (int x = kBorder + vectorForm(row, greens, rowColor, otherColor, end_); x < end_; ++x) {
      const auto d = [&](int down, int right) { return row.raw[down][x + right] - greens[down][x + right]; };
      const auto onGreen = [&](int difference) { return ClampSample<T>(greens[0][x] + difference, row.limit); };
      if (row.IsGreen(x)) {
        rowColor[x] = onGreen(d(0, -1) / 2 + d(0, 1) / 2);
        otherColor[x] = onGreen(d(-1, 0) / 2 + d(1, 0) / 2);
      } else {
        rowColor[x] = row.raw[0][x];
        otherColor[x] = onGreen(d(-1, -1) / 4 + d(-1, 1) / 4 + d(1, -1) / 4 + d(1, 1) / 4);
      }
    }
  }

  void CastVotes(int y) const {
    T* votes = votes_[y];
    ForEachBorderColumn(raw_.samples, y, [&](int x) { votes[x] = kTiedVote; });
    if (!IsInteriorRow(y)) return;
    const YuvWindow<T> byRow = byRow_.YuvAround(y);
    const YuvWindow<T> byColumn = byColumn_.YuvAround(y);
    for (int x = kBorder + ORVEX_VECTOR_FORM(simd_, AhdVoteRow<T>)(byRow, byColumn, votes, end_); x < end_; ++x) {
      votes[x] = Vote(byRow, byColumn, x);
    }
  }

  /// The votes of the 3 x 3 block around a pixel decide; a tie goes to the columns.
  void Choose(int y, ImageView<T> out) const {
    const RowWindow<T> votes = votes_.Around(y);
    const PlaneRows<T> byRow = byRow_.Channels(y);
    const PlaneRows<T> byColumn = byColumn_.Channels(y);
    const auto vectorForm = ORVEX_VECTOR_FORM(simd_, AhdChooseRow<T>);
    for (int x = kBorder + vectorForm(votes, byRow, byColumn, out.data, out.channels, end_); x < end_; ++x) {
      int sum = 0;
      for (int dy = -1; dy <= 1; ++dy) sum += votes[dy][x - 1] + votes[dy][x] + votes[dy][x + 1];
      const PlaneRows<T>& winner = sum > kTiedBlock ? byRow : byColumn;
      for (int channel = 0; channel < kColorChannels; ++channel) out.At(x, 0, channel) = winner[channel][x];
    }
  }

  Mosaic<T> raw_;
  int end_;  ///< Of the interior columns.
  Simd simd_;
  Candidate<T> byRow_;
  Candidate<T> byColumn_;
  RowRing<T> votes_;
};

}  // namespace

template <Sample T>
void InterpolateAhd(const Mosaic<T>& raw, int firstRow, ImageView<T> out, Scratch& scratch, Simd simd) {
  AhdBand<T>(raw, scratch, simd).Interpolate(firstRow, out);
}

#define ORVEX_INSTANTIATE(T) template void InterpolateAhd(const Mosaic<T>&, int, ImageView<T>, Scratch&, Simd);
ORVEX_FOR_EACH_SAMPLE(ORVEX_INSTANTIATE)

}  // namespace orvex
