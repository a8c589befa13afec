/*
 * Scores the sharpness of a bitmap as the variance of brightness within a rectangle. The bit count
 * selects a layout, which fixes the channel count and whether samples are read as bytes or 16-bit
 * words. After the checks, the rectangle is cropped from the padded image and read twice by
 * `MeanOver`, first for the mean and then for the squared distances from it.
 */
#include "sdk/kernels/clarity.h"

#include "sdk/kernels/color.h"
#include "sdk/kernels/rows.h"

namespace orvex {
namespace {

struct BitmapLayout {
  int bits;
  int channels;
  bool deep;
};

// From 30 to 42, the number counts only the significant bits of three 16-bit samples.
constexpr BitmapLayout kLayouts[] = {{8, 1, false}, {24, 3, false}, {32, 4, false}, {16, 1, true}, {30, 3, true},
                                     {33, 3, true}, {36, 3, true},  {42, 3, true},  {48, 3, true}, {64, 4, true}};

/// The share of each 8-bit red, green and blue in a pixel's brightness, truncated one by one.
constexpr auto kLumaByteTables = [] {
  std::array<std::array<uint8_t, 256>, 3> tables{};
  for (int color = 0; color < kColorChannels; ++color) {
    for (int value = 0; value < 256; ++value) tables[color][value] = static_cast<uint8_t>(kLumaWeights[color] * value);
  }
  return tables;
}();

// The tables are in red, green, blue order but the pixel is in blue, green, red order, hence the
// reversed indices. Truncating each share makes white 76 + 149 + 29 = 254, while the 16-bit
// overload truncates only the total.
int Brightness(const uint8_t* bgr) {
  return kLumaByteTables[0][bgr[2]] + kLumaByteTables[1][bgr[1]] + kLumaByteTables[2][bgr[0]];
}

int Brightness(const uint16_t* bgr) { return Luma(bgr[2], bgr[1], bgr[0]); }

/// The mean of `term(brightness)` over the image.
template <Sample T, typename Term>
double MeanOver(ImageView<const T> image, Term term) {
  double sum = 0;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x)
      sum += term(image.channels == 1 ? image.At(x, y) : Brightness(image.Pixel(x, y)));
  }
  // Dividing twice keeps the arithmetic in `double`; the product of the two sides could overflow
  // an `int`. The image must not be empty.
  return sum / image.width / image.height;
}

template <Sample T>
double Variance(ImageView<const T> image) {
  // Brightness values 10, 10, 20 and 20 have a mean of 15 and a variance of 25.
  const double mean = MeanOver(image, [](double value) { return value; });
  return MeanOver(image, [=](double value) { return (value - mean) * (value - mean); });
}

}  // namespace

double CalcClarityFactor(const void* image, int bits, uint32_t width, uint32_t height, uint32_t left, uint32_t top,
                         uint32_t rectWidth, uint32_t rectHeight) {
  constexpr uint32_t kSmallestSide = 2;
  // Keeps a row of the widest pixels, four 16-bit samples, within the range of an `int`.
  constexpr uint32_t kLargestSide = std::numeric_limits<int>::max() / sizeof(uint64_t);
  const auto* layout = std::ranges::find(kLayouts, bits, &BitmapLayout::bits);
  if (image == nullptr || layout == std::end(kLayouts) || std::max(width, height) > kLargestSide)
    return kClarityRefused;
  if (std::min(rectWidth, rectHeight) < kSmallestSide) return kClarityRefused;
  // Added in 64 bits, because a `left` near the 32-bit maximum would wrap round to a small sum and
  // pass.
  if (uint64_t{left} + rectWidth > width || uint64_t{top} + rectHeight > height) return kClarityRefused;

  const auto measure = [&]<Sample T>(const T* samples) {
    const auto whole =
        ImageView<const T>::Padded(samples, static_cast<int>(width), static_cast<int>(height), layout->channels);
    return Variance(whole.Crop(static_cast<int>(left), static_cast<int>(top), static_cast<int>(rectWidth),
                               static_cast<int>(rectHeight)));
  };
  return layout->deep ? measure(static_cast<const uint16_t*>(image)) : measure(static_cast<const uint8_t*>(image));
}

double CalcClarityFactor(const void* image, int bits, uint32_t width, uint32_t height) {
  // For 1920 x 1080 this is 384 x 216 at (768, 432). A side below 10 gives a rectangle side of 0
  // or 1, which the call refuses.
  const uint32_t rectWidth = width / 5;
  const uint32_t rectHeight = height / 5;
  return CalcClarityFactor(image, bits, width, height, (width - rectWidth) / 2, (height - rectHeight) / 2, rectWidth,
                           rectHeight);
}

}  // namespace orvex
