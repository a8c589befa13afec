#pragma once

#include "common/byte_io.h"
#include "viewer/libs/pixora/picture.h"

/// The viewer's own record inside an image file, for all that the file's standard has no place for: the calibration,
/// the measurement block, the depth and filter of the samples, and the camera's numbers. docs/file-formats.md has its
/// layout.
namespace skylarq::pixora {

/// Empty when there is nothing to keep.
orvex::Bytes EncodePrivateRecord(const ImageDib& image, const ImageMetadata& metadata);

bool IsPrivateRecord(orvex::ByteSpan bytes);

/// Takes one record off the reader and adds it to `loaded`, whose image is still as it was stored. A record that
/// fails its check changes nothing: the picture is worth more than its notes.
void ApplyPrivateRecord(orvex::ByteReader& reader, LoadedImage& loaded);

}  // namespace skylarq::pixora
