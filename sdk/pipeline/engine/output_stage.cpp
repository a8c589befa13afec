/*
 * Writes finished bands of a frame into up to three caller images, one of 8-bit and two of 16-bit
 * samples. Begin settles everything that holds for the whole frame: orientation, palettes and
 * which image, if any, the frame is made in directly. Present then only reads that state and
 * writes through the band and scratch it is given, so Begin must have returned before the first
 * band arrives. For each image PresentTo converts the samples first and does the rest on the
 * converted copy.
 */
#include "sdk/pipeline/engine/output_stage.h"

#include <algorithm>

#include "sdk/kernels/orientation.h"
#include "sdk/kernels/samples.h"
#include "sdk/pipeline/engine/bands.h"

namespace orvex {
namespace {

template <Sample T, Sample Out>
void ConvertSamples(ImageView<T> source, ImageView<Out> out, int bitDepth, Simd simd) {
  if constexpr (sizeof(T) > sizeof(Out)) {
    ConvertOutput16To8(source, out, bitDepth, simd);
  } else if constexpr (sizeof(T) < sizeof(Out)) {
    // Like every deep output, this one keeps the values of the pixel format's depth.
    for (int y = 0; y < source.height; ++y) std::copy_n(source.Row(y), source.RowSpan(y).size(), out.Row(y));
  } else if (source.data != out.data) {
    // A band made in place already lies where it belongs, and the test above skips the copy.
    CopyImage<T>(source, out);
  }
}

template <Sample Out>
std::optional<Palette<Out>> BuildPalette(const PlSettings& settings, int bitDepth) {
  if (settings.pseudoEnable != kPseudoGradient) return BuildColorMapLut<Out>(settings.pseudoEnable, bitDepth);
  // Both ends of the gradient must carry the set bit; with one missing there is no palette and the
  // colours stay as they are.
  if ((settings.pseudoStart & settings.pseudoEnd & kPseudoColorSet) == 0) return std::nullopt;
  return MakePseudoGradient<Out>(settings.pseudoStart & kPseudoColorMask, settings.pseudoEnd & kPseudoColorMask,
                                 bitDepth);
}

}  // namespace

template <Sample T>
void OutputStage<T>::Begin(const EngineSettings& settings, const OutputBuffers& buffers, Size size, bool grey,
                           Simd simd) {
  buffers_ = buffers;
  size_ = size;
  grey_ = grey;
  simd_ = simd;
  order_ = OrderOf(settings);
  negative_ = settings.Has(PlFlagNegative);

  const int rotation = settings.Rotation();
  const bool halfTurn = rotation >= 180;
  // A half turn equals both flips, so it cancels a mirror along the same axis. With rotation 180
  // and a left-right mirror, flipColumns_ becomes false and flipRows_ true. Rotation 270 is that
  // half turn plus the quarter turn.
  flipColumns_ = ((settings.mirrorDirection & kMirrorLeftRight) != 0) != halfTurn;
  flipRows_ = ((settings.mirrorDirection & kMirrorTopBottom) != 0) != halfTurn;
  transpose_ = rotation % 180 != 0;

  ChoosePalette<uint8_t>(settings, buffers.narrow != nullptr);
  ChoosePalette<uint16_t>(settings, buffers.wide[0] || buffers.wide[1]);

  if constexpr (sizeof(T) == 1) {
    inPlaceBuffer_ = buffers.narrow;
  } else {
    inPlaceBuffer_ = buffers.wide[0] ? buffers.wide[0] : buffers.wide[1];
  }
  // A quarter turn swaps width and height, so the bands cannot be worked on inside the final
  // image.
  if (transpose_) inPlaceBuffer_ = nullptr;
  // ViewOf reads the size, channels and flips, so these must be set by now.
  inPlace_ = inPlaceBuffer_ ? std::optional(ViewOf(inPlaceBuffer_)) : std::nullopt;
}

template <Sample T>
void OutputStage<T>::Present(ImageView<T> band, RowRange rows, Scratch& scratch) const {
  // The band may lie in the in-place buffer, so the others take their copies before that one is finished.
  const auto presentCopy = [&](auto* buffer) {
    if (buffer && static_cast<void*>(buffer) != inPlaceBuffer_) PresentTo(buffer, band, rows, scratch);
  };
  presentCopy(buffers_.narrow);
  for (uint16_t* buffer : buffers_.wide) presentCopy(buffer);
  if (inPlaceBuffer_) PresentTo(inPlaceBuffer_, band, rows, scratch);
}

template <Sample T>
template <Sample Out>
void OutputStage<T>::ChoosePalette(const EngineSettings& settings, bool used) {
  auto& target = std::get<Target<Out>>(targets_);
  target.palette = nullptr;
  if (!used || buffers_.channels == 1 || settings.pseudoEnable == 0) return;
  // The depth is not in the key because it is fixed for each Target of this stage.
  const auto& palette = target.palettes.Get({settings.pseudoEnable, settings.pseudoStart, settings.pseudoEnd},
                                            [&] { return BuildPalette<Out>(settings, DepthOf<Out>()); });
  if (palette) target.palette = &*palette;
}

template <Sample T>
template <Sample Out>
ImageView<Out> OutputStage<T>::ViewOf(Out* buffer) const {
  if (transpose_) return ImageView<Out>::Padded(buffer, size_.height, size_.width, buffers_.channels);
  const auto image = ImageView<Out>::Padded(buffer, size_.width, size_.height, buffers_.channels);
  return flipRows_ ? image.UpsideDown() : image;
}

template <Sample T>
template <Sample Out>
void OutputStage<T>::PresentTo(Out* buffer, ImageView<T> band, RowRange rows, Scratch& scratch) const {
  const ImageView<Out> image = ViewOf(buffer);
  const ImageView<Out> out =
      transpose_ ? OutgoingBand<Out>(scratch, band.width, band.height, band.channels) : BandOf(image, rows);
  ConvertSamples(band, out, bitDepth_, simd_);

  if (flipColumns_) MirrorLeftRight(out, simd_);
  if (const auto* palette = std::get<Target<Out>>(targets_).palette) PseudoColor(out, *palette, order_, grey_, simd_);
  if (negative_) Negative(out, DepthOf<Out>(), simd_);
  if (!transpose_) return;

  // The left turn makes the top row the left column. With a height of 480, rows 64 to 127 fill
  // columns 64 to 127, or columns 352 to 415 when the rows are flipped, since 480 - 128 = 352.
  const int firstColumn = flipRows_ ? size_.height - rows.End() : rows.first;
  Rotate90<Out>(flipRows_ ? out.UpsideDown() : out, image.Crop(firstColumn, 0, rows.count, size_.width));
}

template class OutputStage<uint8_t>;
template class OutputStage<uint16_t>;

}  // namespace orvex
