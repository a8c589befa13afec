/*
 * Works out how an image of a given size and format lies in memory, and keeps its description in
 * step with its pixels. `Create` and `Reshape` both go through `ComputeImageLayout`, which refuses
 * illegal formats and sizes before anything is allocated or changed. `Create` allocates the block
 * and leaves the description to `Reshape`, which can later describe the same block anew as long as
 * its capacity suffices.
 */
#include "viewer/base/image.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace skylarq {
namespace {

// No camera or panorama comes near these; they keep every product of sizes far from overflow.
constexpr int64_t kMaxSide = 1 << 20;
constexpr int64_t kMaxBytes = int64_t{1} << 34;

// Must stay in ascending order: both the binary search and `lower_bound` depend on it.
constexpr std::array kColourDepths = {8, 10, 11, 12, 14, 16};

bool IsKnown(BayerCode code) {
  using enum BayerCode;
  return code == Rggb || code == Bggr || code == Grbg || code == Gbrg || code == Mono;
}

// Memory per pixel, not significant bits: 12-bit grey takes 16, and 30-bit colour takes 48. The
// form must be the one that the format gives.
int StoredBitsPerPixel(ImageFormat format, ImageForm form) {
  if (form == ImageForm::DeepColour) return 48;
  return format.bitCount > 8 && format.bitCount < 16 ? 16 : format.bitCount;
}

// Spreads the entries evenly from black to white: of 16 entries, number 1 has level 17 and number
// 15 has 255. Needs at least two entries.
QRgb RampEntry(size_t index, size_t entries) {
  const int level = static_cast<int>(index * 255 / (entries - 1));
  return qRgb(level, level, level);
}

}  // namespace

// The lowest byte is the first letter and letters run down first, so exchanging the bytes within
// each half swaps the two rows: 0x42474752 (Rggb) becomes 0x47425247 (Grbg). `None` and `Mono`
// stay as they are.
BayerCode FlipBayerRows(BayerCode code, int height) {
  if (height % 2 != 0) return code;  // the first and the last row are of the same kind
  const auto letters = static_cast<uint32_t>(code);
  return static_cast<BayerCode>((letters & 0x00FF00FF) << 8 | (letters & 0xFF00FF00) >> 8);
}

std::optional<ImageForm> ImageFormat::Form() const {
  const bool isDeepSample = bitCount > 8 && bitCount <= 16;
  if (bayer != BayerCode::None) {
    return IsKnown(bayer) && (bitCount == 8 || isDeepSample) ? std::optional(ImageForm::Raw) : std::nullopt;
  }
  if (bitCount == 1 || bitCount == 4 || bitCount == 8) return ImageForm::Palette;
  if (isDeepSample) return ImageForm::DeepGrey;
  if (bitCount == 24) return ImageForm::Colour;
  if (bitCount == 32) return ImageForm::Colour32;
  // 36 bits pass as 3 times 12, while 27 fail, as 9 is no colour depth. A count of 0 also ends up
  // refused.
  if (bitCount % 3 == 0 && std::ranges::binary_search(kColourDepths, bitCount / 3)) return ImageForm::DeepColour;
  return std::nullopt;
}

// Rounds up, so 9 gives 10 and 13 gives 14. The cap at 16 keeps the search from running past the
// last entry.
int LegalColourDepth(int sampleBits) { return *std::ranges::lower_bound(kColourDepths, std::min(sampleBits, 16)); }

std::optional<ImageLayout> ComputeImageLayout(int64_t width, int64_t height, ImageFormat format) {
  const std::optional<ImageForm> form = format.Form();
  // The sides are limited before they are multiplied, so the products below fit in 64 bits.
  if (!form || width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return std::nullopt;
  const int64_t rowBits = width * StoredBitsPerPixel(format, *form);
  // Rows are padded to whole 32-bit units: 5 pixels of 24 bits are 120 bits, which take 16 bytes.
  // A raw row of 5 samples at 8 bits takes just 5.
  const int64_t stride = *form == ImageForm::Raw ? rowBits / 8 : (rowBits + 31) / 32 * 4;
  if (stride * height > kMaxBytes) return std::nullopt;
  return ImageLayout{static_cast<size_t>(stride), static_cast<size_t>(stride * height)};
}

void ImageDib::Free::operator()(uint8_t* pixels) const { std::free(pixels); }

ImageDib ImageDib::Create(int64_t width, int64_t height, ImageFormat format) {
  const std::optional<ImageLayout> layout = ComputeImageLayout(width, height, format);
  if (!layout) return {};
  ImageDib image;
  // Large blocks come zeroed from the system, so pages that a truncated file never fills cost nothing.
  image.pixels_.reset(static_cast<uint8_t*>(std::calloc(layout->bytes, 1)));
  if (!image.pixels_) return {};
  image.capacity_ = layout->bytes;
  image.Reshape(width, height, format);
  return image;
}

bool ImageDib::Reshape(int64_t width, int64_t height, ImageFormat format) {
  const std::optional<ImageLayout> layout = ComputeImageLayout(width, height, format);
  // All checks come before the first assignment, so a refusal leaves the image as it was.
  if (!pixels_ || !layout || layout->bytes > capacity_) return false;
  size_ = QSize(static_cast<int>(width), static_cast<int>(height));
  format_ = format;
  form_ = *format.Form();
  layout_ = *layout;
  density_ = {0, 0};
  palette_.clear();
  if (form_ == ImageForm::Palette) {
    const size_t entries = size_t{1} << format.bitCount;
    for (size_t i = 0; i < entries; ++i) palette_.push_back(RampEntry(i, entries));
  }
  return true;
}

void ImageDib::FlipRows() {
  // Rows are exchanged in place: a long row needs no buffer, which could fail.
  for (int top = 0, bottom = Height() - 1; top < bottom; ++top, --bottom) {
    std::swap_ranges(Row(top), Row(top) + Stride(), Row(bottom));
  }
}

ImageDib ImageDib::Clone() const {
  // The copy gets only the capacity that the present layout needs, even if the source was made
  // larger and then reshaped.
  ImageDib copy = IsNull() ? ImageDib() : Create(Width(), Height(), format_);
  if (!copy) return {};
  copy.palette_ = palette_;
  copy.density_ = density_;
  std::ranges::copy(Bytes(), copy.Bytes().begin());
  return copy;
}

int ImageDib::Channels() const {
  return form_ == ImageForm::Colour || form_ == ImageForm::Colour32 || form_ == ImageForm::DeepColour ? 3 : 1;
}

// Palette images count as 8 bits whatever the size of their index, since their colours have 8 bits
// per channel.
int ImageDib::SampleBits() const {
  if (form_ == ImageForm::DeepColour) return BitCount() / 3;
  return form_ == ImageForm::DeepGrey || form_ == ImageForm::Raw ? BitCount() : 8;
}

void ImageDib::SetPalette(std::span<const QRgb> colours) {
  // `qRgb(0, 0, 0)` contributes full alpha, so entries are opaque even if the source left alpha at
  // 0. `IsGrey8Dib` compares whole entries with an opaque ramp and would otherwise miss a grey
  // palette.
  for (size_t i = 0; i < palette_.size(); ++i) palette_[i] = qRgb(0, 0, 0) | (i < colours.size() ? colours[i] : 0);
}

SharedImage Share(ImageDib image) { return image ? std::make_shared<const ImageDib>(std::move(image)) : nullptr; }

bool IsDeepColourDib(const ImageDib& image) { return image.Form() == ImageForm::DeepColour; }

bool IsGrey8Dib(const ImageDib& image) {
  const std::span<const QRgb> palette = image.Palette();
  // Only the 8-bit palette form has 256 entries, so this also rules out null images and all other
  // forms.
  if (palette.size() != 256) return false;
  for (size_t i = 0; i < palette.size(); ++i) {
    if (palette[i] != RampEntry(i, palette.size())) return false;
  }
  return true;
}

}  // namespace skylarq
