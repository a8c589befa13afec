/*
 * Measures how bright the exposure rectangle of a frame is, on a scale of 0 to 255, for automatic
 * exposure. Measure takes the cheapest source that will do: a figure the device computed, then the
 * colour sums in the frame's trailer, then the samples themselves. Rectangles go through
 * MeasuredArea::Locate first, which moves them into the coordinates of the delivered frame and
 * refuses empty ones, so the divisions by the pixel count rely on it. The peak count reuses the
 * meter's own bins, so one meter must not measure on two threads at once.
 */
#include "sdk/pipeline/engine/metering.h"

#include <algorithm>

#include "sdk/base/log.h"
#include "sdk/kernels/balance.h"
#include "sdk/kernels/color.h"
#include "sdk/kernels/histogram.h"
#include "sdk/kernels/yuv.h"

namespace orvex {
namespace {

constexpr int kPercent = 100;
constexpr int64_t kBrightest = 255;

int64_t PixelsOf(const MeasuredArea& area) { return static_cast<int64_t>(area.rect.Extent().Area()); }

/// The mean luma of 4:2:2 video, stretched from the studio range.
int64_t AverageYuv(const uint8_t* data, const MeasuredArea& area, YuvLayout layout) {
  constexpr int kBlack = 16;
  constexpr double kStretch = 1.164;
  // A 4:2:2 pixel takes two bytes, so this view is measured in bytes and its width is twice that
  // of the frame.
  const auto frame = ImageView<const uint8_t>::Packed(data, area.frame.width * 2, area.frame.height);
  int64_t sum = 0;
  for (int y = 0; y < area.rect.Height(); ++y) {
    const uint8_t* row = frame.Row(area.FirstMemoryRow() + y);
    for (int x = area.rect.left; x < area.rect.right; ++x) {
      // Two pixels share four bytes, so pixel 5 finds its luma in the group at byte 8. In a frame
      // of odd width the last group is cut short: at width 5 a row has 10 bytes, and a firstY of 2
      // would put pixel 4 at byte 10. The minimum keeps the read inside the row.
      const int offset = std::min(x / 2 * 4 + (x % 2 == 0 ? layout.firstY : layout.secondY), frame.width - 1);
      // Luma below 16 adds a negative amount, so the mean itself can be negative until Measure
      // clamps it. Luma 235 counts as 254 after truncation.
      sum += static_cast<int>((row[offset] - kBlack) * kStretch);
    }
  }
  return sum / PixelsOf(area);
}

}  // namespace

std::optional<MeasuredArea> MeasuredArea::Locate(const Rect& rect, const std::optional<Rect>& roi, Size whole,
                                                 const char* logName, const char* complaint) {
  // With a region of interest, a rectangle that sticks out is refused as a whole. Without one, it
  // is cut to the frame further down.
  if (roi && !roi->Contains(rect)) {
    LOG_DEBUG(logName, "%s, ae = [%d, %d, %d, %d], roi = [%d, %d, %d, %d]", complaint, rect.left, rect.top, rect.right,
              rect.bottom, roi->left, roi->top, roi->right, roi->bottom);
    return std::nullopt;
  }
  const Rect region = roi.value_or(Rect::FromSize(whole));
  // The frame's data starts at the region's corner, so a rectangle at (120, 60) in a region at
  // (100, 50) is measured at (20, 10).
  const Rect inside = rect.Intersected(region).Translated(-region.left, -region.top);
  if (inside.IsEmpty()) {
    LOG_DEBUG(logName, "bad, w = %d, h = %d, rc = [%d, %d, %d, %d]", region.Width(), region.Height(), rect.left,
              rect.top, rect.right, rect.bottom);
    return std::nullopt;
  }
  return MeasuredArea{inside, region.Extent()};
}

std::optional<MeasuredArea> MeasuredArea::Binned(int factor) const {
  const Rect binned{BinnedLength(rect.left, factor), BinnedLength(rect.top, factor), BinnedLength(rect.right, factor),
                    BinnedLength(rect.bottom, factor)};
  // A small area can shrink to nothing when binned, and an empty one would break the divisions by
  // its pixel count.
  if (binned.IsEmpty()) return std::nullopt;
  return MeasuredArea{binned, BinnedSize(frame, factor)};
}

Trailer TrailerOf(const FrontBuffer& frame, Size size) {
  // The trailer starts right behind the last sample, so `size` must be that of the delivered
  // frame, which is the region of interest when there is one.
  const uint32_t samples =
      CalcFrameSize(frame.format, static_cast<uint32_t>(size.width), static_cast<uint32_t>(size.height));
  return Trailer({frame.data + samples, frame.trailerLength});
}

Trailer TrailerOf(const VideoFrame& frame, const EngineConfig& config) {
  const Size size = frame.roi ? frame.roi->Extent() : config.size;
  const size_t samples = size.Area() * static_cast<size_t>(BytesPerPixel(config.pixelFormat));
  return Trailer({static_cast<const uint8_t*>(frame.raw) + samples, frame.trailerLength});
}

std::optional<int> BrightnessMeter::Measure(const FrontBuffer& frame, const std::optional<Rect>& roi,
                                            const EngineSettings& settings) {
  // The remainder makes 0 and 100 both mean the plain mean of all samples, while 10 means the
  // brightest tenth.
  const int peakPercent = settings.aePercent % kPercent;
  if (config_.capabilities.Has(Capability::HwPercent)) {
    return static_cast<int>(
        std::min<int64_t>(peakPercent ? frame.info.peakBrightness : frame.info.brightness, kBrightest));
  }
  const auto area =
      MeasuredArea::Locate(settings.RectPx(AuxRect::Exposure), roi, config_.size, "AutoExposure", "bad roi");
  if (!area) return std::nullopt;

  // The device's sums serve unless the brightest samples are wanted, and those can be read.
  const bool readable = !IsPacked(frame.format);
  // Sums cannot tell which samples were brightest, so a peak needs raw samples that are not
  // packed. Otherwise the percentage is given up and a mean is used where one can be had.
  const bool wantsPeak = peakPercent != 0 && IsRaw(frame.format) && readable;
  std::optional<Trailer::Sums> sums;
  if (config_.model->Has(ModelFlag::Isp | ModelFlag::AnyPackedRaw) && !wantsPeak) {
    sums = TrailerOf(frame, area->frame).ExposureSums();
  }

  std::optional<int64_t> brightness;
  if (sums) {
    brightness = FromSums(*sums, *area);
  } else if (readable) {
    // A packed frame without sums gets neither branch and ends as no measurement, which is
    // different from a brightness of 0.
    brightness = IsDeep(frame.format) ? FromSamples<uint16_t>(frame, *area, peakPercent)
                                      : FromSamples<uint8_t>(frame, *area, peakPercent);
  }
  if (!brightness) return std::nullopt;
  return static_cast<int>(std::clamp<int64_t>(*brightness, 0, kBrightest));
}

template <Sample T>
std::optional<int64_t> BrightnessMeter::FromSamples(const FrontBuffer& frame, const MeasuredArea& area,
                                                    int peakPercent) {
  if (frame.format == PixelFormat::Vuyy || frame.format == PixelFormat::Uyvy) {
    const int64_t average = AverageYuv(frame.data, area, frame.format == PixelFormat::Vuyy ? kVuyy : kUyvy);
    LOG_DEBUG("AvgIntensityYuv", "%lld", static_cast<long long>(average));
    return average;
  }
  const bool complementary = TraitsOf(frame.format).formatClass == FormatClass::Complementary;
  // Finished RGB pixels are not measured here; their brightness can only come from the device.
  if (!IsRaw(frame.format) && !complementary) return std::nullopt;

  const auto* data = static_cast<const T*>(static_cast<const void*>(frame.data));
  const auto samples = area.CropOf(ImageView<const T>::Packed(data, area.frame.width, area.frame.height));
  const bool deep = sizeof(T) > 1;
  const char* logName = nullptr;
  int64_t value = 0;
  // Complementary formats get the mean even when a percentage is set.
  if (peakPercent != 0 && !complementary) {
    logName = deep ? "PeakAverageIntensityUshort" : "PeakAverageIntensityByte";
    value = PeakAverage(samples, peakPercent);
  } else {
    const auto sum = static_cast<int64_t>(SumChannels(samples, ChannelOrder::Rgb).sum[0]);
    logName = complementary ? "AvgIntensityGmcy" : deep ? "AvgIntensityUshort" : "AvgIntensityByte";
    value = (complementary ? sum * 3 / 2 : sum) / PixelsOf(area);
  }
  // Brings a deep value to 8 bits by the frame's own depth: at 12 bits, 3200 >> 4 is 200. The YUV
  // branch returned earlier because its luma already has 8 bits.
  value >>= BitDepth(frame.format) - 8;
  LOG_DEBUG(logName, "%lld", static_cast<long long>(value));
  return value;
}

/// The mean of the brightest `percent` of the samples, of which there is always at least one.
template <Sample T>
int64_t BrightnessMeter::PeakAverage(ImageView<const T> samples, int percent) {
  counts_.assign(size_t{1} << config_.SampleDepth(), 0);
  CountSamples(samples, 0, counts_);
  // Multiplying before dividing keeps the fraction, and the minimum of one keeps a tiny area from
  // dividing by zero below.
  const int64_t wanted = std::max<int64_t>(int64_t{samples.width} * samples.height * percent / kPercent, 1);
  int64_t sum = 0;
  int64_t missing = wanted;
  // Walks down from the brightest value and takes only part of the last bin it needs. For 5 wanted
  // samples with 3 at 250 and 10 at 240, the sum is 750 + 480, and the mean 246. The decrement
  // inside the condition lets the unsigned index reach 0 and still stop.
  for (size_t value = counts_.size(); value-- > 0 && missing > 0;) {
    const int64_t taken = std::min<int64_t>(counts_[value], missing);
    sum += taken * static_cast<int64_t>(value);
    missing -= taken;
  }
  return sum / wanted;
}

int64_t BrightnessMeter::FromSums(const Trailer::Sums& sums, const MeasuredArea& area) const {
  double luma = 0;
  for (size_t color = 0; color < sums.size(); ++color) luma += kLumaWeights[color] * static_cast<double>(sums[color]);
  // Half of what 64 bits hold is beyond any true sum, and keeps a damaged one convertible.
  const auto total = static_cast<int64_t>(std::clamp(luma, 0.0, 0x1p62));
  // Division binds tighter than the shift, so the mean is formed first and then reduced to 8 bits.
  // The shift follows the model's greatest depth and not the frame's format: for a 12-bit model a
  // mean of 2400 becomes 150.
  const int64_t value = total / PixelsOf(area) >> std::max(config_.model->maxBitDepth - 8, 0);
  LOG_DEBUG("GetAverageIntensityIsp", "%lld, rgb = %lld, %lld, %lld", static_cast<long long>(value),
            static_cast<long long>(sums[0]), static_cast<long long>(sums[1]), static_cast<long long>(sums[2]));
  return value;
}

}  // namespace orvex
