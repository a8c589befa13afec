#include "sdk/kernels/balance.h"

#include <optional>

#include "sdk/kernels/rows.h"

namespace orvex {
namespace {

constexpr int kRed = 0;
constexpr int kGreen = 1;
constexpr int kBlue = 2;

/// Adds every `step`-th sample of a row, from `first` on, to one colour.
template <Sample T>
void AddSamples(std::span<const T> row, size_t first, size_t step, int color, ColorSums& sums) {
  uint64_t sum = 0;
  for (size_t i = first; i < row.size(); i += step) sum += row[i];
  sums.sum[color] += static_cast<double>(sum);
  sums.count[color] += static_cast<uint32_t>((row.size() + step - 1 - first) / step);
}

ColorSums AsRedGreenBlue(const ColorSums& byChannel, ChannelOrder order) {
  return {InChannelOrder(byChannel.sum, order), InChannelOrder(byChannel.count, order)};
}

double Mean(const ColorSums& sums, int color) {
  return sums.count[color] > 0 ? sums.sum[color] / sums.count[color] : 0.0;
}

/// The gain that brings a colour level with green, if there is a usable one.
std::optional<int32_t> GainToGreen(const ColorSums& sums, const std::array<int32_t, 3>& userGains, int color) {
  const double mean = Mean(sums, color);
  if (mean <= std::numeric_limits<float>::epsilon() || userGains[color] == 0) return std::nullopt;
  const double gain = kUnityWbGain * (Mean(sums, kGreen) * userGains[kGreen]) / (mean * userGains[color]);
  if (!(gain >= 1 && gain < std::numeric_limits<int32_t>::max() + 1.0)) return std::nullopt;
  return static_cast<int32_t>(gain);
}

}  // namespace

template <Sample T>
ColorSums SumSites(ImageView<const T> raw, ColourSites sites) {
  if (raw.Empty()) return {};
  ColorSums sums;
  for (int y = 0; y < raw.height; ++y) {
    AddSamples<T>(raw.RowSpan(y), 0, 2, sites.At(0, y), sums);
    AddSamples<T>(raw.RowSpan(y), 1, 2, sites.At(1, y), sums);
  }
  return AsRedGreenBlue(sums, sites.Order());
}

template <Sample T>
ColorSums SumChannels(ImageView<const T> image, ChannelOrder order) {
  if (image.Empty()) return {};
  ColorSums sums;
  for (int y = 0; y < image.height; ++y) {
    for (int channel = 0; channel < ColorChannels(image.channels); ++channel) {
      AddSamples<T>(image.RowSpan(y), channel, image.channels, channel, sums);
    }
  }
  if (image.channels == 1) {
    sums.sum[kGreen] = sums.sum[kBlue] = sums.sum[kRed];
    sums.count[kGreen] = sums.count[kBlue] = sums.count[kRed];
  }
  return AsRedGreenBlue(sums, order);
}

std::array<int16_t, 3> MeasuredBlackLevels(const ColorSums& sums) {
  // The sums may come from the device, and a bright 16-bit scene must not turn into a negative level.
  const auto level = [&](int color) {
    return static_cast<int16_t>(TruncateSample<uint16_t>(Mean(sums, color), std::numeric_limits<int16_t>::max()));
  };
  return {level(kRed), level(kGreen), level(kBlue)};
}

std::array<int32_t, 3> MeasuredWbGains(const ColorSums& sums, const std::array<int32_t, 3>& userGains) {
  const auto red = GainToGreen(sums, userGains, kRed);
  const auto blue = GainToGreen(sums, userGains, kBlue);
  if (!red || !blue) return {kUnityWbGain, kUnityWbGain, kUnityWbGain};
  return {*red, kUnityWbGain, *blue};
}

std::array<int32_t, 3> NormalizeWbGains(const std::array<int32_t, 3>& gains) {
  constexpr int32_t kFull = 128;
  const auto [smallest, largest] = std::ranges::minmax(gains);
  if (smallest == largest) return {kFull, kFull, kFull};
  std::array<int32_t, 3> scaled{};
  for (int color = 0; color < kColorChannels; ++color) {
    if (gains[color] > 0) scaled[color] = static_cast<int32_t>((int64_t{gains[color]} * kFull + largest / 2) / largest);
  }
  return scaled;
}

#define ORVEX_INSTANTIATE(T)                                    \
  template ColorSums SumSites(ImageView<const T>, ColourSites); \
  template ColorSums SumChannels(ImageView<const T>, ChannelOrder);
ORVEX_FOR_EACH_SAMPLE(ORVEX_INSTANTIATE)

}  // namespace orvex
