#pragma once

#include <vector>

#include "common/file_io.h"
#include "viewer/formats/save_options.h"
#include "viewer/formats/ser_header.h"

namespace skylarq {

struct SerRecording {
  QSize size{};  ///< 8 to 8192 each way
  /// Raw or grey, of 8 to 16 bits. The code counts from the top row.
  ImageFormat format{};
  QString observer{};
  QString instrument{};
  QString telescope{};
  SerOptions options{};
};

/// Records frames of one size into a SER file, on one thread at a time. The header is kept up to date on the way, so
/// the file of a run that is cut off still plays.
class SerWriter {
 public:
  SerWriter() = default;
  SerWriter(const SerWriter&) = delete;
  SerWriter& operator=(const SerWriter&) = delete;
  ~SerWriter();

  /// Whether `Create` takes frames like these. Colour frames are not recorded; record the sensor's raw ones.
  static bool CanRecord(QSize size, ImageFormat format);

  /// Never replaces a file.
  FileStatus Create(const QString& path, const SerRecording& recording);

  /// Refuses a frame of another size or format. A frame that fails leaves no trace, and the earlier ones stay.
  FileStatus Append(const ImageDib& frame, const QDateTime& time = QDateTime::currentDateTimeUtc());
  /// The same straight from a buffer. The stride is negative when the rows lie from the bottom up.
  FileStatus Append(const uint8_t* topRow, ptrdiff_t stride, const QDateTime& time);

  /// Adds the time stamps and closes the file; one without frames is removed. The destructor does it otherwise.
  FileStatus Finish();

  int FrameCount() const { return header_.frameCount; }
  int64_t BytesWritten() const { return header_.FrameOffset(header_.frameCount); }

 private:
  FileStatus WritePixels(const uint8_t* topRow, ptrdiff_t stride);
  FileStatus WriteHeader();

  orvex::File file_;
  std::filesystem::path path_;
  ImageFormat format_;
  SerHeader header_;
  int shift_ = 0;
  int64_t bytesInHeader_ = 0;  ///< how much of the file the header on the disk accounts for
  std::vector<int64_t> stamps_;
  std::vector<uint16_t> band_;
};

}  // namespace skylarq
