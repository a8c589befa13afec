#pragma once

#include "viewer/formats/file_formats.h"
#include "viewer/formats/save_options.h"
#include "viewer/libs/pixora/picture.h"

/// The one loader and the one saver. Both are safe on any thread and show nothing to the user.
namespace skylarq {

/// By the file's first bytes, whatever its name says.
FileFormat DetectFileFormat(const QString& path);

/// Reads any format that `DetectFileFormat` knows; of a SER file, the first frame.
LoadedImage LoadImageFile(const QString& path);
/// As above, in the pixels of `room` when the format's reader can fill them (JPEG) and the picture fits in them.
LoadedImage LoadImageFile(const QString& path, ImageDib room);

/// Writes the format that the extension names. An existing file is replaced in one step, and stays whole when the
/// save fails. Whatever the format cannot carry is left out: ask `CanEmbedMeasureBlock` first.
FileStatus SaveImageFile(const QString& path, const ImageDib& image, const ImageMetadata& metadata = {},
                         const SaveOptions& options = SaveOptions::Load());

/// As `SaveImageFile`, but a file under that name, even one that appears while the new one is written, stays as it is:
/// the save then fails with `std::errc::file_exists`.
FileStatus SaveNewImageFile(const QString& path, const ImageDib& image, const ImageMetadata& metadata,
                            const SaveOptions& options);

}  // namespace skylarq
