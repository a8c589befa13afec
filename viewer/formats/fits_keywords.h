#pragma once

#include "viewer/formats/fits_file.h"
#include "viewer/formats/metadata_fields.h"

namespace skylarq {

/// Writes what is known of the image, as far as the user has its fields switched on, and then the user's own values.
/// The samples are written shifted up by `shift` bits.
void WriteFitsHeader(FitsFile& file, const ImageInfo& info, const MetadataFieldStore& fields, int shift);

/// The picture's samples are the file's raised by `offset` into the unsigned range and shifted up by `shift` bits.
ImageInfo ReadFitsInfo(const FitsFile& file, int shift, int offset = 0);

}  // namespace skylarq
