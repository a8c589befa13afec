#pragma once

#include <tiffio.h>

#include <QString>
#include <memory>

#include "common/byte_io.h"

namespace skylarq::pixora {

/// The tag that holds the viewer's private record.
inline constexpr uint16_t kRecordTag = 65211;
/// What DNG calls the samples of a sensor without a filter.
inline constexpr int kPhotometricLinearRaw = 34892;

/// A libtiff handle on memory, which keeps its error messages to itself.
class TiffStream {
 public:
  /// For reading.
  explicit TiffStream(orvex::ByteSpan file);
  /// For writing a little-endian file. `start` is its header and whatever shall lie in front of the pixels.
  TiffStream(orvex::ByteSpan start, size_t expectedSize);
  TiffStream(const TiffStream&) = delete;

  /// Null when the file could not be opened.
  TIFF* Handle() const { return tiff_.get(); }
  /// The first error.
  const QString& Message() const { return message_; }

  template <typename T>
  T Field(uint32_t tag) const {
    T value{};
    TIFFGetFieldDefaulted(Handle(), tag, &value);
    return value;
  }

  /// Closes the handle and gives what was written.
  orvex::Bytes Finish();

 private:
  void Open(const char* mode);
  orvex::ByteSpan Contents() const { return input_.empty() ? output_ : input_; }

  static tmsize_t Read(thandle_t stream, void* out, tmsize_t count);
  static tmsize_t Write(thandle_t stream, void* bytes, tmsize_t count);
  static toff_t Seek(thandle_t stream, toff_t offset, int origin);
  static int KeepError(TIFF*, void* stream, const char* module, const char* format, va_list arguments);

  orvex::ByteSpan input_;
  orvex::Bytes output_;
  uint64_t position_ = 0;
  QString message_;
  std::unique_ptr<TIFF, void (*)(TIFF*)> tiff_{nullptr, TIFFClose};
};

}  // namespace skylarq::pixora
