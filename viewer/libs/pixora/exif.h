#pragma once

#include "viewer/base/image_info.h"
#include "viewer/libs/pixora/ifd.h"

namespace skylarq::pixora {

/// A text of the main directory.
struct ExifText {
  uint16_t tag = 0;
  QByteArray text;
};

/// The EXIF form of an image's information, in the pieces that a TIFF writer needs.
struct ExifParts {
  orvex::ByteWriter bytes;  ///< a little-endian TIFF header, then the sub-directories
  uint32_t exifOffset = 0;  ///< 0 when there is no such directory
  uint32_t gpsOffset = 0;
  std::vector<ExifText> texts;
};

ExifParts MakeExifParts(const ImageInfo& info);

/// A whole EXIF block, small enough for a JPEG segment. Empty when nothing is known.
orvex::Bytes EncodeExif(const ImageInfo& info);

/// Reads an EXIF block or a TIFF file into the fields of `info` that EXIF has.
void DecodeExif(orvex::ByteSpan tiff, ImageInfo& info);

}  // namespace skylarq::pixora
