#pragma once

#include <span>
#include <string>
#include <string_view>

#include "viewer/base/image.h"
#include "viewer/libs/pixora/options.h"

/// What every codec has to do to samples on their way between an image and a file.
namespace skylarq::pixora {

/// Shifts samples up and puts their bytes in `order`. `in` need not be aligned, and may be `out`.
void PackSamples(const void* in, std::span<uint16_t> out, int shift, ByteOrder order);

/// How far samples of this depth are shifted up when they are stored in 16 bits.
constexpr int PaddingShift(int sampleBits, ZeroPadding padding) {
  return NeedsZeroPadding(sampleBits) && padding == ZeroPadding::Low ? 16 - sampleBits : 0;
}

/// Whether the image has one sample for each pixel, and no colours in a palette.
bool IsSinglePlane(const ImageDib& image);
/// Whether a colour image has no colour in it.
bool IsGreyscale(const ImageDib& colour);
/// One channel of a colour image, as a grey image of the same depth.
ImageDib ToGreyscale(const ImageDib& colour);

/// The format for samples as files have them: one or three channels, of eight bits or of sixteen.
constexpr ImageFormat PlainFormat(int channels, int sampleBits) { return {channels * sampleBits}; }
/// The samples of a row, without its padding. For every form of 8 bits and more except the 32-bit one.
template <typename Sample>
std::span<Sample> RowSamples(ImageDib& image, int y) {
  return {image.Row<Sample>(y), static_cast<size_t>(image.Width() * image.Channels())};
}

/// Gives a plain image the depth and the filter that it had before it was stored with its samples shifted up.
/// Whatever does not suit the image is ignored.
ImageDib RestoreFormat(ImageDib stored, int sampleBits, BayerCode bayer);

/// Hands out the rows of any image as grey or as red, green and blue, with deep samples shifted up to 16 bits.
class RowExporter {
 public:
  RowExporter(const ImageDib& image, ByteOrder order);

  /// False when memory ran out.
  explicit operator bool() const { return !Source().IsNull(); }
  int Channels() const { return Source().Channels(); }
  int StoredBits() const { return Source().SampleBits() > 8 ? 16 : 8; }
  /// Valid until the next call. The caller may scribble on it.
  uint8_t* Row(int y);

 private:
  const ImageDib& Source() const { return isExpanded_ ? expanded_ : image_; }

  const ImageDib& image_;
  const bool isExpanded_;
  const ImageDib expanded_;
  const ByteOrder order_;
  std::vector<uint16_t> row_;
};

/// A filter as files name it, along the top row and then along the second. Empty when there is none.
std::string PatternOf(BayerCode code);
/// `BayerCode::Mono` for anything but the four patterns.
BayerCode BayerOfPattern(std::string_view pattern);

inline constexpr double kMetresPerInch = 0.0254;
inline constexpr double kMetresPerCentimetre = 0.01;
/// Pixels per metre; zero for what is no density.
QSize ToDensity(double perUnitX, double perUnitY, double metresPerUnit);

}  // namespace skylarq::pixora
