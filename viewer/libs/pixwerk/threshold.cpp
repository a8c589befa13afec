#include "viewer/libs/pixwerk/threshold.h"

#include <cfloat>
#include <cmath>
#include <numeric>
#include <opencv2/imgproc.hpp>

namespace skylarq::pixwerk {
namespace {

template <typename Sample, typename Inside>
ImageDib MaskOf(const ImageDib& image, Inside&& inside) {
  ImageDib mask = ImageDib::Create(image.Width(), image.Height(), {8});
  if (mask.IsNull()) return {};
  const int channels = image.Channels();
  for (int y = 0; y < image.Height(); ++y) {
    const Sample* pixel = image.Row<Sample>(y);
    uint8_t* out = mask.Row(y);
    for (int x = 0; x < image.Width(); ++x, pixel += channels) out[x] = inside(pixel, channels) ? 255 : 0;
  }
  return mask;
}

template <typename Inside>
ImageDib MaskOfAnyDepth(const ImageDib& image, Inside&& inside) {
  return image.SampleBits() > 8 ? MaskOf<uint16_t>(image, inside) : MaskOf<uint8_t>(image, inside);
}

bool InHue(int hue, int low, int high) { return low <= high ? hue >= low && hue <= high : hue >= low || hue <= high; }

}  // namespace

int OtsuLevel(std::span<const uint64_t> counts) {
  const auto total = static_cast<double>(std::accumulate(counts.begin(), counts.end(), uint64_t{0}));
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
    belowMean *= below;
    below += share;
    const double above = 1 - below;
    if (std::min(below, above) < FLT_EPSILON || std::max(below, above) > 1 - FLT_EPSILON) continue;
    belowMean = (belowMean + static_cast<double>(i) * share) / below;
    const double aboveMean = (mean - below * belowMean) / above;
    const double variance = below * above * (belowMean - aboveMean) * (belowMean - aboveMean);
    if (variance > best) {
      best = variance;
      level = static_cast<int>(i);
    }
  }
  return level;
}

int TriangleLevel(std::span<const uint64_t> counts) {
  const auto levels = static_cast<int>(counts.size());
  int first = 0;
  while (first < levels && counts[first] == 0) ++first;
  if (first == levels) return 0;
  int last = levels - 1;
  while (last > first && counts[last] == 0) --last;
  const auto peak = static_cast<int>(std::ranges::max_element(counts) - counts.begin());
  // The line runs from the peak to the far end of the histogram; the level is where the histogram lies furthest
  // below it.
  const bool toHigh = last - peak > peak - first;
  const int end = toHigh ? last : first;
  const double dx = end - peak;
  const double dy = -static_cast<double>(counts[peak]);
  double furthest = -1;
  int level = peak;
  for (int i = std::min(peak, end); i <= std::max(peak, end); ++i) {
    const double distance = dy * (i - peak) - dx * (static_cast<double>(counts[i]) - static_cast<double>(counts[peak]));
    if (std::abs(distance) > furthest) {
      furthest = std::abs(distance);
      level = i;
    }
  }
  // The objects lie on the far side of the level; the pixels above it are the objects only towards high levels.
  return toHigh ? level : std::max(level - 1, 0);
}

ImageDib ThresholdMask(const ImageDib& image, const GreyRange& range) {
  ImageDib converted;
  const ImageDib& source = ReadForm(image, converted);
  if (source.IsNull()) return {};
  return MaskOfAnyDepth(source, [&](const auto* pixel, int channels) {
    const int level = ChannelSample(pixel, channels, range.channel);
    return level >= range.low && level <= range.high;
  });
}

ImageDib ThresholdMask(const ImageDib& image, const ColourRange& range) {
  ImageDib converted;
  const ImageDib& source = ReadForm(image, converted);
  if (source.IsNull()) return {};
  const auto& [low, high] = std::pair(range.low, range.high);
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
  if (source.SampleBits() > 8) bgr.convertTo(bgr, CV_8U, 1.0 / (1 << (source.SampleBits() - 8)));
  if (bgr.channels() == 1) cv::cvtColor(bgr, bgr, cv::COLOR_GRAY2BGR);
  cv::Mat hsv;
  cv::cvtColor(bgr, hsv, cv::COLOR_BGR2HSV_FULL);
  ImageDib mask = ImageDib::Create(source.Width(), source.Height(), {8});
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
  if (result.IsNull() || !IsGrey8Dib(mask) || mask.Size() != result.Size()) return {};
  cv::Mat samples = MatView(result);
  samples.setTo(cv::Scalar::all(0), MatView(mask) == 0);
  return result;
}

}  // namespace skylarq::pixwerk
