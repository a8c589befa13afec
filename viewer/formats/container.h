#pragma once

#include "viewer/formats/save_options.h"
#include "viewer/libs/pixora/pixora.h"

/// The viewer's own file, *.vkf: a bitmap, plain or in a bzip2 stream, or a JPEG stream behind a short header. The
/// calibration, the measurements and the EXIF block follow the pixels.
namespace skylarq {

inline constexpr std::string_view kContainerJpegMark = "pjpjpjpjpj";

pixora::Encoded EncodeContainer(const ImageDib& image, const ImageMetadata& metadata, const ContainerOptions& options);
/// Any of the three forms, and therefore any bitmap file too.
LoadedImage DecodeContainer(orvex::ByteSpan file);

}  // namespace skylarq
