/*
 * Checks a caller's frame description and sends the frame down one of three paths. Packed 4:2:2
 * video is converted at once; grey and mosaic frames become a `Source`, which writes straight to
 * the output when the sample widths agree. Deep input with 8-bit output passes through
 * `ConvertToBytes` instead. The format checks all come before the first write.
 */
#include "sdk/kernels/debayer.h"

#include <new>

#include "sdk/kernels/demosaic.h"
#include "sdk/kernels/rows.h"
#include "sdk/kernels/samples.h"
#include "sdk/kernels/yuv.h"

namespace orvex {
namespace {

/// A caller's raw frame: a mosaic, or grey if it has no sites.
template <Sample T>
struct Source {
  /// Writes the rows of the result from `firstRow` on.
  void Convert(int firstRow, ImageView<T> out) const {
    // Grey needs only the rows it outputs, whereas the mosaic branch passes the whole frame,
    // because interpolation also reads rows around the band.
    if (!sites) return MonoToOutput(samples.Rows(firstRow, out.height), out, simd);
    Scratch unused;
    DemosaicBand(DemosaicMethod::Bilinear, Mosaic<T>{samples, *sites, bitDepth}, firstRow, out, unused, simd);
  }

  ImageView<const T> samples;
  std::optional<ColourSites> sites;
  int bitDepth;
  Simd simd;
};

/// Goes through one deep row at a time.
bool ConvertToBytes(const Source<uint16_t>& source, ImageView<uint8_t> out) try {
  Scratch scratch;
  // One deep row is reused for the whole frame, so the extra memory does not grow with the height.
  const auto deep = scratch.Image<uint16_t>(out.width, 1, out.channels);
  for (int y = 0; y < out.height; ++y) {
    source.Convert(y, deep);
    ConvertOutput16To8(deep, out.Rows(y, 1), source.bitDepth, source.simd);
    // Mosaic frames and three-channel output skip the clearing. Below, `kColorChannels` serves as
    // the index of the fourth sample.
    if (source.sites || out.channels == kColorChannels) continue;
    for (int x = 0; x < out.width; ++x) out.At(x, y, kColorChannels) = 0;  // As in every other grey output.
  }
  return true;
} catch (const std::bad_alloc&) {
  return false;
}

}  // namespace

bool DeBayer(uint32_t fourCc, int width, int height, const void* input, void* output, int bitDepth, int bitCount,
             Simd simd) {
  // Leaves room in an `int` for a row of eight-byte pixels.
  constexpr int kLargestSide = std::numeric_limits<int>::max() / sizeof(uint64_t);
  if (input == nullptr || output == nullptr || width <= 0 || height <= 0 || width > kLargestSide) return false;
  auto* bytes = static_cast<uint8_t*>(output);
  // Handled before the checks of bit depth and bit count, which do not apply to video.
  if (fourCc == FourCc("YUY2") || fourCc == FourCc("YUYV")) {
    YuvToRgb(static_cast<const uint8_t*>(input), kYuyv,
             ImageView<uint8_t>::Packed(bytes, width, height, kColorChannels), ChannelOrder::Bgr);
    return true;
  }

  std::optional<ColourSites> sites;
  if (fourCc != FourCc("MONO") && fourCc != kFourCcMono) {
    // The demosaicer leaves the output unwritten for a side below four, so without this test the
    // function would report success for an untouched buffer.
    if (bitDepth < 8 || std::min(width, height) < kSmallestMosaicSide) return false;
    sites.emplace(BayerOrderFromFourCc(fourCc).value_or(BayerOrder::Gbrg), ChannelOrder::Bgr);
  }
  // Above 8 bits, each input sample occupies a 16-bit word.
  const bool deepInput = bitDepth > 8;
  const bool deepOutput = bitCount == 48 || bitCount == 64;
  // Deep output needs deep input: a bit count of 48 is accepted at 12 bits but refused at 8.
  if (bitDepth > 16 || !(bitCount == 24 || bitCount == 32 || (deepOutput && deepInput))) return false;

  const auto source = [&]<Sample T>(const T* samples) {
    return Source<T>{ImageView<const T>::Packed(samples, width, height), sites, bitDepth, simd};
  };
  if (deepOutput) {
    // Dividing by the sample width gives the channels: 48 / 16 = 3 and 64 / 16 = 4.
    source(static_cast<const uint16_t*>(input))
        .Convert(0, ImageView<uint16_t>::Padded(static_cast<uint16_t*>(output), width, height, bitCount / 16));
    return true;
  }
  const auto out = ImageView<uint8_t>::Padded(bytes, width, height, bitCount / 8);
  // Can still fail here, when the row buffer cannot be allocated.
  if (deepInput) return ConvertToBytes(source(static_cast<const uint16_t*>(input)), out);
  source(static_cast<const uint8_t*>(input)).Convert(0, out);
  return true;
}

}  // namespace orvex
