/*
 * Writes frames one after another behind a SER header, collects their times in memory and puts
 * these at the end of the file in `Finish`. The frame count in `header_` steers it all:
 * `BytesWritten` derives from it where the next frame goes, and it grows only after the pixels
 * have been written. The header on the disk is renewed at intervals, so during a recording it may
 * lag behind the one in memory.
 */
#include "viewer/formats/ser_writer.h"

#include "viewer/base/paths.h"
#include "viewer/formats/positioned_io.h"
#include "viewer/libs/pixora/samples.h"

namespace skylarq {
namespace {

// Rows are converted in bands that are still in the cache when the system copies them.
constexpr int64_t kBandSize = 1 << 18;
// The most that a crash can leave uncounted, besides the frame being written.
constexpr int64_t kHeaderInterval = 1 << 22;

bool IsRecordable(ImageFormat format) { return format.Form() && format.bitCount >= 8 && format.bitCount <= 16; }

FileStatus Closed() { return FileStatus::FromCode(std::make_error_code(std::errc::bad_file_descriptor)); }

}  // namespace

SerWriter::~SerWriter() { static_cast<void>(Finish()); }

bool SerWriter::CanRecord(QSize size, ImageFormat format) {
  const SerHeader header{.width = size.width(), .height = size.height(), .sampleBits = format.bitCount};
  return IsRecordable(format) && header.HasLegalFrames();
}

FileStatus SerWriter::Create(const QString& path, const SerRecording& recording) {
  // A recording that is still open is finished first; if that fails, no new one begins.
  if (FileStatus status = Finish(); !status) return status;
  if (!CanRecord(recording.size, recording.format)) return {FileError::Unsupported};
  path_ = ToStdPath(path);
  // The "x" makes this fail if the file exists. `file_` is then empty, so `Finish` does not remove
  // the file that was there.
  file_ = orvex::OpenFile(path_, "wbx");
  if (!file_) return FileStatus::FromErrno();

  format_ = recording.format;
  // The shift counts towards the declared depth: 12-bit samples shifted by 4 are recorded as
  // 16-bit ones.
  shift_ = pixora::PaddingShift(format_.bitCount, recording.options.padding);
  header_ = {.bayer = format_.bayer,
             .byteOrder = format_.bitCount > 8 ? recording.options.byteOrder : ByteOrder::Little,
             .width = recording.size.width(),
             .height = recording.size.height(),
             .sampleBits = format_.bitCount + shift_,
             .observer = recording.observer,
             .instrument = recording.instrument,
             .telescope = recording.telescope};
  stamps_.clear();
  // The band holds 262,144 bytes. The longest row has 8192 * 2 = 16,384, so at least 16 rows fit.
  band_.resize(kBandSize / sizeof(uint16_t));
  return WriteHeader();
}

FileStatus SerWriter::Append(const ImageDib& frame, const QDateTime& time) {
  if (frame.Size() != QSize(header_.width, header_.height) || frame.Format() != format_)
    return {FileError::Unsupported};
  return Append(frame.Row(0), static_cast<ptrdiff_t>(frame.Stride()), time);
}

FileStatus SerWriter::Append(const uint8_t* topRow, ptrdiff_t stride, const QDateTime& time) {
  if (!file_) return Closed();
  if (FileStatus status = WritePixels(topRow, stride); !status) {
    // The count has not grown yet, so this cuts the file back to the end of the last complete
    // frame.
    static_cast<void>(Truncate(file_, BytesWritten()));  // the failure to write is the one to report
    return status;
  }
  stamps_.push_back(ToSerTicks(time));
  // The first frame brings the start times and writes the header at once. After that it waits for
  // 4 MiB of new frames: at 640 by 480 and 8 bits, 307,200 bytes each, it is written after frames
  // 1, 15 and 29.
  if (++header_.frameCount == 1) {
    header_.utcTime = stamps_.front();
    // `ToSerTicks` counts in UTC, so the offset is added to get the local clock: 12:00 UTC in a
    // zone two hours ahead is stored as 14:00.
    header_.localTime = ToSerTicks(time.addSecs(time.toLocalTime().offsetFromUtc()));
  } else if (BytesWritten() - bytesInHeader_ < kHeaderInterval) {
    return {};
  }
  return WriteHeader();
}

FileStatus SerWriter::WritePixels(const uint8_t* topRow, ptrdiff_t stride) {
  const int64_t rowBytes = header_.RowBytes();
  const bool isConverted = shift_ != 0 || header_.byteOrder == ByteOrder::Big;
  // Rows that lie together and need no change go out in one write. A negative stride never
  // matches, so bottom-up frames are put in order through the band.
  if (!isConverted && stride == rowBytes) {
    return WriteAt(file_, BytesWritten(), {topRow, static_cast<size_t>(header_.FrameBytes())});
  }

  auto* band = reinterpret_cast<uint8_t*>(band_.data());
  const int64_t bandRows = kBandSize / rowBytes;
  const auto width = static_cast<size_t>(header_.width);
  for (int64_t top = 0; top < header_.height; top += bandRows) {
    const int64_t rows = std::min(bandRows, header_.height - top);
    for (int64_t row = 0; row < rows; ++row) {
      const uint8_t* in = topRow + (top + row) * stride;
      if (isConverted) {
        pixora::PackSamples(in, std::span(band_).subspan(static_cast<size_t>(row) * width, width), shift_,
                            header_.byteOrder);
      } else {
        std::copy_n(in, rowBytes, band + row * rowBytes);
      }
    }
    const orvex::ByteSpan bytes(band, static_cast<size_t>(rows * rowBytes));
    if (FileStatus status = WriteAt(file_, BytesWritten() + top * rowBytes, bytes); !status) return status;
  }
  return {};
}

FileStatus SerWriter::WriteHeader() {
  bytesInHeader_ = BytesWritten();
  return WriteAt(file_, 0, header_.Encode());
}

FileStatus SerWriter::Finish() {
  if (!file_) return {};
  if (FrameCount() == 0) {
    file_.reset();
    std::error_code error;
    std::filesystem::remove(path_, error);
    return FileStatus::FromCode(error);
  }
  FileStatus status = WriteHeader();
  const orvex::ByteSpan stamps(reinterpret_cast<const uint8_t*>(stamps_.data()), std::span(stamps_).size_bytes());
  // `Append` keeps one stamp for each counted frame. `SerSequence::Open` accepts the trailer as
  // times only if its size fits the count exactly.
  if (status) status = WriteAt(file_, BytesWritten(), stamps);
  // The file is valid without its time stamps, but not with some of them.
  if (!status) static_cast<void>(Truncate(file_, BytesWritten()));
  // The close stands first in the test so that it happens even after an earlier failure, whose
  // status is kept. `release` empties `file_`, which makes a second `Finish`, such as the
  // destructor's, do nothing.
  if (std::fclose(file_.release()) != 0 && status) status = FileStatus::FromErrno();
  return status;
}

}  // namespace skylarq
