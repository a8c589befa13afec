#include "sdk/kernels/binning.h"

#include "sdk/base/geometry.h"
#include "sdk/kernels/rows.h"

#define ORVEX_VECTOR_SOURCE "sdk/kernels/vector/binning.h"
#include "sdk/kernels/vector/each_target.h"

namespace orvex {
namespace {

struct Binning {
  int factor;
  BinMethod method;
  bool mosaic;
  int limit;
};

/// The first input row or column of an output one. A mosaic is binned in cells of two, each colour with its own kind.
constexpr int BlockStart(int index, int factor, bool mosaic) {
  return mosaic ? factor * (index & ~1) + (index & 1) : factor * index;
}

template <Sample T>
T Combine(uint32_t sum, uint32_t count, const Binning& binning) {
  if (binning.method == BinMethod::SaturatingSum) return ClampSample<T>(sum, binning.limit);
  return static_cast<T>(binning.method == BinMethod::PlainSum ? sum : sum / count);
}

/// In place: an output sample never lies behind the start of its own block, nor inside a later one.
template <int kFactor, Sample T>
void Bin(ImageView<T> frame, Binning binning, Simd simd) {
  // The factor is a constant so that the sum unrolls and the division turns into a multiplication.
  if constexpr (kFactor < kMaxBinFactor) {
    if (binning.factor > kFactor) return Bin<kFactor + 1>(frame, binning, simd);
  }
  const auto vectorForm = ORVEX_VECTOR_FORM(kFactor == 2 && frame.channels == 1 ? simd : Simd::Off, BinRowByTwo<T>);
  const auto out = ImageView<T>::Packed(frame.data, BinnedLength(frame.width, kFactor),
                                        BinnedLength(frame.height, kFactor), frame.channels);
  const int step = binning.mosaic ? 2 : 1;
  for (int y = 0; y < out.height; ++y) {
    const int top = BlockStart(y, kFactor, binning.mosaic);
    int x = vectorForm(frame.Row(top), frame.Row(top + step), out.Row(y), out.width, binning.mosaic, binning.method,
                       binning.limit);
    for (; x < out.width; ++x) {
      const int left = BlockStart(x, kFactor, binning.mosaic);
      for (int channel = 0; channel < frame.channels; ++channel) {
        uint32_t sum = 0;
#pragma GCC unroll 8
        for (int i = 0; i < kFactor; ++i) {
#pragma GCC unroll 8
          for (int j = 0; j < kFactor; ++j) sum += frame.At(left + j * step, top + i * step, channel);
        }
        out.At(x, y, channel) = Combine<T>(sum, kFactor * kFactor, binning);
      }
    }
  }
}

}  // namespace

void SoftBin(void* data, int width, int height, int factor, BinMethod method, PixelFormat format, bool colour,
             Simd simd) {
  const bool rgb = format == PixelFormat::Rgb888;
  if (factor < 2 || factor > kMaxBinFactor || !(rgb || IsRaw(format))) return;

  const Binning binning{factor, method, colour && !rgb, SampleLimit<uint16_t>(BitDepth(format))};
  if (IsDeep(format)) {
    Bin<2>(ImageView<uint16_t>::Packed(static_cast<uint16_t*>(data), width, height), binning, simd);
  } else {
    Bin<2>(ImageView<uint8_t>::Packed(static_cast<uint8_t*>(data), width, height, BytesPerPixel(format)), binning,
           simd);
  }
}

}  // namespace orvex
