/*
 * Changes sample values or their layout one row at a time: black level, negative, bit shifts,
 * narrowing to bytes, spreading grey over colours and plain copies. Apart from the copy, each
 * kernel lets a vector form do the start of the row and finishes from the position it returns.
 * Where there are two images, the size of `out` sets the extent, so the source must be at least as
 * large.
 */
#include "sdk/kernels/samples.h"

#include "sdk/kernels/rows.h"

#define ORVEX_VECTOR_SOURCE "sdk/kernels/vector/samples.h"
#include "sdk/kernels/vector/each_target.h"

namespace orvex {

template <Sample T>
void SubtractLevel(ImageView<T> frame, int level, Simd simd) {
  const auto vectorForm = ORVEX_VECTOR_FORM(simd, SubtractLevelRow<T>);
  // A negative level becomes 0 and leaves the frame unchanged; one too large for the type becomes
  // its maximum.
  const T amount = ClampSample<T>(level, std::numeric_limits<T>::max());
  for (int y = 0; y < frame.height; ++y) {
    T* row = frame.Row(y);
    // Taking off no more than the sample holds keeps the unsigned value from wrapping: 5 less 16
    // gives 0. The row counts `width` samples, so the frame has one channel.
    for (int x = vectorForm(row, frame.width, amount); x < frame.width; ++x) row[x] -= std::min(row[x], amount);
  }
}

template <Sample T>
void Negative(ImageView<T> image, int bitDepth, Simd simd) {
  const auto vectorForm = ORVEX_VECTOR_FORM(simd, NegativeRow<T>);
  // At 12 bits the limit is 4095 and a sample of 95 becomes 4000. Samples must not exceed the
  // limit, or the difference wraps.
  const int limit = SampleLimit<T>(bitDepth);
  const int count = RowLength(image);
  for (int y = 0; y < image.height; ++y) {
    T* row = image.Row(y);
    ForEachColorSample(vectorForm(row, count, image.channels, limit), count, image.channels,
                       [=](int i) { row[i] = static_cast<T>(limit - row[i]); });
  }
}

void ShiftBits16(ImageView<uint16_t> frame, int shift, Simd simd) {
  constexpr int kBits = std::numeric_limits<uint16_t>::digits;
  const auto vectorForm = ORVEX_VECTOR_FORM(simd, ShiftRow);
  // At least one of the two amounts is 0: a shift of -4 gives left 0 and right 4.
  const int left = std::clamp(shift, 0, kBits);
  const int right = -std::clamp(shift, -kBits, 0);
  for (int y = 0; y < frame.height; ++y) {
    uint16_t* row = frame.Row(y);
    for (int x = vectorForm(row, frame.width, left, right); x < frame.width; ++x) {
      // Widening to 32 bits leaves room for a shift by 16. Bits pushed above the sixteenth are cut
      // off, not saturated.
      row[x] = static_cast<uint16_t>(uint32_t{row[x]} << left >> right);
    }
  }
}

void ConvertOutput16To8(ImageView<const uint16_t> source, ImageView<uint8_t> out, int bitDepth, Simd simd) {
  const auto vectorForm = ORVEX_VECTOR_FORM(simd, NarrowRow);
  // 12-bit samples move down by 4, so 4095 becomes 255. Depths of 8 or less are not shifted.
  const int shift = std::clamp(bitDepth - 8, 0, 8);
  const int count = RowLength(out);
  for (int y = 0; y < out.height; ++y) {
    const uint16_t* from = source.Row(y);
    uint8_t* to = out.Row(y);
    ForEachColorSample(vectorForm(from, to, count, out.channels, shift), count, out.channels,
                       [=](int i) { to[i] = static_cast<uint8_t>(from[i] >> shift); });
  }
}

template <Sample T>
void MonoToOutput(ConstView<T> mono, ImageView<T> out, Simd simd) {
  if (out.channels == 1) return CopyImage<T>(mono, out);
  const auto vectorForm = ORVEX_VECTOR_FORM(simd, SpreadGreyRow<T>);
  for (int y = 0; y < out.height; ++y) {
    const T* grey = mono.Row(y);
    for (int x = vectorForm(grey, out.Row(y), out.width, out.channels); x < out.width; ++x) {
      T* pixel = out.Pixel(x, y);
      pixel[0] = pixel[1] = pixel[2] = grey[x];
      if (out.channels > kColorChannels) pixel[kColorChannels] = 0;
    }
  }
}

template <Sample T>
void CopyImage(ConstView<T> source, ImageView<T> out) {
  for (int y = 0; y < out.height; ++y) {
    // With equal channel counts a fourth channel is copied too. Otherwise just the three colours
    // are, so both images need at least three channels, and a fourth one in `out` keeps its value.
    if (source.channels == out.channels) {
      std::copy_n(source.Row(y), out.RowSamples(), out.Row(y));
      continue;
    }
    for (int x = 0; x < out.width; ++x) {
      for (int channel = 0; channel < kColorChannels; ++channel) out.At(x, y, channel) = source.At(x, y, channel);
    }
  }
}

#define ORVEX_INSTANTIATE(T)                                    \
  template void SubtractLevel(ImageView<T>, int, Simd);         \
  template void Negative(ImageView<T>, int, Simd);              \
  template void MonoToOutput(ConstView<T>, ImageView<T>, Simd); \
  template void CopyImage(ConstView<T>, ImageView<T>);
ORVEX_FOR_EACH_SAMPLE(ORVEX_INSTANTIATE)

}  // namespace orvex
