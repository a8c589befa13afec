/*
 * Chooses grey levels that split a histogram in two, and makes black and white masks of the pixels
 * that lie in a range. OtsuLevel and TriangleLevel need nothing but the counts, and return a level
 * from which a caller can form a range. Both forms of ThresholdMask test each pixel and write 255
 * inside the range and 0 outside. KeepMasked takes such a mask and blackens what lies outside it
 * in a copy of the image.
 */
#include "viewer/libs/pixwerk/threshold.h"

#include <cfloat>
#include <cmath>
#include <numeric>
#include <opencv2/imgproc.hpp>

namespace skylarq::pixwerk {
namespace {

/// An 8-bit grey image of the same size and density, all black.
ImageDib BlankMask(const ImageDib& image) {
  ImageDib mask = ImageDib::Create(image.Width(), image.Height(), {8});
  mask.SetDensity(image.Density());
  return mask;
}

// The test gets a pointer to the first sample of a pixel and the channel count, and decides one
// mask byte. Sample must match the stored depth, or the pointer would step wrongly through the
// row.
template <typename Sample, typename Inside>
ImageDib MaskOf(const ImageDib& image, Inside&& inside) {
  ImageDib mask = BlankMask(image);
  if (mask.IsNull()) return {};
  const int channels = image.Channels();
  for (int y = 0; y < image.Height(); ++y) {
    const Sample* pixel = image.Row<Sample>(y);
    uint8_t* out = mask.Row(y);
    for (int x = 0; x < image.Width(); ++x, pixel += channels) out[x] = inside(pixel, channels) ? 255 : 0;
  }
  return mask;
}

// Both sample types are instantiated whatever the image holds, so the test must accept a pointer
// to either.
template <typename Inside>
ImageDib MaskOfAnyDepth(const ImageDib& image, Inside&& inside) {
  return image.SampleBits() > 8 ? MaskOf<uint16_t>(image, inside) : MaskOf<uint8_t>(image, inside);
}

/// The top eight of `bits` bits of each sample, cut rather than rounded, so that a level keeps its band of 256.
cv::Mat TopEightBits(const cv::Mat& samples, int bits) {
  cv::Mat top(samples.size(), CV_MAKETYPE(CV_8U, samples.channels()));
  const int shift = bits - 8;
  // Counts samples, not pixels, as all channels are shifted alike.
  const auto width = static_cast<size_t>(samples.cols) * samples.channels();
  for (int y = 0; y < samples.rows; ++y) {
    const auto* in = samples.ptr<uint16_t>(y);
    auto* out = top.ptr<uint8_t>(y);
    // At 12 bits the shift is 4: 4095 gives 255, and a stray 5000 gives 312, which the minimum
    // holds at 255 instead of letting it wrap in the byte.
    for (size_t i = 0; i < width; ++i) out[i] = static_cast<uint8_t>(std::min(in[i] >> shift, 255));
  }
  return top;
}

// Hue is a circle, so a low end above the high end means a range through 0: from 240 to 15 takes
// in 250 and 5 but not 100.
bool InHue(int hue, int low, int high) { return low <= high ? hue >= low && hue <= high : hue >= low || hue <= high; }

}  // namespace

int OtsuLevel(std::span<const uint64_t> counts) {
  const auto total = static_cast<double>(std::accumulate(counts.begin(), counts.end(), uint64_t{0}));
  // An empty histogram has no shares to divide into. One with a single filled level also yields 0,
  // since no split leaves pixels on both sides.
  if (total == 0) return 0;
  double mean = 0;
  for (size_t level = 0; level < counts.size(); ++level) mean += static_cast<double>(level * counts[level]);
  mean /= total;
  // The between-class variance of each split, in the order and precision that make ties fall as the library's do.
  double below = 0;
  double belowMean = 0;
  double best = 0;
  int level = 0;
  for (size_t i = 0; i < counts.size(); ++i) {
    const double share = static_cast<double>(counts[i]) / total;
    // Turns the mean of the lower class back into a sum, using the share from before this level is
    // added; the order of these two lines matters.
    belowMean *= below;
    below += share;
    const double above = 1 - below;
    // A class with next to no pixels has no usable mean, and the divisions below would be by
    // almost 0.
    if (std::min(below, above) < FLT_EPSILON || std::max(below, above) > 1 - FLT_EPSILON) continue;
    belowMean = (belowMean + static_cast<double>(i) * share) / below;
    const double aboveMean = (mean - below * belowMean) / above;
    const double variance = below * above * (belowMean - aboveMean) * (belowMean - aboveMean);
    // The strict comparison keeps the first of equal splits: counts of 5, 0, 0, 5 split equally
    // well after levels 0, 1 and 2, and give 0. The level returned belongs to the lower class.
    if (variance > best) {
      best = variance;
      level = static_cast<int>(i);
    }
  }
  return level;
}

int TriangleLevel(std::span<const uint64_t> counts) {
  const auto levels = static_cast<int>(counts.size());
  int left = 0;
  while (left < levels && counts[left] == 0) ++left;
  if (left == levels) return 0;
  int right = levels - 1;
  while (right > left && counts[right] == 0) --right;
  // One empty level beyond each end anchors the line.
  left = std::max(left - 1, 0);
  right = std::min(right + 1, levels - 1);
  int peak = static_cast<int>(std::ranges::max_element(counts) - counts.begin());

  // The line runs from the peak to the end of the longer tail; read the histogram so that this tail is on the left.
  const bool flipped = peak - left < right - peak;
  // Reads the histogram mirrored when flipped, so the search below is written for one direction
  // only.
  const auto count = [&](int level) { return static_cast<double>(counts[flipped ? levels - 1 - level : level]); };
  if (flipped) {
    // The mirrored left end comes from the right one, and the height must be read after the peak
    // has been mirrored.
    left = levels - 1 - right;
    peak = levels - 1 - peak;
  }
  // The level furthest below the line, one step towards the tail.
  const double height = count(peak);
  // Negative whenever the peak lies right of the end, so a high count lowers the distance.
  const double run = left - peak;
  double furthest = 0;
  int level = left;
  for (int i = left + 1; i <= peak; ++i) {
    // Proportional to the depth below the line, plus a constant that does not affect which level
    // wins. Counts of 0, 1, 1, 1, 10, 0, 0, 0 have left 0 and peak 4, so levels 1 to 4 give 6, 16,
    // 26 and 0; level 3 wins and the step back returns 2.
    const double distance = height * i + run * count(i);
    if (distance > furthest) {
      furthest = distance;
      level = i;
    }
  }
  --level;
  // Undoes the mirroring: among 256 levels, 50 stands for 205.
  return flipped ? levels - 1 - level : level;
}

ImageDib ThresholdMask(const ImageDib& image, const GreyRange& range) {
  ImageDib converted;
  const ImageDib& source = ReadForm(image, converted);
  if (source.IsNull()) return {};
  return MaskOfAnyDepth(source, [&](const auto* pixel, int channels) {
    const int level = ChannelSample(pixel, channels, range.channel);
    // Both ends belong to the range. A low end above the high one matches nothing and gives a
    // black mask.
    return level >= range.low && level <= range.high;
  });
}

ImageDib ThresholdMask(const ImageDib& image, const ColourRange& range) {
  ImageDib converted;
  const ImageDib& source = ReadForm(image, converted);
  if (source.IsNull()) return {};
  const auto& [low, high] = std::pair(range.low, range.high);
  // The limits here are compared with samples at the image's own depth, while those for hue,
  // saturation and value are on a scale of 0 to 255 at any depth.
  if (range.space == ColourSpace::Rgb) {
    return MaskOfAnyDepth(source, [&](const auto* pixel, int channels) {
      for (int colour = 0; colour < 3; ++colour) {
        const int level = ChannelSample(pixel, channels, static_cast<Channel>(colour));
        if (level < low[colour] || level > high[colour]) return false;
      }
      return true;
    });
  }
  // Hue, saturation and value from the top eight bits of each sample.
  cv::Mat bgr = MatView(source);
  if (source.SampleBits() > 8) bgr = TopEightBits(bgr, source.SampleBits());
  // The output has another channel count, so OpenCV allocates a new buffer for it and the pixels
  // of the source are not written to.
  if (bgr.channels() == 1) cv::cvtColor(bgr, bgr, cv::COLOR_GRAY2BGR);
  cv::Mat hsv;
  // The FULL form spreads the hue circle over the whole byte instead of 0 to 179: pure green, at
  // 120 degrees, is 85.
  cv::cvtColor(bgr, hsv, cv::COLOR_BGR2HSV_FULL);
  ImageDib mask = BlankMask(source);
  if (mask.IsNull()) return {};
  for (int y = 0; y < hsv.rows; ++y) {
    const auto* pixel = hsv.ptr<cv::Vec3b>(y);
    uint8_t* out = mask.Row(y);
    for (int x = 0; x < hsv.cols; ++x) {
      const cv::Vec3b& p = pixel[x];
      const bool inside =
          InHue(p[0], low[0], high[0]) && p[1] >= low[1] && p[1] <= high[1] && p[2] >= low[2] && p[2] <= high[2];
      out[x] = inside ? 255 : 0;
    }
  }
  return mask;
}

ImageDib KeepMasked(const ImageDib& image, const ImageDib& mask) {
  ImageDib result = WorkCopy(image);
  // A mask of another size or format yields a null image.
  if (result.IsNull() || !IsGrey8Dib(mask) || mask.Size() != result.Size()) return {};
  cv::Mat samples = MatView(result);
  // Only a mask value of exactly 0 blackens a pixel, in all its channels; any other value keeps it
  // whole, without blending. The view shares its pixels with the result.
  samples.setTo(cv::Scalar::all(0), MatView(mask) == 0);
  return result;
}

}  // namespace skylarq::pixwerk
