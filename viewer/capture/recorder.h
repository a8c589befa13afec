#pragma once

#include <QObject>
#include <QTimer>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "viewer/capture/capture_controller.h"
#include "viewer/capture/video_writer.h"
#include "viewer/document/live_session.h"

namespace skylarq::capture {

/// Whether the file of a recording, or its folder, has gone. A file that has not yet appeared in its folder has not
/// gone; `fileSeen` remembers between calls that it had appeared.
bool OutputVanished(const QString& path, bool& fileSeen);

/// What a recording of the session would be made of now: its current picture in the capture format. Nothing while
/// there is no picture yet.
std::optional<VideoFormat> RecordedFormat(LiveSession& session, int bitratePercent = 0);
/// The container that takes the frames when `container` does not: AVI for colour that SER refuses, SER for raw and
/// grey frames that AVI and MP4 refuse. Nothing when `container` takes them, or when no container does.
std::optional<int> FittingContainer(int container, const VideoFormat& format);
/// The same for a recording of the session: a SER file of a camera that can send its sensor's samples holds those
/// instead of the picture, whatever the capture format, so it needs no other container.
std::optional<int> FittingContainer(LiveSession& session, int container, const VideoFormat& format);

/// Where a recording's frames go: the writer of its file, and how much may wait for the disk. Tests give writers of
/// their own.
struct RecordSink {
  using Open = std::function<std::unique_ptr<VideoWriter>(int container, const QString& path, const VideoFormat& format,
                                                          QString& error)>;
  Open open = CreateVideoWriter;
  /// A few seconds of the largest pictures.
  int64_t maxPendingBytes = int64_t{512} << 20;
};

/// One recording of the live video into a file. It takes every frame that the source delivers, after the hooks that
/// change pictures, until its limit, a stop, a change of the picture's size, the end of the source or a failure to
/// write; in each case the file is finished and plays. A thread of its own writes, so the camera never waits for the
/// disk; frames that come while too many wait are left out, and not counted against the frame limit.
class Recorder : public QObject {
  Q_OBJECT

 public:
  using Now = std::function<Instant()>;

  /// `bitratePercent` is that of `VideoFormat`.
  Recorder(LiveSession& session, QString path, int container, RecordLimits limits, Now now, int bitratePercent = 0,
           RecordSink sink = {});
  ~Recorder() override;

  /// An empty text when it runs; the reason otherwise, and then there is no file.
  QString Start();
  /// Finishes the file. A reason says why it ended early; it goes to `Finished` with any failure to finish.
  void Stop(const QString& reason = {});

  bool IsRunning() const { return running_; }
  const QString& Path() const { return path_; }
  /// Frames written so far.
  int64_t Frames() const { return written_; }
  /// What the status bar says while it runs: the file, the time and the frames so far, each with its limit.
  QString StatusText() const;

 signals:
  /// Once. The message is empty when the recording ended as planned; `dropped` frames were left out all the same.
  void Finished(const QString& path, qint64 frames, qint64 dropped, const QString& message);
  /// Now and then while it runs, with `StatusText`.
  void Progress(const QString& status);

 private:
  void OnFrame(kavrel::Frame& frame);
  void Write(const std::stop_token& stop);
  void PostStop(const QString& failure);
  void Check();

  LiveSession& session_;
  const QString path_;
  const int container_;
  const RecordLimits limits_;
  const int bitratePercent_;
  const Now now_;
  const RecordSink sink_;
  Instant started_{};
  kavrel::CaptureFormat format_{};
  /// The picture on the screen cannot go in the file, which holds the sensor's samples instead and is made with the
  /// first frame that carries them.
  bool keepsRaw_ = false;
  /// The file holds the sensor's samples, whichever capture format is chosen while it runs.
  bool recordsRaw_ = false;
  /// What the file was made for; it is made again for the first frame recorded when that differs.
  VideoFormat opened_{};
  bool tookFrame_ = false;
  int framesWithoutRaw_ = 0;
  double frameRate_ = 0;
  mutable std::mutex mutex_;
  std::unique_ptr<VideoWriter> writer_;
  std::optional<RecordingLimiter> limiter_;
  std::condition_variable_any queued_;
  std::deque<SharedImage> pending_;
  int64_t pendingBytes_ = 0;
  std::atomic<int64_t> written_ = 0;
  std::atomic<int64_t> dropped_ = 0;  ///< frames left out because the disk could not keep up
  QString failure_;
  QString writeFailure_;  ///< why a frame could not be written, when that ended the recording
  bool running_ = false;
  bool stopPosted_ = false;
  bool fileSeen_ = false;
  FrameHookHandle hook_;
  std::jthread thread_;
  QTimer timer_;
  std::vector<QMetaObject::Connection> connections_;
};

}  // namespace skylarq::capture
