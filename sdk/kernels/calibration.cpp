/*
 * Builds per-pixel correction tables from summed frames and applies them to later frames in place.
 * `Accumulate` fills 32-bit sums, and the compute functions turn these into gains, a dark frame or
 * offsets. Gains and offsets share `CompareWithColor`, which totals the colours in a first pass
 * and writes entries in a second. The three corrections all run through `ApplyPlane`, where a
 * vector routine may begin a row and scalar code finishes it.
 */
#include "sdk/kernels/calibration.h"

#include "sdk/kernels/rows.h"

#define ORVEX_VECTOR_SOURCE "sdk/kernels/vector/calibration.h"
#include "sdk/kernels/vector/each_target.h"

namespace orvex {
namespace {

struct ColorTotal {
  double sum = 0;
  double count = 0;
};

/// Fills `table` with `entry(pixel's sum, total of its colour)`, unless a colour had no light.
template <typename Value, typename Entry>
bool CompareWithColor(ImageView<const uint32_t> sums, std::optional<ColourSites> sites, ImageView<Value> table,
                      Entry entry) {
  std::array<ColorTotal, kColorChannels> totals{};
  const auto totalAt = [&](int x, int y) -> ColorTotal& { return totals[sites ? sites->At(x, y) : 0]; };
  for (int y = 0; y < sums.height; ++y) {
    for (int x = 0; x < sums.width; ++x) {
      totalAt(x, y).sum += sums.At(x, y);
      totalAt(x, y).count += 1;
    }
  }
  // Without sites everything went into the first total, and testing the two unused ones, still 0,
  // would refuse every plane. With sites, a plane too small to contain all three colours is
  // refused as well.
  const auto used = std::span(totals).first(sites ? kColorChannels : 1);
  if (std::ranges::any_of(used, [](const ColorTotal& total) { return total.sum <= 0; })) return false;

  for (int y = 0; y < sums.height; ++y) {
    for (int x = 0; x < sums.width; ++x) table.At(x, y) = static_cast<Value>(entry(sums.At(x, y), totalAt(x, y)));
  }
  return true;
}

/// Replaces each sample of a channel by `correct(sample, its entry in the table)`.
template <Sample T, typename Value, typename VectorRow, typename Correct>
void ApplyPlane(ImageView<T> frame, int channel, ImageView<const Value> table, VectorRow vectorRow, Correct correct) {
  for (int y = 0; y < frame.height; ++y) {
    const Value* entries = table.Row(y);
    // The vector routine returns the first column it left undone. It works on a row of adjacent
    // samples of one plane, so a frame with interleaved channels starts at column 0 in the scalar
    // loop.
    for (int x = frame.channels == 1 ? vectorRow(frame.Row(y), entries) : 0; x < frame.width; ++x) {
      T& sample = frame.At(x, y, channel);
      sample = correct(sample, entries[x]);
    }
  }
}

}  // namespace

template <Sample T>
void Accumulate(ImageView<const T> frame, ImageView<uint32_t> sums, int channel) {
  // The caller clears the sums before the first frame. They wrap at 32 bits: 65537 full-scale
  // 16-bit frames still fit, one more does not.
  for (int y = 0; y < frame.height; ++y) {
    for (int x = 0; x < frame.width; ++x) sums.At(x, y) += frame.At(x, y, channel);
  }
}

bool FfcCompute(ImageView<const uint32_t> sums, std::optional<ColourSites> sites, int bitDepth,
                ImageView<uint32_t> gains) {
  // A full-scale sample times its gain must fit in 32 bits.
  const double largestGain = std::numeric_limits<uint32_t>::max() >> bitDepth;
  return CompareWithColor(sums, sites, gains, [=](uint32_t own, const ColorTotal& color) {
    // With a colour mean of 1000, a pixel sum of 500 gives 1000 * 4096 / 500 = 8192, a gain of
    // two. Both sums cover the same frames, so their number cancels out. A pixel without light
    // divides by 1 instead of 0.
    return std::min(color.sum * (1 << kFfcGainBits) / (color.count * std::max(own, 1U)), largestGain);
  });
}

template <Sample T>
void DfcCompute(ImageView<const uint32_t> sums, int frames, ImageView<T> dark) {
  const auto divisor = static_cast<uint32_t>(std::max(frames, 1));
  for (int y = 0; y < sums.height; ++y) {
    for (int x = 0; x < sums.width; ++x) dark.At(x, y) = static_cast<T>(sums.At(x, y) / divisor);
  }
}

bool FpncCompute(ImageView<const uint32_t> sums, std::optional<ColourSites> sites, int frames,
                 ImageView<int32_t> offsets) {
  const double divisor = std::max(frames, 1);
  return CompareWithColor(sums, sites, offsets, [=](uint32_t own, const ColorTotal& color) {
    // Both terms are means per frame: with 4 frames, a pixel sum of 440 and a colour mean of 400
    // give 110 - 100 = 10. A pixel darker than its colour gets a negative offset, and the cast
    // drops fractions towards zero.
    return own / divisor - color.sum / (divisor * color.count);
  });
}

template <Sample T>
void ApplyFfcGain(ImageView<T> frame, ImageView<const uint32_t> gains, int bitDepth, Simd simd, int channel) {
  const auto vectorForm = ORVEX_VECTOR_FORM(simd, GainRow<T>);
  const int limit = SampleLimit<T>(bitDepth);
  // The product of sample and gain is 32 bits wide, so `bitDepth` must not exceed the one the
  // gains were computed for.
  ApplyPlane(
      frame, channel, gains,
      [&](T* row, const uint32_t* entries) { return vectorForm(row, entries, frame.width, limit); },
      [=](T sample, uint32_t gain) { return ClampSample<T>(sample * gain >> kFfcGainBits, limit); });
}

template <Sample T>
void SubtractDark(ImageView<T> frame, ConstView<T> dark, Simd simd, int channel) {
  const auto vectorForm = ORVEX_VECTOR_FORM(simd, DarkRow<T>);
  ApplyPlane(
      frame, channel, dark, [&](T* row, const T* entries) { return vectorForm(row, entries, frame.width); },
      [](T sample, T level) { return static_cast<T>(sample - std::min(sample, level)); });
}

template <Sample T>
void ApplyFpnc(ImageView<T> frame, ImageView<const int32_t> offsets, int bitDepth, Simd simd, int channel) {
  const auto vectorForm = ORVEX_VECTOR_FORM(simd, OffsetRow<T>);
  const int limit = SampleLimit<T>(bitDepth);
  // The difference is taken in 64 bits because a large negative offset could overflow 32.
  ApplyPlane(
      frame, channel, offsets,
      [&](T* row, const int32_t* entries) { return vectorForm(row, entries, frame.width, limit); },
      [=](T sample, int32_t offset) { return ClampSample<T>(int64_t{sample} - offset, limit); });
}

// The template bodies are in this source, so other sources can link only to the sample types
// instantiated here.
#define ORVEX_INSTANTIATE(T)                                                           \
  template void Accumulate(ImageView<const T>, ImageView<uint32_t>, int);              \
  template void DfcCompute(ImageView<const uint32_t>, int, ImageView<T>);              \
  template void ApplyFfcGain(ImageView<T>, ImageView<const uint32_t>, int, Simd, int); \
  template void SubtractDark(ImageView<T>, ConstView<T>, Simd, int);                   \
  template void ApplyFpnc(ImageView<T>, ImageView<const int32_t>, int, Simd, int);
ORVEX_FOR_EACH_SAMPLE(ORVEX_INSTANTIATE)

}  // namespace orvex
