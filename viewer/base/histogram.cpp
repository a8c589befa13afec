/*
 * Counts how many pixels have each level, from an image or from counts that a camera delivers, and
 * turns the result into text or statistics. Images with a true palette and 32-bit ones first
 * become 24-bit colour, so the counting loop meets only samples that it can read directly. The
 * counts lie in one vector, block after block, and its size always follows from the bit depth and
 * the grey flag.
 */
#include "viewer/base/histogram.h"

#include <cmath>

#include "include/orvex/orvex.h"
#include "viewer/base/image_convert.h"

namespace skylarq {
namespace {

constexpr int kDeepestSample = 16;
constexpr unsigned kDepthBits = 0xFF;

template <typename Sample>
Histogram Count(const ImageDib& image) {
  Histogram histogram{image.SampleBits(), image.Channels() == 1};
  const int levels = histogram.Levels();
  histogram.counts.resize(histogram.Blocks() * levels);
  uint32_t* const counts = histogram.counts.data();
  // A file may hold samples beyond the depth that it claims.
  const auto level = [levels](Sample sample) { return std::min<int>(sample, levels - 1); };

  bool coloured = false;
  for (int y = 0; y < image.Height(); ++y) {
    const std::span row(image.Row<Sample>(y), static_cast<size_t>(image.Width()) * image.Channels());
    if (histogram.grey) {
      for (const Sample sample : row) ++counts[level(sample)];
      continue;
    }
    // Pixels are stored blue first, while the blocks run red, green, blue, hence the reversed
    // indices.
    for (size_t i = 0; i < row.size(); i += 3) {
      ++counts[level(row[i + 2])];
      ++counts[levels + level(row[i + 1])];
      ++counts[2 * levels + level(row[i])];
      coloured |= row[i] != row[i + 1] || row[i] != row[i + 2];
    }
  }
  // If every pixel was grey, the three blocks are equal, so cutting the vector down to the first
  // loses nothing.
  histogram.grey = !coloured;
  histogram.counts.resize(histogram.Blocks() * levels);
  return histogram;
}

}  // namespace

Histogram ComputeHistogram(const ImageDib& image) {
  if (image.IsNull()) return {};
  const bool indexed = image.Form() == ImageForm::Palette && !IsGrey8Dib(image);
  // The converted image has the 24-bit form, so this recursion ends after one step; a failed
  // conversion gives an empty histogram.
  if (indexed || image.Form() == ImageForm::Colour32) return ComputeHistogram(DibToDib24(image));
  return image.SampleBits() > 8 ? Count<uint16_t>(image) : Count<uint8_t>(image);
}

Histogram CameraHistogram(const unsigned* counts, unsigned format) {
  Histogram histogram{static_cast<int>(format & kDepthBits), (format & ORVEX_HISTOGRAM_MONO) != 0};
  // The depth is checked before `Levels` shifts by it and sets how many counts are read.
  if (!counts || histogram.IsEmpty() || histogram.bitDepth > kDeepestSample) return {};
  histogram.counts.assign(counts, counts + histogram.Blocks() * histogram.Levels());
  return histogram;
}

QByteArray HistogramText(const Histogram& histogram) {
  QByteArray text;
  for (int level = 0; level < histogram.Levels(); ++level) {
    text += QByteArray::number(level);
    for (int block = 0; block < histogram.Blocks(); ++block)
      text += ' ' + QByteArray::number(histogram.Block(block)[level]);
    text += '\n';
  }
  return text;
}

ChannelStatistics::ChannelStatistics(std::span<const uint32_t> counts) {
  const auto levels = static_cast<int>(counts.size());
  double pixels = 0;
  double sum = 0;
  for (int level = 0; level < levels; ++level) {
    if (counts[level] == 0) continue;
    // `pixels` is still 0 only at the first level that has a count.
    if (pixels == 0) lowest = level;
    highest = level;
    pixels += counts[level];
    sum += static_cast<double>(level) * counts[level];
  }
  if (pixels == 0) return;

  mean = sum / pixels;
  double squares = 0;
  // A second pass, as the mean must be known first. Counts {0, 2, 2} give lowest 1, highest 2,
  // mean 1.5 and deviation 0.5.
  for (int level = lowest; level <= highest; ++level) squares += (level - mean) * (level - mean) * counts[level];
  deviation = std::sqrt(squares / pixels);
}

}  // namespace skylarq
