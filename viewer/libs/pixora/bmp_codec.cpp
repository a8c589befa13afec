/*
 * Writes and reads BMP files. Both directions handle uncompressed palette and 24-bit pictures
 * themselves; the encoder first converts other forms to 24 bits, and the decoder leaves other
 * layouts to Qt. Rows lie bottom-up in the file unless its height is negative, so they are turned
 * over on the way.
 */
#include "viewer/base/image_convert.h"
#include "viewer/libs/pixora/pixora.h"

namespace skylarq::pixora {
namespace {

constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kUncompressed = 0;

/// Run lengths, bit fields and the oldest header are rare, and Qt reads them all.
LoadedImage DecodeRareForm(orvex::ByteSpan file, uint32_t declaredSize) {
  if (declaredSize > file.size()) return FileError::Damaged;
  const QImage picture = QImage::fromData(QByteArrayView(file.data(), std::ssize(file)), "BMP");
  if (picture.isNull()) return FileError::Damaged;
  return FromQImage(picture);
}

}  // namespace

Encoded EncodeBmp(const ImageDib& image) {
  if (image.Form() != ImageForm::Palette && image.Form() != ImageForm::Colour) {
    const ImageDib plain = DibToDib24(image);
    return plain ? EncodeBmp(plain) : FileError::TooLarge;
  }
  // A palette takes four bytes a colour: with 256 colours the pixels start at 14 + 40 + 1024 =
  // 1078.
  const size_t pixelOffset = kFileHeaderSize + kInfoHeaderSize + image.Palette().size_bytes();
  const size_t fileSize = pixelOffset + image.Bytes().size();
  if (fileSize > UINT32_MAX) return FileError::TooLarge;

  orvex::ByteWriter file;
  file.Append(orvex::AsBytes("BM")).Le<uint32_t>(static_cast<uint32_t>(fileSize)).Zeros(4);
  file.Le<uint32_t>(static_cast<uint32_t>(pixelOffset));
  file.Le<uint32_t>(kInfoHeaderSize).Le<int32_t>(image.Width()).Le<int32_t>(image.Height());
  file.Le<uint16_t>(1).Le<uint16_t>(static_cast<uint16_t>(image.BitCount())).Le<uint32_t>(kUncompressed);
  file.Le<uint32_t>(static_cast<uint32_t>(image.Bytes().size()));
  file.Le<int32_t>(image.Density().width()).Le<int32_t>(image.Density().height());
  // The last eight bytes are the two colour counts. Zero there means as many colours as the bit
  // count allows.
  file.PadTo(kFileHeaderSize + kInfoHeaderSize);
  for (const QRgb colour : image.Palette()) file.Le<uint32_t>(colour & RGB_MASK);
  for (int y = image.Height() - 1; y >= 0; --y) file.Append({image.Row(y), image.Stride()});
  return file.Take();
}

// `rest` may be null. It receives what follows the pixels, and stays untouched on a failure or
// when Qt does the reading.
LoadedImage DecodeBmp(orvex::ByteSpan file, orvex::ByteSpan* rest) {
  orvex::ByteReader reader(file);
  if (orvex::AsText(reader.Take(2)) != "BM") return FileError::Damaged;
  const auto declaredSize = reader.Le<uint32_t>();
  reader.Skip(4);  // reserved
  const auto pixelOffset = reader.Le<uint32_t>();
  const auto headerSize = reader.Le<uint32_t>();
  const int64_t width = reader.Le<int32_t>();
  const int64_t height = reader.Le<int32_t>();  // negative when the rows run from the top down
  reader.Skip(2);                               // planes
  const int bitCount = reader.Le<uint16_t>();
  const auto compression = reader.Le<uint32_t>();
  const bool isCommon = bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 24;
  // A header below 40 bytes arranges its fields differently, so the values read above count only
  // once its size has been checked.
  if (headerSize < kInfoHeaderSize || compression != kUncompressed || !isCommon) {
    return DecodeRareForm(file, declaredSize);
  }
  reader.Skip(4);  // the size of the pixels, which many writers get wrong
  const QSize density{reader.Le<int32_t>(), reader.Le<int32_t>()};

  reader.Seek(size_t{kFileHeaderSize} + headerSize);
  std::vector<QRgb> palette;
  // The palette ends at the pixels even when it is short: with a 40-byte header and pixels at 118,
  // an 8-bit file has (118 - 54) / 4 = 16 colours. At 24 bits nothing is read.
  while (bitCount <= 8 && std::ssize(palette) < 1 << bitCount && reader.Position() + sizeof(QRgb) <= pixelOffset) {
    palette.push_back(reader.Le<uint32_t>());
  }
  reader.Seek(pixelOffset);
  const std::optional<ImageLayout> layout = ComputeImageLayout(width, std::abs(height), {bitCount});
  // Checked before the image is created, so that a header cannot claim more pixels than the file
  // holds.
  if (!layout || !reader.Ok() || layout->bytes > reader.Remaining()) return FileError::Damaged;

  ImageDib image = ImageDib::Create(width, std::abs(height), {bitCount});
  image.SetPalette(palette);
  image.SetDensity(density.expandedTo({0, 0}));
  for (int row = 0; row < image.Height(); ++row) {
    // With a height of 3, file rows 0, 1, 2 go to image rows 2, 1, 0; with -3 they keep their
    // order.
    std::ranges::copy(reader.Take(image.Stride()), image.Row(height < 0 ? row : image.Height() - 1 - row));
  }
  if (rest) *rest = reader.Rest();
  return image;
}

}  // namespace skylarq::pixora
