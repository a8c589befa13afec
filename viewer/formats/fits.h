#pragma once

#include <QStringList>

#include "common/file_io.h"

#include "viewer/formats/save_options.h"
#include "viewer/libs/pixora/picture.h"

/// FITS files of 8 or 16 bits, with one plane or three. The first row of a file is the top of its picture.
namespace skylarq {

/// Always a colour image: a mosaic is demosaiced, and grey goes to all three channels.
LoadedImage LoadFits(const QString& path);

/// The cards of the image's header; none when the file cannot be read.
QStringList ReadFitsHeader(const QString& path);

/// For raw, grey, 24-bit and deep colour images. An existing file stays whole unless the new one is.
FileStatus SaveFits(const QString& path, const ImageDib& image, const ImageInfo& info, const FitsOptions& options,
                    const MetadataFieldStore& fields, orvex::Existing existing = orvex::Existing::Replace);

}  // namespace skylarq
