#include "sdk/kernels/sharpen.h"

#include <hwy/base.h>
#include <cmath>
#include <limits>
#include <numeric>

#include "sdk/kernels/rows.h"

namespace orvex {
namespace {

/// The strength is applied in units of 1/128.
constexpr int kAmountBits = 7;

/// The runs of samples that one pass of the blur mixes. At an edge there are fewer, and their weights add up to less.
template <Sample T>
struct Taps {
  void Add(const T* source, double weight) {
    sources[count] = source;
    weights[count++] = weight;
    total += weight;
  }

  std::array<const T*, std::tuple_size_v<BlurKernel>> sources;
  BlurKernel weights;
  int count = 0;
  double total = 0;
};

/// The blur's weights as whole multiples of 2^-`shift`, where they are exactly that and add up to one. Then every
/// product and partial sum in double precision is exact, and a full set of taps gives
/// (sum of sample * weight + half) >> shift, which vectors of integers twice as wide as a sample compute faster.
struct WholeKernel {
  std::array<int, std::tuple_size_v<BlurKernel>> weights{};
  int taps = 0;  ///< 0 when the weights are not whole.
  int shift = 0;
};

}  // namespace
}  // namespace orvex

#define ORVEX_VECTOR_SOURCE "sdk/kernels/vector/sharpen.h"
#include "sdk/kernels/vector/each_target.h"

namespace orvex {
namespace {

/// Sharpens one stripe of an image in place. It keeps only the rows, blurred along their length, that the blur down
/// the columns still needs.
template <Sample T>
class StripeSharpener {
 public:
  StripeSharpener(ImageView<T> image, RowRange stripe, const UsmParams& params, int bitDepth, Scratch& scratch,
                  Simd simd)
      : image_(image),
        stripe_(stripe),
        radius_(std::clamp(params.radius, 1, kMaxUsmRadius)),
        amount_(std::min(params.strength, kMaxUsmStrength) * (1 << kAmountBits) / 100),
        threshold_(params.threshold),
        limit_(SampleLimit<T>(bitDepth)),
        simd_(simd),
        kernel_(MakeBlurKernel(radius_)),
        whole_(WholeKernelOf(kernel_, radius_)),
        rows_(scratch.Image<T>(image.width, RingRows() + radius_ + 1, image.channels)) {}

  /// Reads the rows of the neighbouring stripes, which must happen before any stripe is sharpened.
  void ReadMargins() const {
    for (int y = std::max(stripe_.first - radius_, 0); y < stripe_.first; ++y) BlurAlongRow(y);
    for (int y = stripe_.End(); y < std::min(stripe_.End() + radius_, image_.height); ++y) BlurAlongRow(y);
  }

  void Sharpen() const {
    T* blurred = rows_.Row(rows_.height - 1);
    int next = stripe_.first;
    for (int y = stripe_.first; y < stripe_.End(); ++y) {
      for (; next <= y + radius_ && next < stripe_.End(); ++next) BlurAlongRow(next);
      WeightedMean(TapsAround(y, image_.height, [this](int row) { return Kept(row); }), blurred, RowLength(image_));
      Combine(image_.Row(y), blurred);
    }
  }

 private:
  int RingRows() const { return 2 * radius_ + 1; }

  /// Where row `y` is kept: in a ring, or behind it if it belongs to the stripe below.
  T* Kept(int y) const { return rows_.Row(y < stripe_.End() ? y % RingRows() : RingRows() + y - stripe_.End()); }

  template <typename SourceAt>
  Taps<T> TapsAround(int centre, int length, SourceAt sourceAt) const {
    Taps<T> taps;
    for (int i = std::max(centre - radius_, 0); i <= std::min(centre + radius_, length - 1); ++i) {
      taps.Add(sourceAt(i), kernel_[i - centre + radius_]);
    }
    return taps;
  }

  void BlurAlongRow(int y) const {
    for (int x = 0; x < image_.width;) {
      // All the pixels that are clear of both ends go in one run.
      const int run = x == radius_ ? std::max(image_.width - 2 * radius_, 1) : 1;
      const auto taps = TapsAround(x, image_.width, [&](int column) { return image_.Pixel(column, y); });
      WeightedMean(taps, Kept(y) + x * image_.channels, run * image_.channels);
      x += run;
    }
  }

  /// Sums of whole weights must fit the signed lanes of twice a sample's width, rounding half included.
  static WholeKernel WholeKernelOf(const BlurKernel& kernel, int radius) {
    using Lane = hwy::MakeSigned<hwy::MakeWide<T>>;
    const int taps = 2 * radius + 1;
    for (int shift = 0;
         (int64_t{std::numeric_limits<T>::max()} << shift) + (1 << shift) / 2 <= std::numeric_limits<Lane>::max();
         ++shift) {
      WholeKernel whole{.taps = taps, .shift = shift};
      int64_t total = 0;
      for (int tap = 0; tap < taps && whole.taps != 0; ++tap) {
        const double scaled = std::ldexp(kernel[tap], shift);
        if (scaled != std::floor(scaled)) whole.taps = 0;
        whole.weights[tap] = static_cast<int>(scaled);
        total += whole.weights[tap];
      }
      if (whole.taps != 0 && total == int64_t{1} << shift) return whole;
    }
    return {};
  }

  void WeightedMean(const Taps<T>& taps, T* out, int count) const {
    for (int i = ORVEX_VECTOR_FORM(simd_, WeightedMeanRow<T>)(taps, whole_, out, count); i < count; ++i) {
      double sum = 0;
      for (int tap = 0; tap < taps.count; ++tap) sum += taps.sources[tap][i] * taps.weights[tap];
      out[i] = static_cast<T>(std::lround(sum / taps.total));
    }
  }

  void Combine(T* row, const T* blurred) const {
    const int count = RowLength(image_);
    const int done =
        ORVEX_VECTOR_FORM(simd_, CombineRow<T>)(row, blurred, count, image_.channels, amount_, threshold_, limit_);
    ForEachColorSample(done, count, image_.channels, [&](int i) {
      const int difference = row[i] - blurred[i];
      const int push = std::abs(difference) > threshold_ ? (difference * amount_) >> kAmountBits : 0;
      row[i] = ClampSample<T>(row[i] + push, limit_);
    });
  }

  ImageView<T> image_;
  RowRange stripe_;
  int radius_;
  int amount_;
  int threshold_;
  int limit_;
  Simd simd_;
  BlurKernel kernel_;
  WholeKernel whole_;
  ImageView<T> rows_;  ///< The ring, the margin below the stripe, and the row being finished.
};

}  // namespace

BlurKernel MakeBlurKernel(int radius) {
  static constexpr BlurKernel kSmallKernels[] = {{1},
                                                 {0.25, 0.5, 0.25},
                                                 {0.0625, 0.25, 0.375, 0.25, 0.0625},
                                                 {0.03125, 0.109375, 0.21875, 0.28125, 0.21875, 0.109375, 0.03125}};
  radius = std::clamp(radius, 0, kMaxUsmRadius);
  if (radius < std::ssize(kSmallKernels)) return kSmallKernels[radius];

  BlurKernel kernel{};
  const double sigma = (radius - 1) * 0.3 + 0.8;
  for (int i = -radius; i <= radius; ++i) kernel[i + radius] = std::exp(-(i * i) / (2 * sigma * sigma));
  const double total = std::accumulate(kernel.begin(), kernel.end(), 0.0);
  for (double& weight : kernel) weight /= total;
  return kernel;
}

template <Sample T>
void UnsharpMask(ImageView<T> image, const UsmParams& params, int bitDepth, WorkerPool& pool, Simd simd) {
  if (params.strength <= 0 || image.Empty()) return;
  const int stripeRows = (image.height + pool.Size() - 1) / pool.Size();
  // The scratch goes with the stripe, not the thread: it carries the margins from the first pass to the second.
  const auto sharpener = [&](RowRange stripe) {
    return StripeSharpener<T>(image, stripe, params, bitDepth, pool.ScratchOf(stripe.first / stripeRows), simd);
  };
  pool.ForEachBand(image.height, stripeRows, [&](RowRange stripe, int) { sharpener(stripe).ReadMargins(); });
  pool.ForEachBand(image.height, stripeRows, [&](RowRange stripe, int) { sharpener(stripe).Sharpen(); });
}

#define ORVEX_INSTANTIATE(T) template void UnsharpMask(ImageView<T>, const UsmParams&, int, WorkerPool&, Simd);
ORVEX_FOR_EACH_SAMPLE(ORVEX_INSTANTIATE)

}  // namespace orvex
