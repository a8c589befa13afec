#pragma once

#include "common/byte_io.h"
#include "viewer/libs/pixora/options.h"
#include "viewer/libs/pixora/picture.h"

/// The codecs of the common image formats, from memory to memory. They keep no state and trust no input.
namespace skylarq::pixora {

/// The bytes of a file, or why there are none.
struct Encoded {
  Encoded(orvex::Bytes file) : bytes(std::move(file)) {}
  Encoded(FileError error, QString detail = {}) : status{.error = error, .detail = std::move(detail)} {}

  FileStatus status;
  orvex::Bytes bytes;
};

/// Deep samples keep their top eight bits. A measurement block above `kMaxJpegMeasureBlock` is left out.
Encoded EncodeJpeg(const ImageDib& image, const ImageMetadata& metadata, const JpegOptions& options);
LoadedImage DecodeJpeg(orvex::ByteSpan file);
/// As above, in the pixels of `room` when the picture fits in them: a reader that goes through many files makes no new
/// block for each. The picture is the same as in new pixels.
LoadedImage DecodeJpeg(orvex::ByteSpan file, ImageDib room);

/// Grey, colour and raw images of any depth come back unchanged.
Encoded EncodePng(const ImageDib& image, const ImageMetadata& metadata, const PngOptions& options);
/// Transparency is laid over white.
LoadedImage DecodePng(orvex::ByteSpan file);

/// Grey, colour and raw images of any depth come back unchanged.
Encoded EncodeTiff(const ImageDib& image, const ImageMetadata& metadata, TiffCompression compression);
/// The first picture of the file.
LoadedImage DecodeTiff(orvex::ByteSpan file);

/// For raw and grey images.
Encoded EncodeDng(const ImageDib& image, const ImageMetadata& metadata);
/// For raw and grey images: the header items that the settings ask for, then the samples from the top row down.
Encoded EncodeRaw(const ImageDib& image, const ImageInfo& info, const RawImportSettings& settings);

/// Palette images stay as they are; all others become 24-bit colour.
Encoded EncodeBmp(const ImageDib& image);
/// `rest` receives what follows the pixels.
LoadedImage DecodeBmp(orvex::ByteSpan file, orvex::ByteSpan* rest = nullptr);

}  // namespace skylarq::pixora
