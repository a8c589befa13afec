#include "viewer/view/resample.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <numeric>

#include "viewer/base/image_convert.h"
#include "viewer/base/parallel_for.h"
#include "viewer/view/blend_rows.h"
#include "viewer/view/resample_taps.h"

namespace skylarq {
namespace {

constexpr int kBandRows = 32;
// The work of scaling, in source samples weighed: an output pixel costs about as much as this many.
constexpr int64_t kPixelWork = 11;
// About two milliseconds of work. A thread woken for less costs more in its waking than it saves, which for live video
// at a few dozen frames a second is a good part of the scaling's share.
constexpr int64_t kWorkPerThread = int64_t{14} << 20;
constexpr int kLanes = 4;

double Sinc(double x) { return x == 0 ? 1 : std::sin(x * std::numbers::pi) / (x * std::numbers::pi); }

/// The weight of a source pixel whose centre lies `distance` from that of an output pixel `step` source pixels wide.
double KernelWeight(Interpolation kernel, double distance, double step) {
  const double x = std::abs(distance) / std::max(step, 1.0);
  switch (kernel) {
    case Interpolation::Nearest: return 1;
    case Interpolation::Linear: return std::max(1 - x, 0.0);
    case Interpolation::Cubic:
      if (x < 1) return (1.5 * x - 2.5) * x * x + 1;
      return x < 2 ? ((-0.5 * x + 2.5) * x - 4) * x + 2 : 0;
    case Interpolation::Lanczos: return x < 3 ? Sinc(x) * Sinc(x / 3) : 0;
    default: return std::max(std::min(distance + 0.5, step / 2) - std::max(distance - 0.5, -step / 2), 0.0);
  }
}

/// How far from an output pixel's centre a source pixel's centre may lie and still count.
double KernelReach(Interpolation kernel, double step) {
  switch (kernel) {
    case Interpolation::Nearest: return 0.5;
    case Interpolation::Linear: return std::max(step, 1.0);
    case Interpolation::Cubic: return 2 * std::max(step, 1.0);
    case Interpolation::Lanczos: return 3 * std::max(step, 1.0);
    default: return (step + 1) / 2;
  }
}

}  // namespace

Taps::Taps(int source, int scaled, int origin, int length, Interpolation kernel, FixedPoint sums) {
  if (source == scaled) kernel = Interpolation::Nearest;
  const double step = static_cast<double>(source) / scaled;
  const double reach = KernelReach(kernel, step);
  count = std::min(static_cast<int>(std::ceil(2 * reach)), source);
  std::vector<double> exact(count);
  for (int i = origin; i < origin + length; ++i) {
    const double centre = (i + 0.5) * step - 0.5;
    first.push_back(std::clamp(static_cast<int>(std::floor(centre - reach)) + 1, 0, source - count));
    for (int tap = 0; tap < count; ++tap) exact[tap] = KernelWeight(kernel, first.back() + tap - centre, step);
    Append(exact, 1 << sums.shift);
  }
  byTap.reserve(weights.size());
  for (int tap = 0; tap < count; ++tap) {
    for (size_t i = 0; i < first.size(); ++i) byTap.push_back(weights[i * count + tap]);
  }
}

void Taps::Append(const std::vector<double>& exact, int one) {
  const double total = std::accumulate(exact.begin(), exact.end(), 0.0);
  double sum = 0;
  long given = 0;
  for (const double weight : exact) {
    sum += weight;
    const long rounded = total > 0 ? std::lround(sum / total * one) : one;
    weights.push_back(static_cast<int16_t>(rounded - std::exchange(given, rounded)));
  }
}

namespace {

FixedPoint SumsFor(Interpolation interpolation) {
  const bool hasLobes = interpolation == Interpolation::Cubic || interpolation == Interpolation::Lanczos;
  return hasLobes ? kSignedSums : kPositiveSums;
}

/// Live video scales frame after frame alike: the taps of the last few axes are kept, on each thread that scales.
std::shared_ptr<const Taps> TapsFor(int source, int scaled, int origin, int length, Interpolation kernel,
                                    FixedPoint sums) {
  constexpr size_t kKeptAxes = 4;
  using Key = std::array<int, 6>;
  struct Kept {
    Key key;
    std::shared_ptr<const Taps> taps;
  };
  thread_local std::vector<Kept> kept;
  const Key key{source, scaled, origin, length, static_cast<int>(kernel), sums.shift};
  if (const auto found = std::ranges::find(kept, key, &Kept::key); found != kept.end()) {
    std::rotate(kept.begin(), found, found + 1);
    return kept.front().taps;
  }
  auto taps = std::make_shared<const Taps>(source, scaled, origin, length, kernel, sums);
  if (kept.size() == kKeptAxes) kept.pop_back();
  kept.insert(kept.begin(), {key, taps});
  return taps;
}

/// Scales down the columns first, where whole rows go through the vector unit, and then along the few rows left.
class Scaler {
 public:
  /// `image` holds the picture's pixels from `offset` on.
  Scaler(const ImageDib& image, QPoint offset, const Taps& columns, const Taps& rows, FixedPoint sums)
      : image_(image),
        offset_(offset),
        columns_(columns),
        rows_(rows),
        sums_(sums),
        channels_(image.Form() == ImageForm::Colour32 ? kLanes : image.Channels()) {}

  void Render(int firstRow, int endRow, uchar* pixels, qsizetype stride) const {
    std::vector<uint16_t> line(static_cast<size_t>(columns_.Length()) * channels_ + kLanes);
    const std::span samples = std::span(line).first(line.size() - kLanes);
    for (int y = firstRow; y < endRow; ++y) {
      uchar* row = pixels + y * stride;
      if (y > firstRow && rows_.Repeats(y)) {
        std::memcpy(row, row - stride, columns_.first.size() * sizeof(QRgb));
        continue;
      }
      BlendRows(SourceRows(y), sums_, samples);
      BlendColumns(columns_.Columns(), channels_, sums_, line,
                   std::span(reinterpret_cast<QRgb*>(row), columns_.first.size()));
    }
  }

 private:
  /// Without the rows that weigh nothing, which there is no need to read.
  WeightedRows SourceRows(int y) const {
    std::span weights = rows_.WeightsOf(y);
    int first = rows_.first[y] - offset_.y();
    for (; weights.front() == 0; ++first) weights = weights.subspan(1);
    while (weights.back() == 0) weights = weights.first(weights.size() - 1);
    const int pixelBytes = channels_ * (image_.SampleBits() > 8 ? 2 : 1);
    return {image_.Row(first) + (columns_.Begin() - offset_.x()) * pixelBytes, image_.Stride(), image_.SampleBits(),
            weights};
  }

  const ImageDib& image_;
  const QPoint offset_;
  const Taps& columns_;
  const Taps& rows_;
  const FixedPoint sums_;
  const int channels_;
};

}  // namespace

void Resample(const ImageDib& image, QSize scaledSize, QPoint origin, Interpolation interpolation, QImage& target) {
  Resample(image, QRect({}, image.Size()), image.Size(), scaledSize, origin, interpolation, target);
}

bool Resample(const ImageDib& image, QRect held, QSize pictureSize, QSize scaledSize, QPoint origin,
              Interpolation interpolation, QImage& target) {
  if (image.IsNull() || held.size() != image.Size() || scaledSize.isEmpty() || target.isNull()) return false;
  const FixedPoint sums = SumsFor(interpolation);
  const auto columnTaps =
      TapsFor(pictureSize.width(), scaledSize.width(), origin.x(), target.width(), interpolation, sums);
  const auto rowTaps =
      TapsFor(pictureSize.height(), scaledSize.height(), origin.y(), target.height(), interpolation, sums);
  const Taps& columns = *columnTaps;
  const Taps& rows = *rowTaps;
  const QRect used(columns.Begin(), rows.Begin(), columns.Length(), rows.Length());
  if (!held.contains(used)) return false;

  // Indices cannot be averaged, so their colours are looked up first.
  const bool indexed = image.Form() == ImageForm::Palette && !IsGrey8Dib(image);
  const ImageDib colours = indexed ? CropDibTo32(image, used.translated(-held.topLeft())) : ImageDib();
  if (indexed && colours.IsNull()) {
    target.fill(Qt::black);
    return true;
  }
  const ImageDib& source = indexed ? colours : image;
  const Scaler scaler(source, indexed ? used.topLeft() : held.topLeft(), columns, rows, sums);

  // Each output row weighs its source rows across the columns used, and then makes its pixels of them.
  const int64_t work = int64_t{target.height()} *
                       (int64_t{rows.count} * columns.Length() * source.Channels() + kPixelWork * target.width());
  const int threads = static_cast<int>(std::min<int64_t>(work / kWorkPerThread + 1, kAnyThreads));
  uchar* const pixels = target.bits();
  ParallelFor((target.height() + kBandRows - 1) / kBandRows,
              [&](int band) {
                const int row = band * kBandRows;
                scaler.Render(row, std::min(row + kBandRows, target.height()), pixels, target.bytesPerLine());
              },
              threads);
  return true;
}

QRect ScaledFrom(QRect held, QSize pictureSize, QSize scaledSize, QRect wanted, Interpolation interpolation) {
  wanted &= QRect({}, scaledSize);
  if (wanted.isEmpty() || pictureSize.isEmpty()) return {};
  const FixedPoint sums = SumsFor(interpolation);
  // Along each side the taps move on with the pixels, so the pixels that read inside make one run.
  const auto inside = [&](int source, int scaled, int origin, int length, int begin, int end) -> std::pair<int, int> {
    const auto taps = TapsFor(source, scaled, origin, length, interpolation, sums);
    int first = 0;
    while (first < length && taps->first[first] < begin) ++first;
    int last = length;
    while (last > first && taps->first[last - 1] + taps->count > end) --last;
    return {origin + first, last - first};
  };
  const auto [x, width] = inside(pictureSize.width(), scaledSize.width(), wanted.x(), wanted.width(), held.left(),
                                 held.left() + held.width());
  const auto [y, height] = inside(pictureSize.height(), scaledSize.height(), wanted.y(), wanted.height(), held.top(),
                                  held.top() + held.height());
  return width > 0 && height > 0 ? QRect(x, y, width, height) : QRect();
}

int ScalingReach(QSize pictureSize, QSize scaledSize, Interpolation interpolation) {
  if (pictureSize.isEmpty() || scaledSize.isEmpty()) return 0;
  const FixedPoint sums = SumsFor(interpolation);
  const auto reach = [&](int source, int scaled) { return TapsFor(source, scaled, 0, 1, interpolation, sums)->count; };
  return std::max(reach(pictureSize.width(), scaledSize.width()), reach(pictureSize.height(), scaledSize.height()));
}

}  // namespace skylarq
