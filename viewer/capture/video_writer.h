#pragma once

#include <QString>
#include <memory>

#include "viewer/base/image.h"
#include "viewer/formats/ser_writer.h"

namespace skylarq::capture {

struct VideoFormat {
  QSize size{};
  ImageFormat format{};
  double frameRate = 25;  ///< what a player shows; frames are never dropped or repeated for it
  /// For AVI: 25 to 100 compresses as MJPG at that quality, 0 keeps the pictures as they are.
  int quality = 90;
  /// For MP4: the bitrate as a share, in percent, of the default for the size and rate; 0 leaves it to the encoder.
  int bitratePercent = 0;
};

/// One open recording. It is used from one thread at a time; the file plays whenever `Finish` ran, also after a
/// failure, with the frames that were written.
class VideoWriter {
 public:
  virtual ~VideoWriter() = default;
  /// An empty text for success, otherwise the reason for the user.
  virtual QString Append(const ImageDib& frame) = 0;
  virtual QString Finish() = 0;
  /// Those written so far; once the file is finished, those that it holds.
  virtual int64_t Frames() const = 0;
  virtual int64_t Bytes() const = 0;
};

/// Whether a container takes frames of this kind: SER holds raw and grey frames, AVI and MP4 colour ones.
bool CanWrite(int container, const VideoFormat& format);
/// Why a container refuses frames like these, for the user: what they are (deep colour, grey or raw, a size that the
/// file cannot hold) and what would take them.
QString RefusalText(int container, const VideoFormat& format);
/// Null with the reason in `error` when the file cannot be made. Never replaces a file.
std::unique_ptr<VideoWriter> CreateVideoWriter(int container, const QString& path, const VideoFormat& format,
                                               QString& error);
/// The same for AVI and MP4, but a file at `path` that the user chose to replace is replaced once the recording has
/// ended well; until then, and after a failed recording, it stays as it was.
std::unique_ptr<VideoWriter> CreateReplacingVideoWriter(int container, const QString& path, const VideoFormat& format,
                                                        QString& error);

}  // namespace skylarq::capture
