/*
 * Encodes and decodes PNG in memory with libpng. `PngSession` owns the library's state and runs
 * the calls that can fail, which leave by a long jump; buffers are therefore made outside those
 * runs and before the session, which keeps pointers to them. Encoding writes the header, then EXIF
 * data and the private record, then the rows. Decoding asks for plain rows first, sizes the image
 * by what libpng will then deliver, and applies density, EXIF data, record and sample depth after
 * the pixels.
 */
#include <png.h>

#include <csetjmp>
#include <cstdio>

#include "viewer/libs/pixora/exif.h"
#include "viewer/libs/pixora/pixora.h"
#include "viewer/libs/pixora/private_record.h"
#include "viewer/libs/pixora/samples.h"

namespace skylarq::pixora {
namespace {

// Ancillary and private; and not to be copied by an editor, since measurements go with the pixels.
constexpr png_byte kRecordChunk[] = "skLQ";
// 256 MiB, the most that libpng may allocate for one chunk.
constexpr png_alloc_size_t kMaxChunkSize = 1 << 28;

/// Owns libpng's state for one file, and turns its failures into results.
class PngSession {
 public:
  enum class Direction { Read, Write };

  explicit PngSession(Direction direction) : direction_(direction) {
    const auto create = direction == Direction::Read ? png_create_read_struct : png_create_write_struct;
    png = create(PNG_LIBPNG_VER_STRING, this, Leave, [](png_structp, png_const_charp) {});
    // If creating `png` failed, this gives null as well, so `Run` needs to test `info` alone.
    info = png_create_info_struct(png);
  }
  PngSession(const PngSession&) = delete;
  ~PngSession() {
    direction_ == Direction::Read ? png_destroy_read_struct(&png, &info, nullptr)
                                  : png_destroy_write_struct(&png, &info);
  }

  /// A failure jumps out of `calls`, which therefore must hold nothing that has a destructor.
  template <typename Calls>
  bool Run(const Calls& calls) {
    if (!info) return false;
    // Set anew for each run, because the jump is valid only while this call is on the stack.
    // Decoding uses two runs on one session, and the second goes on where the first ended.
    if (setjmp(exit_)) return false;
    calls();
    return true;
  }

  QString Message() const { return message_; }

  png_structp png = nullptr;
  png_infop info = nullptr;

 private:
  [[noreturn]] static void Leave(png_structp png, png_const_charp message) {
    auto* session = static_cast<PngSession*>(png_get_error_ptr(png));
    // Copied before the jump, which may discard the place that holds the text. Longer messages are
    // cut to 127 characters.
    std::snprintf(session->message_, sizeof session->message_, "%s", message);
    std::longjmp(session->exit_, 1);
  }

  Direction direction_;
  std::jmp_buf exit_;
  char message_[128] = "";
};

void WriteBytes(png_structp png, png_bytep bytes, size_t count) {
  // The pointer is the `ByteWriter` that `EncodePng` registered along with this function.
  static_cast<orvex::ByteWriter*>(png_get_io_ptr(png))->Append({bytes, count});
}

void ReadBytes(png_structp png, png_bytep out, size_t count) {
  const orvex::ByteSpan bytes = static_cast<orvex::ByteReader*>(png_get_io_ptr(png))->Take(count);
  // `Take` can yield less than asked for at the end of the file. `png_error` does not return, so a
  // short span is never copied.
  if (bytes.size() != count) png_error(png, "Premature end of PNG file");
  std::ranges::copy(bytes, out);
}

void WriteHeader(const PngSession& session, const ImageDib& image, const RowExporter& rows) {
  png_set_IHDR(session.png, session.info, static_cast<png_uint_32>(image.Width()),
               static_cast<png_uint_32>(image.Height()), rows.StoredBits(),
               rows.Channels() == 1 ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // A 12-bit image is stored in 16 bits with 12 noted as significant, from which `ReadChunks`
  // restores the depth. Depths of 8 and 16 need no note.
  if (NeedsZeroPadding(image.SampleBits())) {
    const auto bits = static_cast<png_byte>(image.SampleBits());
    const png_color_8 significant{.red = bits, .green = bits, .blue = bits, .gray = bits};
    png_set_sBIT(session.png, session.info, &significant);
  }
  // PNG counts in pixels per metre like the image, so nothing is converted.
  if (const QSize density = image.Density(); !density.isEmpty()) {
    png_set_pHYs(session.png, session.info, static_cast<png_uint_32>(density.width()),
                 static_cast<png_uint_32>(density.height()), PNG_RESOLUTION_METER);
  }
  // Writes what was set above, so density and significant bits have to be set by now.
  png_write_info(session.png, session.info);
}

void WriteChunk(const PngSession& session, const void* name, orvex::ByteSpan bytes) {
  if (!bytes.empty()) png_write_chunk(session.png, static_cast<png_const_bytep>(name), bytes.data(), bytes.size());
}

/// Asks for opaque grey or blue-green-red rows in the processor's byte order. Returns the number of passes.
int RequestPlainRows(const PngSession& session) {
  png_structp png = session.png;
  // Asked before the update below, after which `info` describes the converted rows and no longer
  // the file.
  const bool isTransparent = (png_get_color_type(png, session.info) & PNG_COLOR_MASK_ALPHA) != 0 ||
                             png_get_valid(png, session.info, PNG_INFO_tRNS) != 0;
  // Turns palette colours into full ones, grey below 8 bits into 8, and a transparent colour into
  // an alpha channel.
  png_set_expand(png);
  if (isTransparent) {
    const png_uint_16 full = png_get_bit_depth(png, session.info) == 16 ? UINT16_MAX : UINT8_MAX;
    const png_color_16 white{.red = full, .green = full, .blue = full, .gray = full};
    png_set_background(png, &white, PNG_BACKGROUND_GAMMA_SCREEN, 0, 1);
  }
  png_set_bgr(png);
  png_set_swap(png);
  // 7 for an interlaced file, otherwise 1. It has to be requested before the update.
  const int passes = png_set_interlace_handling(png);
  // From here on `info` reports channels, depth and row size after the conversions; `DecodePng`
  // builds its image from these.
  png_read_update_info(png, session.info);
  return passes;
}

void ReadChunks(const PngSession& session, LoadedImage& loaded) {
  png_structp png = session.png;
  // Both numbers are 0 when the file states no density in metres.
  loaded.image.SetDensity(
      ToDensity(png_get_x_pixels_per_meter(png, session.info), png_get_y_pixels_per_meter(png, session.info), 1));

  png_bytep exif = nullptr;
  // The bytes still belong to `info`, so they are read while the session lives.
  if (png_uint_32 size = 0; png_get_eXIf_1(png, session.info, &size, &exif)) {
    DecodeExif({exif, size}, loaded.metadata.info);
  }
  png_unknown_chunkp chunks = nullptr;
  // Unknown chunks are kept only under the record's name, so the first one is the record; further
  // ones are ignored.
  if (png_get_unknown_chunks(png, session.info, &chunks) > 0) {
    orvex::ByteReader record({chunks->data, chunks->size});
    ApplyPrivateRecord(record, loaded);
  }
  // Comes after the record, so an image whose depth is no longer 16 by then is left alone.
  if (png_color_8p bits = nullptr; loaded.image.SampleBits() == 16 && png_get_sBIT(png, session.info, &bits)) {
    // Channels may differ in colour images, and the deepest one counts: 10, 12 and 10 give 12.
    const int depth = loaded.image.Channels() == 1 ? bits->gray : std::max({bits->red, bits->green, bits->blue});
    // Builds a new result, so the metadata has to be passed on. If the restored image is null, the
    // status becomes `TooLarge`.
    loaded = {RestoreFormat(std::move(loaded.image), depth, BayerCode::None), loaded.metadata};
  }
}

}  // namespace

Encoded EncodePng(const ImageDib& image, const ImageMetadata& metadata, const PngOptions& options) {
  // PNG stores 16-bit samples with the high byte first. The rows arrive in that order, so libpng
  // is not asked to swap.
  RowExporter rows(image, ByteOrder::Big);
  if (!rows) return FileError::TooLarge;
  const orvex::Bytes exif = EncodeExif(metadata.info);
  const orvex::Bytes record = EncodePrivateRecord(image, metadata);

  orvex::ByteWriter file;
  PngSession session(PngSession::Direction::Write);
  const bool encoded = session.Run([&] {
    // The empty function replaces flushing, for which memory has no need.
    png_set_write_fn(session.png, &file, WriteBytes, [](png_structp) {});
    png_set_compression_level(session.png, options.level);
    // Trying all five filters on each row takes long and gains next to nothing on camera noise.
    png_set_filter(session.png, PNG_FILTER_TYPE_BASE, options.level == 0 ? PNG_FILTER_NONE : PNG_FILTER_AVG);
    WriteHeader(session, image, rows);
    WriteChunk(session, "eXIf", exif);
    WriteChunk(session, kRecordChunk, record);
    for (int y = 0; y < image.Height(); ++y) png_write_row(session.png, rows.Row(y));
    png_write_end(session.png, nullptr);
  });
  if (!encoded) return {FileError::Unsupported, session.Message()};
  return file.Take();
}

LoadedImage DecodePng(orvex::ByteSpan file) {
  orvex::ByteReader reader(file);
  PngSession session(PngSession::Direction::Read);
  png_structp png = session.png;
  // Lives outside the run, so the value set there is still at hand for the second one.
  int passes = 0;
  const bool hasHeader = session.Run([&] {
    png_set_read_fn(png, &reader, ReadBytes);
    png_set_chunk_malloc_max(png, kMaxChunkSize);
    // Has to come before reading starts, or a record in front of the pixels would be dropped.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_ALWAYS, kRecordChunk, 1);
    png_read_info(png, session.info);
    passes = RequestPlainRows(session);
  });
  if (!hasHeader) return {FileError::Damaged, session.Message()};

  const ImageFormat format = PlainFormat(png_get_channels(png, session.info), png_get_bit_depth(png, session.info));
  LoadedImage loaded(
      ImageDib::Create(png_get_image_width(png, session.info), png_get_image_height(png, session.info), format));
  if (!loaded) return loaded;
  // libpng writes whole rows, so a row longer than the stride would run past its end.
  if (png_get_rowbytes(png, session.info) > loaded.image.Stride()) return FileError::Unsupported;
  const bool hasPixels = session.Run([&] {
    // Each pass of an interlaced file fills in only its own pixels, so every pass must get the
    // same rows with the earlier pixels still in them.
    for (int pass = 0; pass < passes; ++pass) {
      for (int y = 0; y < loaded.image.Height(); ++y) png_read_row(png, loaded.image.Row(y), nullptr);
    }
    // Given `info`, this also collects chunks that stand behind the pixels, so `ReadChunks` must
    // wait for it.
    png_read_end(png, session.info);
  });
  if (!hasPixels) return {FileError::Damaged, session.Message()};
  ReadChunks(session, loaded);
  return loaded;
}

}  // namespace skylarq::pixora
