#include "common/file_io.h"
#include "viewer/base/paths.h"
#include "viewer/formats/file_formats.h"
#include "viewer/formats/fits.h"
#include "viewer/formats/fits_keywords.h"
#include "viewer/libs/pixora/samples.h"

namespace skylarq {
namespace {

// The library writes large runs straight to the file, and small ones through its own small buffers.
constexpr size_t kBandSamples = 1 << 17;
constexpr uintmax_t kBlockSize = 2880;

int CompressionType(FitsCompression compression) {
  if (compression == FitsCompression::Rice) return RICE_1;
  return compression == FitsCompression::HCompress ? HCOMPRESS_1 : GZIP_1;
}

void WriteFormatKeywords(FitsFile& file, const ImageDib& image, int shift) {
  if (image.Channels() == 3) file.WriteText("COLORTYP", "RGB", "Color type");
  if (const std::string pattern = pixora::PatternOf(image.Bayer()); !pattern.empty()) {
    const auto red = static_cast<int64_t>(pattern.find('R'));
    file.WriteText("COLORTYP", pattern.c_str(), "Bayer mosaic");
    file.WriteText("BAYERPAT", pattern.c_str(), "Bayer pattern");
    file.WriteInteger("BAYOFFX", red % 2, "Bayer offset X");
    file.WriteInteger("BAYOFFY", red / 2, "Bayer offset Y");
  }
  if (IsDeepColourDib(image) || (NeedsZeroPadding(image.SampleBits()) && shift == 0)) {
    file.WriteInteger("BITDEPTH", image.BitCount(), "Bit Depth");
  }
}

/// Red, green and blue, or the only plane. Compressed tiles are only lossless and compact when they are written
/// whole, so a compressed plane goes out in one piece.
template <typename Sample>
void WritePlanes(FitsFile& file, const ImageDib& image, int shift, bool isCompressed) {
  const int channels = image.Channels();
  const int width = image.Width();
  std::vector<Sample> band;
  LONGLONG first = 1;
  for (int channel = channels - 1; channel >= 0; --channel) {
    for (int y = 0; y < image.Height() && file.Ok(); ++y) {
      band.resize(band.size() + static_cast<size_t>(width));
      Sample* out = band.data() + band.size() - width;
      const Sample* in = image.Row<Sample>(y) + channel;
      for (int x = 0; x < width; ++x) out[x] = static_cast<Sample>(in[x * channels] << shift);
      if (y + 1 < image.Height() && (isCompressed || band.size() < kBandSamples)) continue;
      fits_write_img(file.handle, sizeof(Sample) == 1 ? TBYTE : TUSHORT, first, std::ssize(band), band.data(),
                     &file.status);
      first += std::ssize(band);
      band.clear();
    }
  }
}

FileStatus FailureOf(const FitsFile& file) {
  const bool isSystem = file.status == FILE_NOT_CREATED || file.status == WRITE_ERROR ||
                        file.status == FILE_NOT_CLOSED || file.status == SEEK_ERROR;
  return isSystem ? FileStatus::FromErrno() : FileStatus{.error = FileError::Unsupported, .detail = file.Message()};
}

}  // namespace

FileStatus SaveFits(const QString& path, const ImageDib& image, const ImageInfo& info, const FitsOptions& options,
                    const MetadataFieldStore& fields, orvex::Existing existing) {
  if (!CanSaveAs(FileFormat::Fits, image)) return {FileError::Unsupported};
  orvex::AtomicFile replacement(ToStdPath(path));
  FitsFile file;
  file.Create(replacement.TemporaryPath());
  if (!file.Ok()) return FailureOf(file);

  const bool isCompressed = options.compression != FitsCompression::None;
  const bool isDeep = image.SampleBits() > 8;
  const int shift = image.Channels() == 1 ? pixora::PaddingShift(image.SampleBits(), options.padding) : 0;
  long size[] = {image.Width(), image.Height(), image.Channels()};
  if (isCompressed) fits_set_compression_type(file.handle, CompressionType(options.compression), &file.status);
  fits_create_img(file.handle, isDeep ? USHORT_IMG : BYTE_IMG, image.Channels() == 3 ? 3 : 2, size, &file.status);
  // The header comes before the samples, because one that outgrows its block later makes the library move them all.
  // A colour picture names its planes and depth ahead of the descriptive keywords, a raw frame its mosaic after them.
  const bool isColour = image.Channels() == 3;
  if (isColour) WriteFormatKeywords(file, image, shift);
  if (options.writeKeywords) WriteFitsHeader(file, info, fields, shift);
  if (!isColour) WriteFormatKeywords(file, image, shift);
  if (isDeep) {
    WritePlanes<uint16_t>(file, image, shift, isCompressed);
  } else {
    WritePlanes<uint8_t>(file, image, shift, isCompressed);
  }
  file.Close();
  if (!file.Ok()) return FailureOf(file);

  // The library does not notice when its last buffer fails to reach the disk.
  std::error_code error;
  if (std::filesystem::file_size(replacement.TemporaryPath(), error) % kBlockSize != 0) return FileStatus::FromErrno();
  return FileStatus::FromCode(replacement.Commit(existing));
}

}  // namespace skylarq
