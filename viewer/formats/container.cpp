/*
 * Joins pixels, private record and EXIF block into one file, in that order, and takes them apart
 * again. EncodeContainer compresses the joined whole for the lossless form. DecodeContainer picks
 * the form by the first bytes; DecodeBitmapForm and DecodeEmbeddedJpeg then hand what follows the
 * pixels to WithTrailer. A change to the order of the blocks must be made on both sides.
 */
#include "viewer/formats/container.h"

#include <bzlib.h>

#include "common/scope_exit.h"
#include "viewer/libs/pixora/exif.h"
#include "viewer/libs/pixora/private_record.h"

namespace skylarq {
namespace {

constexpr int kBzip2BlockSize = 9;
constexpr size_t kInflateStep = 1 << 20;
constexpr size_t kMaxTrailerSize = 1 << 28;
constexpr size_t kMaxStreamSize = UINT32_MAX;  // bzip2 counts in 32 bits

char* AsChars(const uint8_t* bytes) { return reinterpret_cast<char*>(const_cast<uint8_t*>(bytes)); }

pixora::Encoded Deflate(orvex::ByteSpan plain) {
  orvex::Bytes packed(plain.size() + plain.size() / 100 + 600);  // the library's bound for incompressible data
  // The packed size exceeds the plain one, so this one test keeps both casts to 32 bits below from
  // cutting anything off.
  if (packed.size() > kMaxStreamSize) return FileError::TooLarge;
  auto size = static_cast<unsigned>(packed.size());
  if (BZ2_bzBuffToBuffCompress(AsChars(packed.data()), &size, AsChars(plain.data()),
                               static_cast<unsigned>(plain.size()), kBzip2BlockSize, 0, 0) != BZ_OK) {
    return FileError::TooLarge;
  }
  packed.resize(size);
  return packed;
}

/// How much a stream that begins with these bytes may hold, so that a tiny file cannot fill the memory with nothing.
size_t InflatedLimit(orvex::ByteSpan start) {
  orvex::ByteReader reader(start);
  // Bytes 2 to 5 of a bitmap hold its file size: one that names 3,000,000 may grow to 3,000,000 +
  // 268,435,456 = 271,435,456 bytes. Any other start gives 0, which ends the loop in Inflate.
  if (orvex::AsText(reader.Take(2)) != "BM") return 0;
  return reader.Le<uint32_t>() + kMaxTrailerSize;
}

std::optional<orvex::Bytes> Inflate(orvex::ByteSpan packed) {
  bz_stream stream{.next_in = AsChars(packed.data()), .avail_in = static_cast<unsigned>(packed.size())};
  // The size is tested before the stream is used, because the cast above would have cut a larger
  // one.
  if (packed.size() > kMaxStreamSize || BZ2_bzDecompressInit(&stream, 0, 0) != BZ_OK) return std::nullopt;
  const orvex::ScopeExit end([&stream] { BZ2_bzDecompressEnd(&stream); });
  orvex::Bytes plain;
  // Each pass adds 1 MiB of room and gives back what was not filled, so 2.5 MiB of output takes
  // three passes. Room left over before the end of the stream means that the input broke off.
  do {
    plain.resize(plain.size() + kInflateStep);
    stream.next_out = AsChars(&plain[plain.size() - kInflateStep]);
    stream.avail_out = kInflateStep;
    const int result = BZ2_bzDecompress(&stream);
    plain.resize(plain.size() - stream.avail_out);
    if (result == BZ_STREAM_END) return plain;
    if (result != BZ_OK) break;
  } while (stream.avail_out == 0 && plain.size() < InflatedLimit(plain));
  return std::nullopt;
}

LoadedImage WithTrailer(LoadedImage loaded, orvex::ByteSpan trailer) {
  orvex::ByteReader reader(trailer);
  // Without a private record the reader has not moved, and the EXIF decoder gets the whole
  // trailer.
  if (pixora::IsPrivateRecord(trailer)) pixora::ApplyPrivateRecord(reader, loaded);
  pixora::DecodeExif(reader.Rest(), loaded.metadata.info);
  return loaded;
}

LoadedImage DecodeBitmapForm(orvex::ByteSpan file) {
  orvex::ByteSpan trailer;
  LoadedImage loaded = pixora::DecodeBmp(file, &trailer);
  return WithTrailer(std::move(loaded), trailer);
}

LoadedImage DecodeEmbeddedJpeg(orvex::ByteSpan file) {
  orvex::ByteReader reader(file.subspan(kContainerJpegMark.size()));
  const orvex::ByteSpan jpeg = reader.Take(reader.Le<uint32_t>());
  if (jpeg.empty()) return FileError::Damaged;
  return WithTrailer(pixora::DecodeJpeg(jpeg), reader.Rest());
}

}  // namespace

pixora::Encoded EncodeContainer(const ImageDib& image, const ImageMetadata& metadata, const ContainerOptions& options) {
  const bool isJpeg = options.compression == ContainerCompression::Jpeg;
  pixora::Encoded pixels =
      isJpeg ? pixora::EncodeJpeg(image, {}, {.quality = options.quality}) : pixora::EncodeBmp(image);
  if (!pixels.status) return pixels;

  orvex::ByteWriter file;
  // The length tells DecodeEmbeddedJpeg where the JPEG stream ends and the trailer begins.
  if (isJpeg) file.Append(orvex::AsBytes(kContainerJpegMark)).Le<uint32_t>(static_cast<uint32_t>(pixels.bytes.size()));
  file.Append(pixels.bytes).Append(pixora::EncodePrivateRecord(image, metadata));
  file.Append(pixora::EncodeExif(metadata.info));
  return options.compression == ContainerCompression::Lossless ? Deflate(file.View()) : file.Take();
}

LoadedImage DecodeContainer(orvex::ByteSpan file) {
  if (orvex::AsText(file).starts_with("BM")) return DecodeBitmapForm(file);
  if (orvex::AsText(file).starts_with(kContainerJpegMark)) return DecodeEmbeddedJpeg(file);
  const std::optional<orvex::Bytes> plain = Inflate(file);
  return plain ? DecodeBitmapForm(*plain) : FileError::Damaged;
}

}  // namespace skylarq
