/*
 * Writes TIFF and DNG files through one shared Encode, to which each format passes a function that
 * sets its own tags. Encode puts the Exif bytes at the front of the stream, sets the tags, writes
 * the rows that RowExporter hands out, and ends with the directory. Tags that shape the strips
 * have to be set before the first row is written. The format's own tags come after the common ones
 * and may replace them, as the DNG ones do with the photometric.
 */
#include "viewer/libs/pixora/exif.h"
#include "viewer/libs/pixora/pixora.h"
#include "viewer/libs/pixora/private_record.h"
#include "viewer/libs/pixora/samples.h"
#include "viewer/libs/pixora/tiff_stream.h"

namespace skylarq::pixora {
namespace {

constexpr size_t kStripSize = 1 << 18;
constexpr size_t kRoomForTags = 1 << 16;
constexpr int kIlluminantD65 = 21;

void SetPixelTags(TIFF* tiff, const ImageDib& image, const RowExporter& rows) {
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, image.Width());
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, image.Height());
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, rows.Channels());
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, rows.StoredBits());
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, rows.Channels() == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  // A stride of 6000 bytes gives 43 + 1 = 44 rows. The added row keeps the number above zero when
  // a single row is larger than a strip should be.
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(kStripSize / image.Stride() + 1));
  // An image without a density gets no resolution tags. 11811 pixels per metre are written as
  // 118.11 per centimetre.
  if (const QSize density = image.Density(); !density.isEmpty()) {
    TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_CENTIMETER);
    TIFFSetField(tiff, TIFFTAG_XRESOLUTION, density.width() * kMetresPerCentimetre);
    TIFFSetField(tiff, TIFFTAG_YRESOLUTION, density.height() * kMetresPerCentimetre);
  }
}

void SetMetadataTags(TIFF* tiff, const ExifParts& exif, const orvex::Bytes& record) {
  for (const auto& [tag, text] : exif.texts) TIFFSetField(tiff, tag, text.constData());
  // The offsets count from the start of the file, so they hold only because Encode puts
  // `exif.bytes` there. The tags take 64-bit values, which a variadic call does not convert to by
  // itself.
  if (exif.exifOffset != 0) TIFFSetField(tiff, TIFFTAG_EXIFIFD, uint64_t{exif.exifOffset});
  if (exif.gpsOffset != 0) TIFFSetField(tiff, TIFFTAG_GPSIFD, uint64_t{exif.gpsOffset});
  if (record.empty()) return;
  // libtiff refuses a tag it does not know, so the record's tag is registered first.
  // TIFF_VARIABLE2 makes the count a 32-bit number, hence the cast when the tag is set.
  const TIFFFieldInfo field{kRecordTag,   TIFF_VARIABLE2, TIFF_VARIABLE2, TIFF_UNDEFINED,
                            FIELD_CUSTOM, true,           true,           const_cast<char*>("PrivateRecord")};
  TIFFMergeFieldInfo(tiff, &field, 1);
  TIFFSetField(tiff, kRecordTag, static_cast<uint32_t>(record.size()), record.data());
}

void SetFilterTags(TIFF* tiff, const std::string& pattern) {
  const uint16_t repeat[] = {2, 2};
  std::array<uint8_t, 4> colours{};
  // The place of a letter in "RGB" is the colour code of the tag, so RGGB becomes 0, 1, 1, 2.
  std::ranges::transform(pattern, colours.begin(), [](char letter) { return std::string_view("RGB").find(letter); });
  // Nothing is known of the sensor's colours, so they are declared to be those of sRGB.
  const float xyzToCamera[] = {3.2406f, -1.5372f, -0.4986f, -0.9689f, 1.8758f, 0.0415f, 0.0557f, -0.2040f, 1.0570f};
  const float neutral[] = {1, 1, 1};
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_CFA);
  TIFFSetField(tiff, TIFFTAG_CFAREPEATPATTERNDIM, repeat);
  // The count passes through a variadic call, where libtiff reads an int; a size_t would not be
  // converted.
  TIFFSetField(tiff, TIFFTAG_CFAPATTERN, int{colours.size()}, colours.data());
  TIFFSetField(tiff, TIFFTAG_COLORMATRIX1, int{std::size(xyzToCamera)}, xyzToCamera);
  // The matrix belongs to the white point of sRGB, which is D65.
  TIFFSetField(tiff, TIFFTAG_CALIBRATIONILLUMINANT1, kIlluminantD65);
  TIFFSetField(tiff, TIFFTAG_ASSHOTNEUTRAL, int{std::size(neutral)}, neutral);
}

void SetDngTags(TIFF* tiff, const ImageDib& image, const ImageInfo& info) {
  const uint8_t version[] = {1, 2, 0, 0};
  // White has to be shifted just as RowExporter shifts the samples: for 12 bits it is 4095 << 4 =
  // 65520.
  const uint32_t white = ((1u << image.SampleBits()) - 1) << PaddingShift(image.SampleBits(), ZeroPadding::Low);
  TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, 0);
  TIFFSetField(tiff, TIFFTAG_DNGVERSION, version);
  // The temporary UTF-8 text lives until the end of the call, and libtiff keeps its own copy.
  TIFFSetField(tiff, TIFFTAG_UNIQUECAMERAMODEL, info.model.isEmpty() ? "Camera" : info.model.toUtf8().constData());
  TIFFSetField(tiff, TIFFTAG_WHITELEVEL, 1, &white);
  if (const std::string pattern = PatternOf(image.Bayer()); !pattern.empty()) {
    SetFilterTags(tiff, pattern);
  } else {
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, kPhotometricLinearRaw);
  }
}

Encoded Encode(const ImageDib& image, const ImageMetadata& metadata, const std::function<void(TIFF*)>& setOwnTags) {
  RowExporter rows(image, ByteOrder::Little);
  // Offsets in a classic TIFF have 32 bits, so larger images are turned away before any work is
  // done.
  if (!rows || image.Bytes().size() > UINT32_MAX) return FileError::TooLarge;
  const ExifParts exif = MakeExifParts(metadata.info);
  const orvex::Bytes record = EncodePrivateRecord(image, metadata);
  TiffStream stream(exif.bytes.View(), image.Bytes().size() + record.size() + kRoomForTags);
  TIFF* tiff = stream.Handle();
  if (!tiff) return FileError::TooLarge;

  SetPixelTags(tiff, image, rows);
  SetMetadataTags(tiff, exif, record);
  setOwnTags(tiff);
  bool written = true;
  for (int y = 0; written && y < image.Height(); ++y) {
    // libtiff may change the row it is given while encoding it. Row fills a buffer of its own on
    // each call, so the image is not affected.
    written = TIFFWriteScanline(tiff, rows.Row(y), static_cast<uint32_t>(y), 0) > 0;
  }
  if (!written || !TIFFWriteDirectory(tiff)) return {FileError::TooLarge, stream.Message()};
  return stream.Finish();
}

}  // namespace

Encoded EncodeTiff(const ImageDib& image, const ImageMetadata& metadata, TiffCompression compression) {
  return Encode(image, metadata, [compression](TIFF* tiff) {
    if (compression == TiffCompression::None) return;
    const int scheme = compression == TiffCompression::Lzw ? COMPRESSION_LZW : COMPRESSION_ADOBE_DEFLATE;
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, scheme);
    // The predictor stores differences between neighbouring samples, which compress better.
    // libtiff knows this tag only once a scheme that supports it is set, so the order of the two
    // calls matters.
    TIFFSetField(tiff, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
  });
}

Encoded EncodeDng(const ImageDib& image, const ImageMetadata& metadata) {
  // Palette and colour images are refused, since SetDngTags describes the samples either as a
  // filter mosaic or as a single linear plane.
  if (!IsSinglePlane(image)) return FileError::Unsupported;
  return Encode(image, metadata, [&](TIFF* tiff) { SetDngTags(tiff, image, metadata.info); });
}

}  // namespace skylarq::pixora
