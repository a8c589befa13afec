/*
 * Finds defective pixels and replaces them from their neighbours. One route measures a dark frame:
 * DetectDarkDefects lists the pixels that stand above its mean, and ApplyDefectList averages over
 * the listed places in a frame. The other needs no list: DynamicDefect compares samples with the
 * neighbours two pixels away and hands those it cannot skip to RepairIfDefective. Both repairs
 * write in place, so a later pixel can read a neighbour already repaired, and the order of the
 * work is part of the result.
 */
#include "sdk/kernels/hot_pixels.h"

#include "sdk/kernels/color.h"
#include "sdk/kernels/rows.h"
#include "sdk/kernels/wavefront.h"

#define ORVEX_VECTOR_SOURCE "sdk/kernels/vector/hot_pixels.h"
#include "sdk/kernels/vector/each_target.h"

namespace orvex {
namespace {

/// The distance between samples of one colour in a mosaic, and between those that the dynamic filter compares.
constexpr int kReach = 2;

// In 8-bit units.
constexpr int kBrightestDarkFrame = 64;
constexpr int kHotPixelMargin = 16;

// An image with a side below 5 has no inner pixel. The ones visited have neighbours two away on
// all four sides, so ApplyDefectList skips no entry found in a frame of the same size.
template <typename T, typename Visit>
void ForEachInnerPixel(ImageView<T> image, Visit visit) {
  for (int y = kReach; y < image.height - kReach; ++y) {
    for (int x = kReach; x < image.width - kReach; ++x) visit(x, y);
  }
}

/// Tests sample `i` of row `y`, and repairs it if it fails.
template <Sample T>
void RepairIfDefective(ImageView<T> image, int y, int i, int darkPercent, int brightPercent) {
  T& sample = image.Row(y)[i];
  // One division turns the percentage into a bound for the neighbours: a sample of 20 at 50
  // percent is dark if all of them exceed 40. At 0 percent nothing exceeds infinity, so the test
  // cannot pass.
  const double high = darkPercent > 0 ? sample / (darkPercent * 0.01) : std::numeric_limits<double>::infinity();
  const double low = brightPercent * 0.01 * sample;
  const int step = kReach * image.channels;

  std::array<T, 8> neighbours{};
  size_t count = 0;
  bool dark = true;
  bool bright = true;
  for (int row = y - kReach; row <= y + kReach; row += kReach) {
    if (row < 0 || row >= image.height) continue;
    for (int j = i - step; j <= i + step; j += step) {
      if (j < 0 || j >= RowLength(image) || (row == y && j == i)) continue;
      const T neighbour = image.Row(row)[j];
      dark = dark && neighbour > high;
      bright = bright && neighbour < low;
      if (!dark && !bright) return;
      neighbours[count++] = neighbour;
    }
  }
  // The centre of a 3 by 3 image has no neighbour two away. Both flags are then still true, but
  // there is no median to take.
  if (count == 0) return;
  // Sorts just past the middle. Of 8 neighbours, entries 3 and 4 are averaged; of 3, both indices
  // are 1, which gives the median itself.
  std::partial_sort(neighbours.begin(), neighbours.begin() + count / 2 + 1, neighbours.begin() + count);
  sample = static_cast<T>((neighbours[(count - 1) / 2] + neighbours[count / 2]) >> 1);
}

}  // namespace

template <Sample T>
std::optional<std::vector<HotPixel>> DetectDarkDefects(ImageView<const T> dark, std::optional<ColourSites> sites,
                                                       int bitDepth) {
  // The weights go by channel, so that in R, G, B order red and blue trade theirs.
  const auto weights = InChannelOrder(kLumaWeights, ChannelOrder::Bgr);
  const auto weighted = [&](int x, int y) { return (sites ? weights[sites->At(x, y)] : 1.0) * dark.At(x, y); };
  const int shift = std::max(bitDepth - 8, 0);

  double sum = 0;
  ForEachInnerPixel(dark, [&](int x, int y) { sum += weighted(x, y); });
  const double mean = dark.Empty() ? 0 : sum / (static_cast<double>(dark.width) * dark.height);
  // At 12 bits the shift is 4, so a mean above 1024 is refused, and a mean of 100 lists the pixels
  // whose weighted value is above 356.
  if (mean > (kBrightestDarkFrame << shift)) return std::nullopt;

  const double threshold = mean + (kHotPixelMargin << shift);
  std::vector<HotPixel> list;
  ForEachInnerPixel(dark, [&](int x, int y) {
    if (weighted(x, y) > threshold) list.push_back({static_cast<uint16_t>(x), static_cast<uint16_t>(y)});
  });
  return list;
}

template <Sample T>
void ApplyDefectList(ImageView<T> frame, std::span<const HotPixel> list, bool mosaic) {
  const int step = mosaic ? kReach : 1;
  for (const auto [x, y] : list) {
    if (x < step || y < step || x + step >= frame.width || y + step >= frame.height) continue;
    for (int channel = 0; channel < ColorChannels(frame.channels); ++channel) {
      const int sum = frame.At(x, y - step, channel) + frame.At(x, y + step, channel) + frame.At(x - step, y, channel) +
                      frame.At(x + step, y, channel);
      // Four 16-bit samples fit in an int. The mean is rounded down: a sum of 43 gives 10.
      frame.At(x, y, channel) = static_cast<T>(sum >> 2);
    }
  }
}

template <Sample T>
void DynamicDefect(ImageView<T> image, int darkPercent, int brightPercent, WorkerPool& pool, Simd simd) {
  constexpr int kPieceWidth = 512;
  const int dark = std::clamp(darkPercent, 0, 100);
  const int bright = std::clamp(brightPercent, 0, 100);
  if (dark == 0 && bright == 0) return;

  const auto countSound = ORVEX_VECTOR_FORM(simd, CountSound<T>);
  const int step = kReach * image.channels;
  Wavefront(pool, {1, 1, image.width - 1, image.height - 1}, kPieceWidth, [&](int y, int left, int right) {
    const auto window = RowWindow<T>::Around(image, y);
    // Rows two above and two below both exist here, so no row of the window is null. In other rows
    // each colour sample is tested singly.
    const bool innerRow = y >= kReach && y < image.height - kReach;
    const int end = right * image.channels;
    const int innerEnd = std::min(end, RowLength(image) - step);
    for (int i = left * image.channels; i < end; ++i) {
      // The skip may bring `i` up to `end`, hence the second check of the bound below. Stopping at
      // `innerEnd` keeps the neighbour `step` samples to the right inside the row.
      if (innerRow && i >= step) i += countSound(window, i, innerEnd, step, dark, bright);
      if (i < end && i % image.channels < kColorChannels) RepairIfDefective(image, y, i, dark, bright);
    }
  });
}

#define ORVEX_INSTANTIATE(T)                                                                                      \
  template std::optional<std::vector<HotPixel>> DetectDarkDefects(ImageView<const T>, std::optional<ColourSites>, \
                                                                  int);                                           \
  template void ApplyDefectList(ImageView<T>, std::span<const HotPixel>, bool);                                   \
  template void DynamicDefect(ImageView<T>, int, int, WorkerPool&, Simd);
ORVEX_FOR_EACH_SAMPLE(ORVEX_INSTANTIATE)

}  // namespace orvex
