#pragma once

#include <QRgb>
#include <QSize>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace skylarq {

/// The colour filter of a raw image, as the camera SDK names it. The letters give the colours at (column 0, row 0),
/// (column 0, row 1), (column 1, row 0) and (column 1, row 1): down first, then across.
enum class BayerCode : uint32_t {
  None = 0,  ///< not a raw image
  Rggb = 0x42474752,
  Bggr = 0x52474742,
  Grbg = 0x47425247,
  Gbrg = 0x47524247,
  Mono = 0x59595959,  ///< "YYYY": a sensor without a filter
};

/// The code of a raw image of `height` rows after the order of its rows is reversed.
BayerCode FlipBayerRows(BayerCode code, int height);

enum class ImageForm {
  Palette,     ///< 1, 4 or 8 bits: an index into the palette, first pixel in the high bits; 8-bit grey is this form
  Colour,      ///< 24 bits: blue, green, red
  Colour32,    ///< 32 bits: blue, green, red, pad
  DeepGrey,    ///< 9 to 16 bits in the low bits of a 16-bit sample
  DeepColour,  ///< 30, 33, 36, 42 or 48 bits: blue, green, red in the low bits of three 16-bit samples
  Raw,         ///< one sensor sample: a byte at 8 bits, a 16-bit sample at 9 to 16
};

/// What a pixel is made of. Only the combinations listed under `ImageForm` are legal.
struct ImageFormat {
  int bitCount = 0;
  BayerCode bayer = BayerCode::None;

  /// Nothing for an illegal combination.
  std::optional<ImageForm> Form() const;
  bool operator==(const ImageFormat&) const = default;
};

/// The smallest depth of at least `sampleBits` (1 to 16) that a colour image can have: 8, 10, 11, 12, 14 or 16.
int LegalColourDepth(int sampleBits);

struct ImageLayout {
  size_t stride = 0;  ///< a multiple of four, except in raw images, whose rows have no padding
  size_t bytes = 0;
};

/// The one place where image sizes are computed. Nothing for an illegal format or an empty or absurd size, so the
/// numbers of a file's header can be passed as they are.
std::optional<ImageLayout> ComputeImageLayout(int64_t width, int64_t height, ImageFormat format);

/// The viewer's image: it owns its pixels, whose rows run from the top of the picture down.
///
/// Images are moved, or shared unchanged as `SharedImage`; `Clone` is the only way to copy one. Whatever makes an
/// image returns a null one when it cannot.
class ImageDib {
 public:
  ImageDib() = default;

  /// A black image; palette forms start with the full grey ramp. Null when the layout is refused or memory is short.
  static ImageDib Create(int64_t width, int64_t height, ImageFormat format);
  ImageDib Clone() const;

  /// Makes the image another of `width` by `height` in `format` in the pixels that it has, which keep their bytes.
  /// The palette becomes the grey ramp and the density unknown. False, with nothing changed, when the layout is
  /// refused or needs more bytes than the image was made with.
  bool Reshape(int64_t width, int64_t height, ImageFormat format);
  /// Turns the rows over, the last becoming the first. A raw image keeps its code: pass `FlipBayerRows` of the
  /// source's when creating it.
  void FlipRows();

  bool IsNull() const { return !pixels_; }
  explicit operator bool() const { return !IsNull(); }

  int Width() const { return size_.width(); }
  int Height() const { return size_.height(); }
  QSize Size() const { return size_; }
  ImageFormat Format() const { return format_; }
  ImageForm Form() const { return form_; }
  int BitCount() const { return format_.bitCount; }
  BayerCode Bayer() const { return format_.bayer; }
  /// Colour samples in a pixel: 3 or 1.
  int Channels() const;
  /// Significant bits in a sample: 8 to 16.
  int SampleBits() const;

  size_t Stride() const { return layout_.stride; }
  std::span<uint8_t> Bytes() { return {pixels_.get(), pixels_ ? layout_.bytes : 0}; }
  std::span<const uint8_t> Bytes() const { return {pixels_.get(), pixels_ ? layout_.bytes : 0}; }

  /// Row `y` from the top; `Row<uint16_t>` for samples of more than 8 bits.
  template <typename Sample = uint8_t>
  Sample* Row(int y) {
    return reinterpret_cast<Sample*>(pixels_.get() + static_cast<size_t>(y) * layout_.stride);
  }
  template <typename Sample = uint8_t>
  const Sample* Row(int y) const {
    return reinterpret_cast<const Sample*>(pixels_.get() + static_cast<size_t>(y) * layout_.stride);
  }

  /// Always full (2, 16 or 256 entries) in palette forms, so every index is valid; otherwise empty.
  std::span<const QRgb> Palette() const { return palette_; }
  /// Missing entries become black and surplus ones are dropped.
  void SetPalette(std::span<const QRgb> colours);

  /// The print density in pixels per metre, 0 when unknown. It is no calibration: that is the document's resolution.
  QSize Density() const { return density_; }
  void SetDensity(QSize pixelsPerMetre) { density_ = pixelsPerMetre; }

 private:
  struct Free {
    void operator()(uint8_t* pixels) const;
  };

  QSize size_{0, 0};
  ImageFormat format_;
  ImageForm form_ = ImageForm::Colour;
  ImageLayout layout_;
  size_t capacity_ = 0;  ///< the bytes that the pixels were allocated with
  QSize density_{0, 0};
  std::vector<QRgb> palette_;
  std::unique_ptr<uint8_t, Free> pixels_;
};

using SharedImage = std::shared_ptr<const ImageDib>;

/// Null for a null image.
SharedImage Share(ImageDib image);

bool IsDeepColourDib(const ImageDib& image);
/// Whether the image has 8 bits and the grey ramp as its palette.
bool IsGrey8Dib(const ImageDib& image);

}  // namespace skylarq
