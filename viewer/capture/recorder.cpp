#include "viewer/capture/recorder.h"

#include <QDir>
#include <QFileInfo>

#include "viewer/base/free_memory.h"
#include "viewer/capture/output_paths.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/libs/pixora/file_status.h"

namespace skylarq::capture {
namespace {

constexpr int kCheckMilliseconds = 250;
/// Of a recording that waits for the sensor's samples: frames that may come without them before it gives up.
constexpr int kFramesWithoutRaw = 30;
/// The rate written into a video when the source does not say its own.
constexpr double kFallbackFrameRate = 25;

const SharedImage& PictureOf(const kavrel::Frame& frame, kavrel::CaptureFormat format) { return frame.In(format); }

}  // namespace

std::optional<VideoFormat> RecordedFormat(LiveSession& session, int bitratePercent) {
  const SharedImage& picture = PictureOf(session.CurrentFrame(), session.GetCaptureFormat());
  if (!picture) return std::nullopt;
  return VideoFormat{.size = QSize(picture->Width(), picture->Height()),
                     .format = picture->Format(),
                     .frameRate = session.FrameRate() > 0 ? session.FrameRate() : kFallbackFrameRate,
                     .bitratePercent = bitratePercent};
}

std::optional<int> FittingContainer(int container, const VideoFormat& format) {
  if (CanWrite(container, format)) return std::nullopt;
  const Container other = ContainerExtension(container) == "ser" ? Container::Avi : Container::Ser;
  if (!CanWrite(static_cast<int>(other), format)) return std::nullopt;
  return static_cast<int>(other);
}

/// Whether a recording into this container keeps the sensor's samples rather than the picture.
bool KeepsRaw(LiveSession& session, int container, const VideoFormat& format) {
  return ContainerExtension(container) == "ser" && !CanWrite(container, format) && session.Source().CanSendRaw();
}

std::optional<int> FittingContainer(LiveSession& session, int container, const VideoFormat& format) {
  if (KeepsRaw(session, container, format)) return std::nullopt;
  return FittingContainer(container, format);
}

bool OutputVanished(const QString& path, bool& fileSeen) {
  const QFileInfo file(path);
  if (!file.absoluteDir().exists()) return true;
  // An encoder creates its file only once it has the first pictures, which may take a while.
  if (file.exists()) fileSeen = true;
  return fileSeen && !file.exists();
}

Recorder::Recorder(LiveSession& session, QString path, int container, RecordLimits limits, Now now, int bitratePercent,
                   RecordSink sink)
    : session_(session),
      path_(std::move(path)),
      container_(container),
      limits_(limits),
      bitratePercent_(bitratePercent),
      now_(std::move(now)),
      sink_(std::move(sink)) {
  timer_.setInterval(kCheckMilliseconds);
  connect(&timer_, &QTimer::timeout, this, &Recorder::Check);
}

Recorder::~Recorder() { Stop(); }

QString Recorder::Start() {
  format_ = session_.GetCaptureFormat();
  const std::optional<VideoFormat> video = RecordedFormat(session_, bitratePercent_);
  if (!video) return Tr("ids_capnopicture");
  keepsRaw_ = KeepsRaw(session_, container_, *video);
  const kavrel::Frame& current = session_.CurrentFrame();
  recordsRaw_ = keepsRaw_ || (format_ == kavrel::CaptureFormat::Raw && current.raw);
  frameRate_ = video->frameRate;
  if (!keepsRaw_) {
    QString error;
    writer_ = sink_.open(container_, path_, *video, error);
    if (!writer_) return error;
    opened_ = *video;
  }
  // Frames without the samples, such as those of another capture format chosen meanwhile, are no use to the file.
  if (recordsRaw_) session_.Source().SetSendsRaw(true);
  started_ = now_();
  limiter_.emplace(limits_, started_);
  running_ = true;
  session_.SetActivity(Activity::Recording, true);
  thread_ = std::jthread([this](const std::stop_token& stop) { Write(stop); });
  hook_ = session_.AddFrameHook(HookStage::Capture, [this](kavrel::Frame& frame) { OnFrame(frame); });
  connections_ = {
      connect(&session_, &LiveSession::GeometryAboutToChange, this, [this] { Stop(Tr("ids_capsizechanged")); }),
      connect(&session_, &LiveSession::AboutToStop, this, [this] { Stop(Tr("ids_capsourcegone")); }),
      connect(&session_, &LiveSession::Failed, this, [this] { Stop(Tr("ids_capsourcegone")); }),
  };
  timer_.start();
  return {};
}

QString Recorder::StatusText() const {
  const auto clock = [](int64_t seconds) {
    return QString::asprintf("%02lld:%02lld", static_cast<long long>(seconds / 60),
                             static_cast<long long>(seconds % 60));
  };
  const int64_t seconds = std::chrono::duration_cast<std::chrono::seconds>(now_() - started_).count();
  QString time = clock(seconds);
  if (limits_.seconds > 0) time += " / " + clock(limits_.seconds);
  QString frames = QString::number(written_);
  if (limits_.frames > 0) frames += " / " + QString::number(limits_.frames);
  return Tr("ids_caprecording", QFileInfo(path_).fileName(), time, frames);
}

void Recorder::OnFrame(kavrel::Frame& frame) {
  const std::scoped_lock lock(mutex_);
  if (stopPosted_ || (!writer_ && !keepsRaw_)) return;
  const SharedImage& picture = recordsRaw_ ? frame.raw : PictureOf(frame, format_);
  if (!picture) {
    // Frames that were on their way before the samples were asked for have none; a source that sends none at all
    // cannot be recorded so.
    if (keepsRaw_ && !writer_ && ++framesWithoutRaw_ >= kFramesWithoutRaw) {
      const SharedImage& shown = PictureOf(frame, format_);
      PostStop(RefusalText(container_,
                           shown ? VideoFormat{.size = shown->Size(), .format = shown->Format()} : VideoFormat{}));
    }
    return;
  }
  const VideoFormat video{.size = QSize(picture->Width(), picture->Height()),
                          .format = picture->Format(),
                          .frameRate = frameRate_,
                          .bitratePercent = bitratePercent_};
  // The picture on the screen when the recording began may have come before its size or depth changed. The frames
  // decide: a file that has taken none yet is made again for them.
  if (writer_ && !tookFrame_ && (video.size != opened_.size || video.format != opened_.format)) {
    const QString failure = writer_->Finish();
    writer_.reset();
    if (!failure.isEmpty()) return PostStop(failure);
  }
  if (!writer_) {
    QString error;
    writer_ = sink_.open(container_, path_, video, error);
    if (!writer_) return PostStop(error);
    opened_ = video;
  }
  if (!limiter_->Admit(now_())) return PostStop({});
  const auto size = static_cast<int64_t>(picture->Bytes().size());
  if (pendingBytes_ > 0 && pendingBytes_ + size > sink_.maxPendingBytes) {
    limiter_->Unadmit();
    ++dropped_;
    return;
  }
  pending_.push_back(picture);
  tookFrame_ = true;
  pendingBytes_ += size;
  queued_.notify_all();
  if (limits_.frames > 0 && limiter_->Frames() >= limits_.frames) PostStop({});
}

void Recorder::PostStop(const QString& failure) {
  // Called with the lock held. The user-interface thread finishes the file.
  stopPosted_ = true;
  if (failure_.isEmpty()) failure_ = failure;
  QMetaObject::invokeMethod(
      this, [this] { Stop(); }, Qt::QueuedConnection);
}

void Recorder::Write(const std::stop_token& stop) {
  std::unique_lock lock(mutex_);
  while (true) {
    queued_.wait(lock, stop, [this] { return !pending_.empty(); });
    if (pending_.empty()) return;
    const SharedImage picture = std::move(pending_.front());
    pending_.pop_front();
    lock.unlock();
    QString failure;
    // Thrown out of this thread, an exception would end the program, and every picture not yet saved with it. What
    // the encoder or the file system throws ends the recording as a failure to write would, and says why.
    try {
      failure = writer_->Append(*picture);
    } catch (...) {
      failure = FileStatus::FromCurrentException().Text();
    }
    lock.lock();
    pendingBytes_ -= static_cast<int64_t>(picture->Bytes().size());
    if (failure.isEmpty()) {
      ++written_;
      continue;
    }
    // The file keeps what it has; what waits is given up, as the disk takes no more.
    pending_.clear();
    pendingBytes_ = 0;
    // A stop already on its way, such as the frame limit's, must still tell of it.
    if (failure_.isEmpty()) {
      failure_ = Tr("ids_caprecordfailed", failure);
      writeFailure_ = failure;
    }
    if (!stopPosted_) PostStop(failure_);
  }
}

void Recorder::Check() {
  bool timeUp = false;
  bool tookFrame = false;
  {
    const std::scoped_lock lock(mutex_);
    timeUp = limiter_ && limiter_->TimeIsUp(now_());
    tookFrame = tookFrame_;
  }
  if (timeUp) return Stop();
  // A folder that was removed or a medium that was pulled out must not swallow the rest of the night unnoticed. Until
  // the first frame is taken, the file may be made again for it, so only its folder counts.
  const bool vanished = tookFrame ? OutputVanished(path_, fileSeen_) : !QFileInfo(path_).absoluteDir().exists();
  if (vanished) return Stop(Tr("ids_capnofolder", QFileInfo(path_).absolutePath()));
  emit Progress(StatusText());
}

void Recorder::Stop(const QString& reason) {
  if (!running_) return;
  running_ = false;
  timer_.stop();
  for (const QMetaObject::Connection& connection : connections_) disconnect(connection);
  // Letting go of the hook waits for a frame that is being written, so the lock is taken only afterwards.
  hook_.reset();
  // The writer empties the queue before it ends, so every frame that was counted is in the file.
  thread_.request_stop();
  queued_.notify_all();
  thread_ = {};
  QString message;
  int64_t frames = 0;
  {
    const std::scoped_lock lock(mutex_);
    // Without a frame to make the file of, there is no file.
    const QString finish = writer_ ? writer_->Finish() : Tr("ids_capnopicture");
    // Counted once it is finished: a file that the disk cut short holds fewer frames than were handed to it.
    frames = writer_ ? writer_->Frames() : 0;
    // A file that the failure left without a frame it can play is not there, or holds none that a player finds.
    if (!writeFailure_.isEmpty() && frames == 0) failure_ = Tr("ids_caprecordlost", writeFailure_);
    // Why the recording ended comes first; a file that then could not be finished is told as well, once there was
    // one, unless that is what ended it.
    const QString why = !failure_.isEmpty() ? failure_ : reason;
    const bool toldAlready = finish.isEmpty() || !writer_ || why.contains(finish);
    message = why.isEmpty() ? finish : toldAlready ? why : why + "\n\n" + finish;
    writer_.reset();
  }
  // What the writer's thread made and let go stays in its heap.
  GiveFreeMemoryBack();
  if (recordsRaw_) session_.Source().SetSendsRaw(false);
  session_.SetActivity(Activity::Recording, false);
  emit Finished(path_, frames, dropped_, message);
}

}  // namespace skylarq::capture
