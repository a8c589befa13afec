/*
 * Decodes a TIFF in memory along one of two paths. ReadPlain copies grey and RGB samples of 8 to
 * 16 bits block by block and keeps their depth, while ReadConverted lets libtiff turn other
 * pictures into 8-bit colour. DecodeTiff chooses between them by the Layout, then adds the
 * density, the Exif data and the private record. The record comes last, so that its numbers
 * replace those from Exif and its depth and filter are applied to the finished image.
 */
#include "viewer/base/image_convert.h"
#include "viewer/libs/pixora/exif.h"
#include "viewer/libs/pixora/pixora.h"
#include "viewer/libs/pixora/private_record.h"
#include "viewer/libs/pixora/samples.h"
#include "viewer/libs/pixora/tiff_stream.h"

namespace skylarq::pixora {
namespace {

/// How the samples of a picture lie in its file: in blocks, which are strips or tiles.
struct Layout {
  // libtiff writes each value through a pointer, so the type given to Field has to be the one it
  // uses for that tag. `width` and `isTiled` are declared ahead of the block sizes, which depend
  // on them; a strip is as wide as the picture.
  explicit Layout(const TiffStream& stream)
      : width(stream.Field<uint32_t>(TIFFTAG_IMAGEWIDTH)),
        height(stream.Field<uint32_t>(TIFFTAG_IMAGELENGTH)),
        bits(stream.Field<uint16_t>(TIFFTAG_BITSPERSAMPLE)),
        samples(stream.Field<uint16_t>(TIFFTAG_SAMPLESPERPIXEL)),
        photometric(stream.Field<uint16_t>(TIFFTAG_PHOTOMETRIC)),
        isPlanar(stream.Field<uint16_t>(TIFFTAG_PLANARCONFIG) == PLANARCONFIG_SEPARATE),
        isTiled(TIFFIsTiled(stream.Handle())),
        blockWidth(isTiled ? stream.Field<uint32_t>(TIFFTAG_TILEWIDTH) : width),
        blockHeight(stream.Field<uint32_t>(isTiled ? TIFFTAG_TILELENGTH : TIFFTAG_ROWSPERSTRIP)) {}

  int Channels() const { return photometric == PHOTOMETRIC_RGB ? 3 : 1; }
  // With separate planes a block holds a single channel, otherwise it holds all samples of its
  // pixels, extra ones included.
  int SamplesInBlock() const { return isPlanar ? 1 : samples; }
  // Rows start on whole bytes: five 12-bit samples take 60 bits and therefore 8 bytes.
  size_t BlockStride() const { return static_cast<size_t>((blockWidth * SamplesInBlock() * bits + 7) / 8); }

  /// Whether the samples are grey or colour values that can be taken as they are.
  bool IsPlain() const {
    const bool isGrey =
        photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_CFA || photometric == kPhotometricLinearRaw;
    // Extra samples are transparency, which is only worth losing for the sake of depth.
    const bool hasChannels = bits > 8 ? samples >= Channels() : samples == Channels();
    return (isGrey || photometric == PHOTOMETRIC_RGB) && hasChannels && bits >= 8 && bits <= 16;
  }

  int64_t width, height;
  int bits, samples, photometric;
  bool isPlanar, isTiled;
  int64_t blockWidth, blockHeight;
};

/// A sample of a row of 9 to 15 bits each, shifted up to 16 bits. It looks at up to two bytes past the row.
uint16_t PackedSample(const uint8_t* row, size_t index, int bits) {
  const size_t position = index * static_cast<size_t>(bits);
  const uint8_t* at = row + position / 8;
  // Three bytes are enough, since a sample starts at most 7 bits into the first one and has at
  // most 15 bits.
  const uint32_t window = uint32_t{at[0]} << 24 | uint32_t{at[1]} << 16 | uint32_t{at[2]} << 8;
  // The left shift drops the bits of the previous sample, the right shift those of the next. In
  // the 12-bit row AB CD EF, sample 1 starts at bit 12, four bits into CD; the steps give 0xDEF
  // and finally 0xDEF0.
  return static_cast<uint16_t>(window << position % 8 >> (32 - bits) << (16 - bits));
}

template <typename Sample, typename SampleAt>
void CopyBlock(const Layout& layout, const uint8_t* block, const QRect& area, int plane, ImageDib& image,
               SampleAt sampleAt) {
  const int channels = layout.Channels();
  const auto step = static_cast<size_t>(layout.SamplesInBlock());
  // The block moves on by its full stride even where the area is narrower, as in a tile that
  // reaches over the right edge.
  for (int y = area.top(); y <= area.bottom(); ++y, block += layout.BlockStride()) {
    for (int channel = 0; channel < (layout.isPlanar ? 1 : channels); ++channel) {
      // Files start with red, images with blue. Red, as channel 0 or plane 0, lands at offset 3 -
      // 1 = 2, and grey at 0. One of `plane` and `channel` is always zero.
      Sample* out = image.Row<Sample>(y) + area.left() * channels + (channels - 1 - plane - channel);
      size_t index = static_cast<size_t>(channel);
      for (int x = 0; x < area.width(); ++x, index += step) out[x * channels] = sampleAt(block, index);
    }
  }
}

// Depths of 9 to 15 bits come out shifted up to 16, which is the state that RestoreFormat expects.
void CopyBlock(const Layout& layout, const uint8_t* block, const QRect& area, int plane, ImageDib& image) {
  if (layout.bits == 8) {
    CopyBlock<uint8_t>(layout, block, area, plane, image, [](const uint8_t* row, size_t i) { return row[i]; });
  } else if (layout.bits == 16) {
    CopyBlock<uint16_t>(layout, block, area, plane, image,
                        [](const uint8_t* row, size_t i) { return orvex::LoadLe<uint16_t>(row + 2 * i); });
  } else {
    CopyBlock<uint16_t>(layout, block, area, plane, image,
                        [&](const uint8_t* row, size_t i) { return PackedSample(row, i, layout.bits); });
  }
}

LoadedImage ReadPlain(const TiffStream& stream, const Layout& layout) {
  TIFF* tiff = stream.Handle();
  ImageDib image =
      ImageDib::Create(layout.width, layout.height, PlainFormat(layout.Channels(), layout.bits > 8 ? 16 : 8));
  const tmsize_t blockSize = layout.isTiled ? TIFFTileSize(tiff) : TIFFStripSize(tiff);
  // A block without width or height would keep the loops below from ever advancing.
  if (blockSize <= 0 || layout.blockWidth <= 0 || layout.blockHeight <= 0) return FileError::Damaged;
  if (!image || blockSize > tmsize_t{UINT32_MAX}) return FileError::TooLarge;
  constexpr size_t kSlack = 2;  // see PackedSample
  const auto block = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(blockSize) + kSlack);

  const auto read = layout.isTiled ? TIFFReadEncodedTile : TIFFReadEncodedStrip;
  // libtiff numbers blocks from left to right, then downwards, then plane after plane. The loops
  // are nested in the same order, so one running index serves them all.
  uint32_t index = 0;
  for (int plane = 0; plane < (layout.isPlanar ? layout.Channels() : 1); ++plane) {
    for (int64_t top = 0; top < layout.height; top += layout.blockHeight) {
      for (int64_t left = 0; left < layout.width; left += layout.blockWidth) {
        // Blocks at the right and lower edges are cut to the picture. A file without a strip
        // height also relies on this, as libtiff then reports 2^32 - 1 rows, which needs the
        // 64-bit arithmetic.
        const QRect area(static_cast<int>(left), static_cast<int>(top),
                         static_cast<int>(std::min(layout.blockWidth, layout.width - left)),
                         static_cast<int>(std::min(layout.blockHeight, layout.height - top)));
        // Only the rows inside the picture have to be there, so a short last strip is accepted.
        // The signed type matters: libtiff returns -1 on failure, which has to compare as less.
        const tmsize_t needed = static_cast<tmsize_t>(layout.BlockStride()) * area.height();
        if (read(tiff, index++, block.get(), blockSize) < needed) return {FileError::Damaged, stream.Message()};
        CopyBlock(layout, block.get(), area, plane, image);
      }
    }
  }
  // The tags of a filter are not read here. Only the private record can bring a filter back.
  return RestoreFormat(std::move(image), layout.bits, BayerCode::None);
}

/// Palettes, YCbCr, CMYK, bilevel pictures and the like: whatever libtiff can turn into 8-bit colour.
LoadedImage ReadConverted(const TiffStream& stream, const Layout& layout) {
  char reason[1024] = "";
  if (!TIFFRGBAImageOK(stream.Handle(), reason)) return {FileError::Unsupported, reason};
  ImageDib raster = ImageDib::Create(layout.width, layout.height, {32});
  ImageDib image = ImageDib::Create(layout.width, layout.height, {24});
  if (!raster || !image) return FileError::TooLarge;
  constexpr int kStopOnError = 1;
  // libtiff fills the raster as one run of width times height pixels, so its rows have to follow
  // each other without gaps, the top one first.
  if (!TIFFReadRGBAImageOriented(stream.Handle(), static_cast<uint32_t>(layout.width),
                                 static_cast<uint32_t>(layout.height), raster.Row<uint32_t>(0), ORIENTATION_TOPLEFT,
                                 kStopOnError)) {
    return {FileError::Damaged, stream.Message()};
  }
  // Red with an alpha of 128 arrives as 128, 0, 0. The alpha lacks 127, so the pixel becomes 255,
  // 127, 127, written as blue, green, red. The limit catches colours brighter than their alpha
  // allows.
  for (int y = 0; y < image.Height(); ++y) {
    uint8_t* out = image.Row(y);
    for (const uint32_t pixel : std::span(raster.Row<uint32_t>(y), static_cast<size_t>(image.Width()))) {
      // The colours come premultiplied, so adding what the alpha lacks lays them over white.
      for (const uint32_t value : {TIFFGetB(pixel), TIFFGetG(pixel), TIFFGetR(pixel)}) {
        *out++ = static_cast<uint8_t>(std::min<uint32_t>(UINT8_MAX, value + UINT8_MAX - TIFFGetA(pixel)));
      }
    }
  }
  return image;
}

QSize ReadDensity(const TiffStream& stream) {
  const auto unit = stream.Field<uint16_t>(TIFFTAG_RESOLUTIONUNIT);
  // Without a unit the two numbers give only the shape of a pixel, not a density.
  if (unit != RESUNIT_INCH && unit != RESUNIT_CENTIMETER) return {0, 0};
  return ToDensity(stream.Field<float>(TIFFTAG_XRESOLUTION), stream.Field<float>(TIFFTAG_YRESOLUTION),
                   unit == RESUNIT_INCH ? kMetresPerInch : kMetresPerCentimetre);
}

}  // namespace

LoadedImage DecodeTiff(orvex::ByteSpan file) {
  const TiffStream stream(file);
  if (!stream.Handle()) return {FileError::Damaged, stream.Message()};
  const auto sampleFormat = stream.Field<uint16_t>(TIFFTAG_SAMPLEFORMAT);
  // Signed and floating-point samples would be misread as unsigned ones by either path.
  if (sampleFormat != SAMPLEFORMAT_UINT && sampleFormat != SAMPLEFORMAT_VOID) return FileError::Unsupported;

  const Layout layout(stream);
  const bool isUpright = stream.Field<uint16_t>(TIFFTAG_ORIENTATION) == ORIENTATION_TOPLEFT;
  // An 8-bit picture that is not upright goes to ReadConverted, which asks libtiff for the
  // top-left orientation. Deeper ones stay on the plain path, as the conversion would cut them to
  // 8 bits.
  const bool isPlain = layout.IsPlain() && (isUpright || layout.bits > 8);
  LoadedImage loaded = isPlain ? ReadPlain(stream, layout) : ReadConverted(stream, layout);
  if (!loaded) return loaded;
  if (isPlain && stream.Field<uint16_t>(TIFFTAG_ORIENTATION) == ORIENTATION_BOTLEFT) loaded.image.FlipRows();

  // Set ahead of the record, because RestoreFormat carries the density over to the image it
  // creates.
  loaded.image.SetDensity(ReadDensity(stream));
  DecodeExif(file, loaded.metadata.info);
  orvex::ByteReader record(IfdReader(file).Bytes(kRecordTag));
  ApplyPrivateRecord(record, loaded);
  return loaded;
}

}  // namespace skylarq::pixora
