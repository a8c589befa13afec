/*
 * Corrects brightness by distance from the centre of a frame. BuildVignetTable turns the cos^4 law
 * into one gain for each whole radius, and Vignet looks up the gain for each pixel of a band and
 * writes the result in place. The vector form takes the start of a row and the scalar loop
 * finishes it, both with the same colour terms.
 */
#include "sdk/kernels/vignetting.h"

#include <cmath>

#include "sdk/kernels/rows.h"

namespace orvex {
namespace {

/// The weights of a pixel's colours in one corrected sample.
struct VignetTerms {
  double red;
  double green;
  double blue;
  double offset;
};

// A round trip through a luma and two colour differences in which only the luma is scaled: the first terms are
// multiplied by the gain, and each colour adds its own.
constexpr VignetTerms kGainTerms{0.29901792, 0.58697404, 0.11399476, 18.6304};
constexpr VignetTerms kRedTerms{0.70096, -0.58701, -0.11395, -18.634};
constexpr VignetTerms kGreenTerms{-0.299, 0.41304, -0.11403, -18.639};
constexpr VignetTerms kBlueTerms{-0.29895, -0.58701, 0.88595, -18.635};

}  // namespace
}  // namespace orvex

// The vector form uses the terms above, so they must be defined before this include.
#define ORVEX_VECTOR_SOURCE "sdk/kernels/vector/vignetting.h"
#include "sdk/kernels/vector/each_target.h"

namespace orvex {
namespace {

double Length(double x, double y) { return std::sqrt(x * x + y * y); }

// All three colours are read before the first is written, since each corrected sample depends on
// all of them.
template <Sample T>
void CorrectPixel(T* pixel, double gain, ChannelOrder order, int limit) {
  const double red = pixel[RedChannel(order)];
  const double green = pixel[kGreenChannel];
  const double blue = pixel[BlueChannel(order)];
  const auto corrected = [&](const VignetTerms& rest) {
    const double value = (gain * kGainTerms.red + rest.red) * red + (gain * kGainTerms.green + rest.green) * green +
                         (gain * kGainTerms.blue + rest.blue) * blue + gain * kGainTerms.offset + rest.offset;
    return TruncateSample<T>(value, limit);
  };
  pixel[RedChannel(order)] = corrected(kRedTerms);
  pixel[kGreenChannel] = corrected(kGreenTerms);
  pixel[BlueChannel(order)] = corrected(kBlueTerms);
}

}  // namespace

VignetTable BuildVignetTable(int width, int height, double amount, double midPoint) {
  const int halfDiagonal = std::max(1, static_cast<int>(std::lround(Length(0.5 * width, 0.5 * height))));
  VignetTable table{width, height, {}};
  // The last radius is included because a corner can lie exactly that far out: a 640 x 480 frame
  // has a half diagonal of 400 and so needs 401 gains.
  for (int radius = 0; radius <= halfDiagonal; ++radius) {
    // With a `midPoint` of 0.5 and a half diagonal of 400, the angle is 0 up to radius 200 and a
    // quarter of `amount` at 300.
    const double angle = std::max(0.0, radius - halfDiagonal * midPoint) / halfDiagonal * amount;
    const double falloff = std::pow(std::cos(angle), 4);
    // The cosine is the same for either sign of the angle, so the sign of `amount` matters only
    // here, where it chooses between brightening and darkening.
    table.gains.push_back(amount >= 0 ? 1 / falloff : falloff);
  }
  return table;
}

template <Sample T>
void Vignet(ImageView<T> band, int firstRow, const VignetTable& table, ChannelOrder order, int bitDepth, bool bottomUp,
            Simd simd) {
  if (band.width != table.width || firstRow < 0 || firstRow + band.height > table.height) return;
  const auto vectorForm = ORVEX_VECTOR_FORM(simd, VignetRow<T>);
  const int limit = SampleLimit<T>(bitDepth);
  const int centreX = table.width / 2;
  for (int y = 0; y < band.height; ++y) {
    const int row = firstRow + y;
    // In a frame of 480 rows, row 0 lies at -240 when the rows run from the top and at 239 when
    // they run bottom up.
    const int down = (bottomUp ? table.height - 1 - row : row) - table.height / 2;
    for (int x = vectorForm(band.Rows(y, 1), centreX, down, table.gains.data(), order, limit); x < band.width; ++x) {
      const double gain = table.gains[static_cast<size_t>(Length(x - centreX, down))];
      if (band.channels == 1) {
        band.At(x, y) = TruncateSample<T>(band.At(x, y) * gain, limit);
      } else {
        CorrectPixel(band.Pixel(x, y), gain, order, limit);
      }
    }
  }
}

#define ORVEX_INSTANTIATE(T) template void Vignet(ImageView<T>, int, const VignetTable&, ChannelOrder, int, bool, Simd);
ORVEX_FOR_EACH_SAMPLE(ORVEX_INSTANTIATE)

}  // namespace orvex
