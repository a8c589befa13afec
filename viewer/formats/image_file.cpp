/*
 * Finds the reader for a file by its first bytes and the writer by the name it is saved under. A
 * load goes through the signature table to a function that takes the path; most of these read the
 * whole file into memory and hand it to a decoder, while FITS and SER files are opened by their
 * own readers. A save settles the metadata and a possible grey copy first, then either lets the
 * FITS writer do the file or encodes in memory and writes the bytes atomically. Running out of
 * memory on either way becomes a TooLarge status.
 */
#include "viewer/formats/image_file.h"

#include "viewer/base/paths.h"
#include "viewer/formats/container.h"
#include "viewer/formats/fits.h"
#include "viewer/formats/ser_sequence.h"
#include "viewer/libs/pixora/pixora.h"
#include "viewer/libs/pixora/samples.h"

namespace skylarq {
namespace {

using namespace std::string_view_literals;

// 16 GiB, for files that are read whole. The shift is done in size_t because 1 << 34 does not fit
// an int.
constexpr size_t kMaxFileSize = size_t{1} << 34;
// This many bytes are read for the comparison, so a longer signature could never match.
constexpr size_t kLongestSignature = 16;

// The bytes are freed on return, so a decoder must not keep the span it is given.
template <typename Decode>
LoadedImage ReadAndDecode(const QString& path, const Decode& decode) {
  orvex::Bytes file;
  if (const std::error_code error = orvex::ReadWholeFile(ToStdPath(path), file, kMaxFileSize)) {
    return FileStatus::FromCode(error);
  }
  return decode(file);
}

// The decoder is a template argument so that each instance is a plain function that fits
// Reader::load. The parameter's type also picks the right overload of a decoder that has two, such
// as DecodeJpeg.
template <LoadedImage (*kDecode)(orvex::ByteSpan)>
LoadedImage LoadWhole(const QString& path) {
  return ReadAndDecode(path, kDecode);
}

template <LoadedImage (*kDecode)(orvex::ByteSpan, ImageDib)>
LoadedImage LoadWholeInto(const QString& path, ImageDib room) {
  return ReadAndDecode(path, [&room](orvex::ByteSpan file) { return kDecode(file, std::move(room)); });
}

LoadedImage LoadSerFirstFrame(const QString& path) {
  SerSequence sequence;
  const FileStatus status = sequence.Open(path);
  return status ? sequence.ReadFrame(0) : status;
}

struct Reader {
  std::string_view signature;
  FileFormat format;
  LoadedImage (*load)(const QString& path);
  /// Into given pixels; none when the reader makes its own.
  LoadedImage (*loadInto)(const QString& path, ImageDib room) = nullptr;
};

// Tried from the top, and the first match wins. The sv suffix matters where a signature holds a
// zero byte: as a plain literal, "MM\0*" would end at the zero and match any file that starts with
// "MM".
constexpr Reader kReaders[] = {
    {"\xFF\xD8\xFF", FileFormat::Jpeg, LoadWhole<pixora::DecodeJpeg>, LoadWholeInto<pixora::DecodeJpeg>},
    {"\x89PNG", FileFormat::Png, LoadWhole<pixora::DecodePng>},
    {"II*\0"sv, FileFormat::Tiff, LoadWhole<pixora::DecodeTiff>},
    {"MM\0*"sv, FileFormat::Tiff, LoadWhole<pixora::DecodeTiff>},
    {"II+\0"sv, FileFormat::Tiff, LoadWhole<pixora::DecodeTiff>},  // BigTIFF
    {"MM\0+"sv, FileFormat::Tiff, LoadWhole<pixora::DecodeTiff>},
    {"BM", FileFormat::Bmp, LoadWhole<DecodeContainer>},  // the plain container is a bitmap with more behind it
    {"BZh", FileFormat::Container, LoadWhole<DecodeContainer>},
    {kContainerJpegMark, FileFormat::Container, LoadWhole<DecodeContainer>},
    {"SIMPLE  =", FileFormat::Fits, LoadFits},
    {SerHeader::kFileId, FileFormat::Ser, LoadSerFirstFrame},
};

/// Null when there is none, and then `status` says why.
const Reader* FindReader(const QString& path, FileStatus& status) {
  // Reading from a pipe or a device could wait for ever.
  std::error_code error;
  if (!std::filesystem::is_regular_file(ToStdPath(path), error)) {
    // A directory raises no error here and so counts as an unknown format.
    status = error ? FileStatus::FromCode(error) : FileStatus{FileError::UnknownFormat};
    return nullptr;
  }
  const orvex::File file = orvex::OpenFile(ToStdPath(path), "rb");
  if (!file) {
    status = FileStatus::FromErrno();
    return nullptr;
  }
  char bytes[kLongestSignature];
  // The view is as long as what was really read, so a short file cannot match a longer signature
  // through uninitialised bytes.
  const std::string_view start(bytes, std::fread(bytes, 1, sizeof bytes, file.get()));
  for (const Reader& reader : kReaders) {
    // The pointer stays valid after the return because the table is static.
    if (start.starts_with(reader.signature)) return &reader;
  }
  status = {FileError::UnknownFormat};
  return nullptr;
}

/// Reads the file with the reader that its first bytes call for, by `read`.
template <typename Read>
LoadedImage LoadWith(const QString& path, const Read& read) {
  try {
    FileStatus status;
    const Reader* reader = FindReader(path, status);
    return reader ? read(*reader) : status;
  } catch (const std::bad_alloc&) {
    return FileError::TooLarge;
  }
}

// FITS is not among the cases because Write sends it to SaveFits before it gets here.
pixora::Encoded Encode(FileFormat format, const ImageDib& image, const ImageMetadata& metadata,
                       const SaveOptions& options) {
  switch (format) {
    case FileFormat::Bmp: return pixora::EncodeBmp(image);
    case FileFormat::Jpeg: return pixora::EncodeJpeg(image, metadata, options.jpeg);
    case FileFormat::Png: return pixora::EncodePng(image, metadata, options.png);
    case FileFormat::Tiff: return pixora::EncodeTiff(image, metadata, options.tiff);
    case FileFormat::Dng: return pixora::EncodeDng(image, metadata);
    case FileFormat::Raw: return pixora::EncodeRaw(image, metadata.info, options.raw);
    case FileFormat::Container: return EncodeContainer(image, metadata, options.container);
    default: return FileError::Unsupported;
  }
}

// Takes the metadata by value, since it clears the timestamp in its own copy when the user has
// that field switched off.
FileStatus Write(const QString& path, FileFormat format, const ImageDib& image, ImageMetadata metadata,
                 const SaveOptions& options, orvex::Existing existing) {
  if (!options.fields.IsEnabled("timestamp")) metadata.info.timestamp = 0;
  // Being marked monochrome is not enough: the pixels must be grey as well, or the image is stored
  // as it is. FITS does this without the user's option.
  const bool wantsGrey = metadata.info.monochrome && (options.greyFromMonochrome || format == FileFormat::Fits);
  const ImageDib grey = wantsGrey && pixora::IsGreyscale(image) ? pixora::ToGreyscale(image) : ImageDib();
  const ImageDib& stored = grey ? grey : image;

  if (format == FileFormat::Fits) {
    return SaveFits(path, stored, metadata.info, options.fits, options.fields, existing);
  }
  const pixora::Encoded file = Encode(format, stored, metadata, options);
  if (!file.status) return file.status;
  // The encoding is complete by now, so a failure in it has left any file under this name
  // untouched.
  return FileStatus::FromCode(orvex::WriteFileAtomically(ToStdPath(path), file.bytes, existing));
}

// The image is checked against the format first, so an unsuitable extension fails before anything
// is encoded or written.
FileStatus Save(const QString& path, const ImageDib& image, const ImageMetadata& metadata, const SaveOptions& options,
                orvex::Existing existing) {
  const FileFormat format = FormatOfName(path);
  if (!CanSaveAs(format, image)) return {FileError::Unsupported};
  try {
    return Write(path, format, image, metadata, options, existing);
  } catch (const std::bad_alloc&) {
    return {FileError::TooLarge};
  }
}

}  // namespace

FileFormat DetectFileFormat(const QString& path) {
  // The reason is dropped: a file that cannot be opened gives Unknown, just like one with a
  // strange signature.
  FileStatus ignored;
  const Reader* reader = FindReader(path, ignored);
  return reader ? reader->format : FileFormat::Unknown;
}

LoadedImage LoadImageFile(const QString& path) {
  return LoadWith(path, [&path](const Reader& reader) { return reader.load(path); });
}

LoadedImage LoadImageFile(const QString& path, ImageDib room) {
  return LoadWith(path, [&path, &room](const Reader& reader) {
    // Without a loadInto the room is not moved from, and the reader makes its own pixels.
    return reader.loadInto ? reader.loadInto(path, std::move(room)) : reader.load(path);
  });
}

FileStatus SaveImageFile(const QString& path, const ImageDib& image, const ImageMetadata& metadata,
                         const SaveOptions& options) {
  return Save(path, image, metadata, options, orvex::Existing::Replace);
}

FileStatus SaveNewImageFile(const QString& path, const ImageDib& image, const ImageMetadata& metadata,
                            const SaveOptions& options) {
  return Save(path, image, metadata, options, orvex::Existing::Keep);
}

}  // namespace skylarq
