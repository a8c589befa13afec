/*
 * Applies a colour matrix in place and reduces colour images to brightness. Both functions let a
 * vector routine take the start of each row and finish the remaining columns in scalar code, which
 * must therefore follow the same rounding and clamping rules. The channel order only decides which
 * sample counts as red and which as blue.
 */
#include "sdk/kernels/color.h"

#include <cstdlib>

#include "sdk/kernels/rows.h"

#define ORVEX_VECTOR_SOURCE "sdk/kernels/vector/color.h"
#include "sdk/kernels/vector/each_target.h"

namespace orvex {
namespace {

/// The largest sum of the magnitudes in a row.
int64_t Reach(const ColorCoef& matrix) {
  // Coefficients are widened before their magnitude is taken, so the lowest `int32_t` has one too.
  // A row can add up to 3 * 2^31, which needs 64 bits.
  int64_t reach = 0;
  for (size_t row = 0; row < matrix.size(); row += kColorChannels) {
    reach =
        std::max<int64_t>(reach, std::llabs(matrix[row]) + std::llabs(matrix[row + 1]) + std::llabs(matrix[row + 2]));
  }
  return reach;
}

}  // namespace

template <Sample T>
void ApplyColorMatrix(ImageView<T> image, const ColorCoef& matrix, ChannelOrder order, int bitDepth, Simd simd) {
  // Exchanging red and blue in both rows and columns reverses the nine coefficients.
  ColorCoef byChannel = matrix;
  if (order == ChannelOrder::Bgr) std::ranges::reverse(byChannel);

  const auto vectorForm = ORVEX_VECTOR_FORM(simd, MatrixRow<T>);
  // Taken from the matrix as given: reversing the coefficients changes neither the groups of three
  // nor their sums.
  const int64_t reach = Reach(matrix);
  const int limit = SampleLimit<T>(bitDepth);
  for (int y = 0; y < image.height; ++y) {
    for (int x = vectorForm(image.Row(y), image.width, image.channels, byChannel, reach, limit); x < image.width; ++x) {
      T* pixel = image.Pixel(x, y);
      // All three inputs are copied before any is overwritten, as each output depends on all of
      // them. Values above the bit depth count as its maximum.
      const int64_t a = std::min<int>(pixel[0], limit);
      const int64_t b = std::min<int>(pixel[1], limit);
      const int64_t c = std::min<int>(pixel[2], limit);
      for (int channel = 0; channel < kColorChannels; ++channel) {
        const int32_t* row = &byChannel[kColorChannels * channel];
        // With a row of 24576, -8192, 0 and inputs a = 100, b = 40, the sum 2129920 shifts down to
        // 130. Negative sums end at 0.
        pixel[channel] = ClampSample<T>((row[0] * a + row[1] * b + row[2] * c) >> kColorCoefBits, limit);
      }
    }
  }
}

template <Sample T>
void ConvertToGrey(ConstView<T> source, ImageView<T> out, ChannelOrder order, int bitDepth, double scale, Simd simd) {
  const auto vectorForm = ORVEX_VECTOR_FORM(simd, GreyRow<T>);
  const int limit = SampleLimit<T>(bitDepth);
  for (int y = 0; y < out.height; ++y) {
    for (int x = vectorForm(source.Rows(y, 1), out.Rows(y, 1), order, scale, limit); x < out.width; ++x) {
      const T* pixel = source.Pixel(x, y);
      // The brightness is cut to a whole number before scaling: 10, 20, 30 gives 18.15, so a scale
      // of 10 yields 180, not 181. It is read in full before the write, which lets `out` be
      // `source`.
      const int luma = Luma(pixel[RedChannel(order)], pixel[kGreenChannel], pixel[BlueChannel(order)]);
      std::fill_n(out.Pixel(x, y), ColorChannels(out.channels), TruncateSample<T>(luma * scale, limit));
    }
  }
}

#define ORVEX_INSTANTIATE(T)                                                               \
  template void ApplyColorMatrix(ImageView<T>, const ColorCoef&, ChannelOrder, int, Simd); \
  template void ConvertToGrey(ConstView<T>, ImageView<T>, ChannelOrder, int, double, Simd);
ORVEX_FOR_EACH_SAMPLE(ORVEX_INSTANTIATE)

}  // namespace orvex
