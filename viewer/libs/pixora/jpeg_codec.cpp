/*
 * Encodes and decodes JPEG in memory with libjpeg. Calls that can fail run inside
 * `ErrorTrap::Run`, which a failure leaves by a long jump; buffers and other objects with
 * destructors are therefore made outside it. EXIF data and the private record travel in
 * application segments, written between the start of compression and the first row, and read back
 * once the pixels are there. The codec points to its error trap, destination and progress monitor,
 * so those are declared before it and outlive it.
 */
#include <algorithm>
#include <csetjmp>
#include <cstdio>

// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include "viewer/base/image_convert.h"
#include "viewer/libs/pixora/exif.h"
#include "viewer/libs/pixora/pixora.h"
#include "viewer/libs/pixora/private_record.h"
#include "viewer/libs/pixora/samples.h"

namespace skylarq::pixora {
namespace {

constexpr int kExifMarker = JPEG_APP0 + 1;
constexpr int kRecordMarker = JPEG_APP0 + 9;
// The length is given because the mark contains NULs, at which a plain literal would be cut to
// four characters.
constexpr std::string_view kExifMark{"Exif\0\0", 6};
// The largest length that a segment's 16-bit field can state, so saved segments are not shortened.
constexpr unsigned kWholeSegment = 0xFFFF;
constexpr int kFullChromaQuality = 90;  // from here on, halving the colour resolution would be the largest loss
constexpr int kMaxScans = 500;          // a file of many tiny scans can keep the decoder busy for hours
enum DensityUnit : uint8_t { kPerInch = 1, kPerCentimetre = 2 };

/// Turns libjpeg's failures into results.
class ErrorTrap : public jpeg_error_mgr {
 public:
  ErrorTrap() {
    // Fills the whole table of handlers, so the two replacements must come after it.
    jpeg_std_error(this);
    error_exit = Leave;
    // Other warnings are dropped without a trace, and decoding goes on.
    emit_message = [](j_common_ptr codec, int /*level*/) {
      // The library would paint the missing part grey and call that a success.
      if (codec->err->msg_code == JWRN_JPEG_EOF || codec->err->msg_code == JWRN_HIT_MARKER) Leave(codec);
    };
  }

  /// A failure jumps out of `calls`, which therefore must hold nothing that has a destructor.
  template <typename Calls>
  bool Run(const Calls& calls) {
    // `setjmp` gives 0 when it is set and 1 when `Leave` jumps back. Each run sets it anew, as the
    // jump is valid only while this call is on the stack; so one trap can serve several runs in
    // turn.
    if (setjmp(exit_)) return false;
    calls();
    return true;
  }

  QString Message() const { return message_; }

  [[noreturn]] static void Leave(j_common_ptr codec) {
    // Valid because `Owned` makes `err` point to an `ErrorTrap`.
    auto* trap = static_cast<ErrorTrap*>(codec->err);
    trap->format_message(codec, trap->message_);
    std::longjmp(trap->exit_, 1);
  }

 private:
  std::jmp_buf exit_;
  char message_[JMSG_LENGTH_MAX] = "";
};

/// Collects the output in a vector.
struct Destination : jpeg_destination_mgr {
  static constexpr size_t kFirstSize = 1 << 16;

  Destination() : jpeg_destination_mgr{} {
    init_destination = [](j_compress_ptr codec) { Grow(codec); };
    empty_output_buffer = Grow;
    term_destination = [](j_compress_ptr codec) {
      auto& self = *static_cast<Destination*>(codec->dest);
      // Cuts off the unused tail: with 65536 bytes allotted and 60000 still free, 5536 remain.
      // Before this the vector's size is its room, not the length of the file.
      self.bytes.resize(self.bytes.size() - self.free_in_buffer);
    };
  }

  // Called at the start and whenever the buffer is full, so all bytes held so far count as used.
  // The room goes from 0 to 65536, then doubles; the pointer is set again because resizing can
  // move the vector.
  static boolean Grow(j_compress_ptr codec) {
    auto& self = *static_cast<Destination*>(codec->dest);
    const size_t used = self.bytes.size();
    self.bytes.resize(std::max(kFirstSize, 2 * used));
    self.next_output_byte = self.bytes.data() + used;
    self.free_in_buffer = self.bytes.size() - used;
    return TRUE;
  }

  orvex::Bytes bytes;
};

template <typename Codec>
struct Owned : Codec {
  // The zeroed base lets the destructor run even if creation failed. `err` must be set before
  // creation, which reports failures through it and keeps it.
  explicit Owned(ErrorTrap& trap) : Codec{} { this->err = &trap; }
  Owned(const Owned&) = delete;
  ~Owned() { jpeg_destroy(reinterpret_cast<j_common_ptr>(this)); }
};

void Configure(jpeg_compress_struct& codec, const ImageDib& image, const JpegOptions& options) {
  codec.image_width = static_cast<JDIMENSION>(image.Width());
  codec.image_height = static_cast<JDIMENSION>(image.Height());
  codec.input_components = image.Channels();
  codec.in_color_space = image.Channels() == 1 ? JCS_GRAYSCALE : JCS_EXT_BGR;
  // Derives its defaults from the input colour space, hence after that is set, and would overwrite
  // the choices below if it came later.
  jpeg_set_defaults(&codec);
  jpeg_set_quality(&codec, options.quality, TRUE);
  // The default is 2 by 2 for brightness, which halves the colour resolution both ways; 1 by 1
  // keeps it whole.
  if (options.quality >= kFullChromaQuality) codec.comp_info[0].h_samp_factor = codec.comp_info[0].v_samp_factor = 1;
  if (options.progressive) jpeg_simple_progression(&codec);
  // Pixels per metre become pixels per inch, rounded: 11811 gives 300. The file's fields have 16
  // bits, hence the limits below. With either side 0, no density is stated.
  if (const QSize dpi = image.Density() * kMetresPerInch; !dpi.isEmpty()) {
    codec.density_unit = kPerInch;
    codec.X_density = static_cast<UINT16>(std::min<int>(dpi.width(), UINT16_MAX));
    codec.Y_density = static_cast<UINT16>(std::min<int>(dpi.height(), UINT16_MAX));
  }
}

void WriteSegment(jpeg_compress_struct& codec, int marker, orvex::ByteSpan bytes) {
  if (!bytes.empty()) jpeg_write_marker(&codec, marker, bytes.data(), static_cast<unsigned>(bytes.size()));
}

void LimitScans(j_common_ptr codec) {
  // libjpeg calls this as its progress monitor while decoding: scan 500 still passes, scan 501
  // jumps out to `ErrorTrap::Run`.
  if (reinterpret_cast<j_decompress_ptr>(codec)->input_scan_number <= kMaxScans) return;
  codec->err->msg_code = JERR_BAD_SCAN_SCRIPT;
  ErrorTrap::Leave(codec);
}

void ReadSegments(const jpeg_decompress_struct& codec, LoadedImage& loaded) {
  for (jpeg_saved_marker_ptr segment = codec.marker_list; segment; segment = segment->next) {
    orvex::ByteReader reader({segment->data, segment->data_length});
    if (segment->marker == kRecordMarker) {
      ApplyPrivateRecord(reader, loaded);
    } else if (orvex::AsText(reader.Take(kExifMark.size())) == kExifMark) {
      DecodeExif(reader.Rest(), loaded.metadata.info);
    }
  }
}

}  // namespace

Encoded EncodeJpeg(const ImageDib& image, const ImageMetadata& metadata, const JpegOptions& options) {
  if (std::max(image.Width(), image.Height()) > JPEG_MAX_DIMENSION) return FileError::TooLarge;
  // Other forms are converted first and encoded by a second call, so the private record is made
  // from the converted image.
  if (!IsGrey8Dib(image) && image.Form() != ImageForm::Colour) {
    ImageDib plain = DibToDib24(image);
    if (plain && IsSinglePlane(image)) plain = ToGreyscale(plain);
    return plain ? EncodeJpeg(plain, metadata, options) : FileError::TooLarge;
  }

  orvex::Bytes exif = EncodeExif(metadata.info);
  if (!exif.empty()) exif.insert(exif.begin(), kExifMark.begin(), kExifMark.end());
  ImageMetadata fitting = metadata;
  // The record has to fit into one segment. A block of 65000 bytes stays, one of 65001 is dropped
  // from the copy while the rest of the metadata is kept.
  if (fitting.measureBlock.size() > kMaxJpegMeasureBlock) fitting.measureBlock.clear();
  const orvex::Bytes record = EncodePrivateRecord(image, fitting);

  ErrorTrap trap;
  Destination destination;
  Owned<jpeg_compress_struct> codec(trap);
  const bool encoded = trap.Run([&] {
    jpeg_create_compress(&codec);
    // Creation clears the struct except for `err`, so this cannot be set earlier.
    codec.dest = &destination;
    Configure(codec, image, options);
    jpeg_start_compress(&codec, TRUE);
    WriteSegment(codec, kExifMarker, exif);
    WriteSegment(codec, kRecordMarker, record);
    for (int y = 0; y < image.Height(); ++y) {
      auto row = const_cast<JSAMPROW>(image.Row(y));
      jpeg_write_scanlines(&codec, &row, 1);
    }
    jpeg_finish_compress(&codec);
  });
  if (!encoded) return {FileError::Unsupported, trap.Message()};
  return std::move(destination.bytes);
}

LoadedImage DecodeJpeg(orvex::ByteSpan file) { return DecodeJpeg(file, ImageDib()); }

LoadedImage DecodeJpeg(orvex::ByteSpan file, ImageDib room) {
  ErrorTrap trap;
  jpeg_progress_mgr progress{.progress_monitor = LimitScans};
  Owned<jpeg_decompress_struct> codec(trap);
  const bool hasHeader = trap.Run([&] {
    jpeg_create_decompress(&codec);
    codec.progress = &progress;
    jpeg_mem_src(&codec, file.data(), file.size());
    // Without these requests, made before the header is read, libjpeg skips the segments.
    jpeg_save_markers(&codec, kExifMarker, kWholeSegment);
    jpeg_save_markers(&codec, kRecordMarker, kWholeSegment);
    jpeg_read_header(&codec, TRUE);
  });
  if (!hasHeader) return {FileError::Damaged, trap.Message()};
  if (codec.num_components != 1 && codec.num_components != 3) return {FileError::Unsupported, "CMYK"};

  const ImageFormat format = PlainFormat(codec.num_components, 8);
  // Fails for the null image that the shorter overload passes, and new pixels are made then.
  const bool reused = room.Reshape(codec.image_width, codec.image_height, format);
  LoadedImage loaded(reused ? std::move(room) : ImageDib::Create(codec.image_width, codec.image_height, format));
  if (!loaded) return loaded;
  // Pixels that held another picture: what no row writes, its padding or a row that the file lacks, is black as in new
  // ones.
  const size_t written = static_cast<size_t>(loaded.image.Width()) * static_cast<size_t>(codec.num_components);
  const bool hasPixels = trap.Run([&] {
    // Must stand before decompression starts, which fixes the layout of the rows.
    codec.out_color_space = codec.num_components == 1 ? JCS_GRAYSCALE : JCS_EXT_BGR;
    jpeg_start_decompress(&codec);
    for (int y = 0; y < loaded.image.Height(); ++y) {
      JSAMPROW row = loaded.image.Row(y);
      const bool read = jpeg_read_scanlines(&codec, &row, 1) == 1;
      // For 10 colour pixels in a stride of 32, `written` is 30: a row that was read has its last
      // 2 bytes cleared, a missing one all 32.
      if (reused) std::fill(row + (read ? written : 0), row + loaded.image.Stride(), JSAMPLE{0});
    }
  });
  if (!hasPixels) return {FileError::Damaged, trap.Message()};

  // Without a unit the two numbers give only the shape of a pixel, so the density stays unset.
  if (codec.density_unit == kPerInch || codec.density_unit == kPerCentimetre) {
    const double unit = codec.density_unit == kPerInch ? kMetresPerInch : kMetresPerCentimetre;
    loaded.image.SetDensity(ToDensity(codec.X_density, codec.Y_density, unit));
  }
  // The saved segments belong to the codec and are gone once it is destroyed.
  ReadSegments(codec, loaded);
  return loaded;
}

}  // namespace skylarq::pixora
