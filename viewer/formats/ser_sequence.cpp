/*
 * Reads single frames and their times from a SER file, and can delete a frame in place. `Open`
 * decodes the header and works out from the file size whether time stamps follow the frames; the
 * other methods rely on that header and flag. `DeleteFrame` changes the file in steps and keeps
 * the header and flag in memory in line with it, so the object can be used further without opening
 * the file again.
 */
#include "viewer/formats/ser_sequence.h"

#include "viewer/base/paths.h"
#include "viewer/formats/develop.h"
#include "viewer/formats/positioned_io.h"
#include "viewer/libs/pixora/samples.h"

namespace skylarq {
namespace {

constexpr int64_t kMoveSize = 1 << 22;

/// Moves the bytes from `begin` to `end` towards the start of the file.
FileStatus MoveDown(const orvex::File& file, int64_t begin, int64_t end, int64_t distance, int64_t pieceSize,
                    JobControl* progress = nullptr) {
  orvex::Bytes piece;
  for (int64_t at = begin; at < end; at += pieceSize) {
    // The last piece may be shorter. Going from front to back matters: each write ends before the
    // bytes that are still to be read.
    piece.resize(static_cast<size_t>(std::min(pieceSize, end - at)));
    if (FileStatus status = ReadAt(file, at, piece); !status) return status;
    if (FileStatus status = WriteAt(file, at - distance, piece); !status) return status;
    if (progress) progress->Report(at - begin, end - begin);
  }
  return {};
}

}  // namespace

FileStatus SerSequence::Open(const QString& path) {
  orvex::File file = orvex::OpenFile(ToStdPath(path), "rb");
  if (!file) return FileStatus::FromErrno();
  std::array<uint8_t, SerHeader::kSize> bytes{};
  if (FileStatus status = ReadAt(file, 0, bytes); !status) return status;
  SerHeader header;
  if (FileStatus status = header.Decode(bytes); !status) return status;
  const int64_t trailerSize = SizeOf(file) - header.FrameOffset(header.frameCount);
  if (trailerSize < 0) return {FileError::Damaged};

  // The members change only after every check has passed, so a failed `Open` leaves an earlier
  // file in use.
  file_ = std::move(file);
  header_ = header;
  path_ = ToStdPath(path);
  // Only a trailer of exactly one stamp a frame holds times: after a crash, what follows the counted frames is more
  // frames, whose samples would read as made-up dates.
  hasStamps_ = trailerSize == header.frameCount * SerHeader::kStampSize;
  return {};
}

LoadedImage SerSequence::ReadFrame(int index) const {
  // This has to come before the clamp: with nothing opened the upper bound would be -1, and
  // `std::clamp` must not get one below the lower bound.
  if (!file_) return FileStatus::FromCode(std::make_error_code(std::errc::bad_file_descriptor));
  index = std::clamp(index, 0, FrameCount() - 1);
  const bool isDeep = header_.sampleBits > 8;
  ImageDib plane = ImageDib::Create(header_.width, header_.height, {isDeep ? 16 : 8, header_.bayer});
  if (!plane) return FileError::TooLarge;
  if (FileStatus status = ReadAt(file_, header_.FrameOffset(index), plane.Bytes()); !status) return status;
  // Big-endian samples are put in the machine's order in place, by packing each row onto itself
  // with no shift.
  for (int y = 0; isDeep && header_.byteOrder == ByteOrder::Big && y < plane.Height(); ++y) {
    pixora::PackSamples(plane.Row(y), pixora::RowSamples<uint16_t>(plane, y), 0, ByteOrder::Big);
  }

  ImageInfo info{.sequence = static_cast<uint32_t>(index),
                 .monochrome = header_.bayer == BayerCode::Mono,
                 .model = header_.instrument,
                 .observer = header_.observer};
  // Without a time stamp the time is invalid, and the text comes out empty.
  info.dateTimeOriginal = FrameTime(index).toLocalTime().toString(Qt::ISODate);
  const std::span planes(&plane, 1);
  LoadedImage developed = DevelopPlanes(planes, TrueDepth(planes, header_.sampleBits));
  developed.metadata.info = info;
  return developed;
}

QDateTime SerSequence::FrameTime(int index) const {
  if (!hasStamps_ || index < 0 || index >= FrameCount()) return {};
  std::array<uint8_t, SerHeader::kStampSize> stamp{};
  if (!ReadAt(file_, header_.FrameOffset(FrameCount()) + index * SerHeader::kStampSize, stamp)) return {};
  return FromSerTicks(orvex::LoadLe<int64_t>(stamp.data()));
}

FileStatus SerSequence::DeleteFrame(int index, JobControl* progress) {
  if (index < 0 || index >= FrameCount())
    return FileStatus::FromCode(std::make_error_code(std::errc::invalid_argument));
  // `Decode` refuses a count below one, so a file without frames could not be opened again.
  if (FrameCount() == 1) return {FileError::LastFrame};
  // `file_` is open for reading only, so the changes need a handle of their own.
  const orvex::File file = orvex::OpenFile(path_, "r+b");
  if (!file) return FileStatus::FromErrno();
  const int64_t frameSize = header_.FrameBytes();
  const int64_t framesEnd = header_.FrameOffset(FrameCount());
  const int64_t fileEnd = SizeOf(file);
  if (fileEnd < framesEnd || fileEnd != SizeOf(file_)) return {FileError::Damaged};  // changed since it was opened

  // No piece is larger than a frame, so whatever a write destroys has been copied before.
  const int64_t pieceSize = std::min(frameSize, kMoveSize);
  if (FileStatus status = MoveDown(file, header_.FrameOffset(index + 1), framesEnd, frameSize, pieceSize, progress);
      !status) {
    return status;
  }
  // From here on the file is valid with its new count, and only the time stamps are still out of place.
  const orvex::Bytes count = orvex::ByteWriter().Le<int32_t>(FrameCount() - 1).Take();
  if (FileStatus status = WriteAt(file, SerHeader::kFrameCountOffset, count); !status) return status;
  --header_.frameCount;

  // The flag is off while the stamps move, so after a failure `FrameTime` gives no time instead of
  // a wrong one.
  const bool hadStamps = std::exchange(hasStamps_, false);
  // If the trailer is not made of stamps, a size of 0 leaves the first move below empty, and the
  // second takes the whole trailer down by one frame.
  const int64_t stampSize = hadStamps ? SerHeader::kStampSize : 0;
  // Take three frames of 100 bytes with stamps, and delete frame 1. Bytes 378 to 478 have already
  // moved down by 100. The stamp at 478 now moves by 100 to 378, the one at 494 by 108 to 386, and
  // the file shrinks from 502 to 394 bytes.
  const int64_t stamp = framesEnd + index * stampSize;
  FileStatus status = MoveDown(file, framesEnd, stamp, frameSize, kMoveSize);
  if (status) status = MoveDown(file, stamp + stampSize, fileEnd, frameSize + stampSize, kMoveSize);
  if (status) status = Truncate(file, fileEnd - frameSize - stampSize);
  hasStamps_ = hadStamps && status;
  return status;
}

}  // namespace skylarq
