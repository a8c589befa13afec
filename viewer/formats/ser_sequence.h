#pragma once

#include "common/file_io.h"
#include "viewer/base/jobs.h"
#include "viewer/formats/ser_header.h"
#include "viewer/libs/pixora/picture.h"

namespace skylarq {

/// An open SER file. Its const functions may run on several threads at once, but not beside `DeleteFrame`.
class SerSequence {
 public:
  FileStatus Open(const QString& path);

  const SerHeader& Header() const { return header_; }
  /// At least one while the file is open.
  int FrameCount() const { return header_.frameCount; }

  /// The frame in colour, demosaiced if need be, with its time. The index is clamped.
  LoadedImage ReadFrame(int index) const;
  /// Invalid when the file has no time stamps.
  QDateTime FrameTime(int index) const;

  /// Removes a frame and its time stamp from the file. All later frames move, which takes a while in a long file and
  /// cannot be cancelled. A failure on the way loses none of the other frames.
  FileStatus DeleteFrame(int index, JobControl* progress = nullptr);

 private:
  orvex::File file_;
  SerHeader header_;
  std::filesystem::path path_;
  bool hasStamps_ = false;
};

}  // namespace skylarq
