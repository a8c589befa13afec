/*
 * Converts samples between the forms that images hold and those that files hold. PackSamples
 * shifts deep samples up on their way out, and RestoreFormat shifts them down again on their way
 * in, so that a 12-bit sample survives being stored in 16 bits. RowExporter joins the packing with
 * the expansion to 24 bits and the swap of red and blue, one row at a time.
 */
#include "viewer/libs/pixora/samples.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>

#include "common/byte_io.h"
#include "viewer/base/image_convert.h"

namespace skylarq::pixora {
namespace {

// The 32-bit form has a fourth sample in each pixel, which has to be stepped over though it is
// neither compared nor copied.
int SamplesPerPixel(const ImageDib& colour) { return colour.Form() == ImageForm::Colour32 ? 4 : 3; }

template <typename Sample>
bool ChannelsAreEqual(const ImageDib& colour) {
  const int step = SamplesPerPixel(colour);
  for (int y = 0; y < colour.Height(); ++y) {
    const Sample* pixel = colour.Row<Sample>(y);
    for (int x = 0; x < colour.Width(); ++x, pixel += step) {
      if (pixel[0] != pixel[1] || pixel[0] != pixel[2]) return false;
    }
  }
  return true;
}

template <typename Sample>
void CopyFirstChannel(const ImageDib& colour, ImageDib& grey) {
  const int step = SamplesPerPixel(colour);
  for (int y = 0; y < grey.Height(); ++y) {
    for (int x = 0; x < grey.Width(); ++x) grey.Row<Sample>(y)[x] = colour.Row<Sample>(y)[x * step];
  }
}

template <typename Sample>
void SwapRedAndBlue(Sample* pixel, int count) {
  for (int x = 0; x < count; ++x, pixel += 3) std::swap(pixel[0], pixel[2]);
}

// The row length comes from `from`, so both images need the same width and number of channels.
template <typename Sample>
void CopyShiftedDown(ImageDib& from, ImageDib& to, int shift) {
  for (int y = 0; y < to.Height(); ++y) {
    std::ranges::transform(RowSamples<Sample>(from, y), to.Row<Sample>(y),
                           [shift](Sample sample) { return static_cast<Sample>(sample >> shift); });
  }
}

}  // namespace

void PackSamples(const void* in, std::span<uint16_t> out, int shift, ByteOrder order) {
  // Multiplying keeps the vectorised loops in 16-bit lanes; a variable shift would widen them.
  const auto factor = static_cast<uint16_t>(1 << shift);
  // With a shift of 4 the factor is 16, and 0x0ABC becomes 0xABC0. Each sample is loaded before
  // its own two bytes are overwritten, which is why `in` may be `out`. The unsigned operand keeps
  // the product from overflowing a signed int.
  const auto scaled = [bytes = static_cast<const uint8_t*>(in), factor](size_t i) {
    return static_cast<uint16_t>(unsigned{orvex::LoadLe<uint16_t>(bytes + 2 * i)} * factor);
  };
  if (order == ByteOrder::Little) {
    for (size_t i = 0; i < out.size(); ++i) out[i] = scaled(i);
  } else {
    // On a little-endian machine 0xABC0 becomes 0xC0AB, which lies in memory as AB C0.
    for (size_t i = 0; i < out.size(); ++i) out[i] = std::rotl(scaled(i), 8);
  }
}

bool IsSinglePlane(const ImageDib& image) {
  return image.Form() == ImageForm::Raw || image.Form() == ImageForm::DeepGrey || IsGrey8Dib(image);
}

bool IsGreyscale(const ImageDib& colour) {
  if (colour.Channels() != 3) return false;
  return IsDeepColourDib(colour) ? ChannelsAreEqual<uint16_t>(colour) : ChannelsAreEqual<uint8_t>(colour);
}

ImageDib ToGreyscale(const ImageDib& colour) {
  ImageDib grey = ImageDib::Create(colour.Width(), colour.Height(), {colour.SampleBits()});
  grey.SetDensity(colour.Density());
  if (IsDeepColourDib(colour)) {
    CopyFirstChannel<uint16_t>(colour, grey);
  } else {
    CopyFirstChannel<uint8_t>(colour, grey);
  }
  return grey;
}

ImageDib RestoreFormat(ImageDib stored, int sampleBits, BayerCode bayer) {
  const bool isDeep = stored.SampleBits() == 16;
  // A recorded depth counts only for an image stored in 16 bits. With a depth of 12 the samples go
  // down by 16 - 12 = 4 bits, so 0xABC0 becomes 0x0ABC again.
  int bits = isDeep && NeedsZeroPadding(sampleBits) ? sampleBits : stored.SampleBits();
  if (stored.Channels() == 3) bits = LegalColourDepth(bits);
  ImageFormat format{stored.Channels() * bits, bayer};
  // The filter is dropped for an image of several planes, and also when depth and filter together
  // make no known form.
  if (!IsSinglePlane(stored) || !format.Form()) format.bayer = BayerCode::None;
  // With neither a new depth nor a filter there is nothing to change, and the copy is saved.
  if (bits == stored.SampleBits() && format.bayer == BayerCode::None) return stored;

  ImageDib image = ImageDib::Create(stored.Width(), stored.Height(), format);
  image.SetDensity(stored.Density());
  if (isDeep) {
    CopyShiftedDown<uint16_t>(stored, image, 16 - bits);
  } else {
    // Eight-bit samples keep their values; only the format around them gains the filter.
    CopyShiftedDown<uint8_t>(stored, image, 0);
  }
  return image;
}

// The image is held by reference and must outlive the exporter. The members are initialised in the
// order of their declaration: Channels() asks Source(), which needs `isExpanded_` and `expanded_`,
// so `row_` has to come after both.
RowExporter::RowExporter(const ImageDib& image, ByteOrder order)
    : image_(image),
      isExpanded_(!IsSinglePlane(image) && image.Form() != ImageForm::Colour && !IsDeepColourDib(image)),
      expanded_(isExpanded_ ? DibToDib24(image) : ImageDib()),
      order_(order),
      row_(static_cast<size_t>(image.Width() * Channels())) {}

uint8_t* RowExporter::Row(int y) {
  const ImageDib& source = Source();
  auto* bytes = reinterpret_cast<uint8_t*>(row_.data());
  if (StoredBits() == 16) {
    PackSamples(source.Row(y), row_, 16 - source.SampleBits(), order_);
    if (Channels() == 3) SwapRedAndBlue(row_.data(), source.Width());
  } else {
    // `row_` has one 16-bit element for each sample, so 8-bit rows fill only the first half of its
    // bytes.
    std::copy_n(source.Row(y), row_.size(), bytes);
    if (Channels() == 3) SwapRedAndBlue(bytes, source.Width());
  }
  return bytes;
}

std::string PatternOf(BayerCode code) {
  if (code == BayerCode::None || code == BayerCode::Mono) return {};
  // Bytes that run G, B, R, G in memory give the pattern GRBG.
  const auto letters = std::bit_cast<std::array<char, 4>>(code);  // a code runs down first, a pattern across
  return {letters[0], letters[2], letters[1], letters[3]};
}

BayerCode BayerOfPattern(std::string_view pattern) {
  using enum BayerCode;
  // Searching by way of PatternOf keeps the byte order of the codes known in one place. The
  // comparison is exact, so lower-case letters give Mono.
  for (const BayerCode code : {Rggb, Bggr, Grbg, Gbrg}) {
    if (PatternOf(code) == pattern) return code;
  }
  return Mono;
}

QSize ToDensity(double perUnitX, double perUnitY, double metresPerUnit) {
  // 300 pixels per inch are 300 / 0.0254, rounded to 11811 per metre. NaN fails the first
  // comparison and infinity the second, so neither reaches the cast to int.
  const auto perMetre = [metresPerUnit](double perUnit) {
    const double value = std::round(perUnit / metresPerUnit);
    return value > 0 && value <= std::numeric_limits<int>::max() ? static_cast<int>(value) : 0;
  };
  return {perMetre(perUnitX), perMetre(perUnitY)};
}

}  // namespace skylarq::pixora
