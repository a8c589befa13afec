#include "viewer/capture/recorder.h"

#include <QFileInfo>

#include "viewer/libs/langpak/langpak.h"

namespace skylarq::capture {
namespace {

constexpr int kCheckMilliseconds = 250;

const SharedImage& PictureOf(const kavrel::Frame& frame, kavrel::CaptureFormat format) { return frame.In(format); }

}  // namespace

Recorder::Recorder(LiveSession& session, QString path, int container, RecordLimits limits, Now now)
    : session_(session), path_(std::move(path)), container_(container), limits_(limits), now_(std::move(now)) {
  timer_.setInterval(kCheckMilliseconds);
  connect(&timer_, &QTimer::timeout, this, &Recorder::Check);
}

Recorder::~Recorder() { Stop(); }

QString Recorder::Start() {
  format_ = session_.GetCaptureFormat();
  const SharedImage& picture = PictureOf(session_.CurrentFrame(), format_);
  if (!picture) return Tr("ids_capnopicture");
  const VideoFormat video{.size = QSize(picture->Width(), picture->Height()),
                          .format = picture->Format(),
                          .frameRate = session_.FrameRate() > 0 ? session_.FrameRate() : 25};
  QString error;
  writer_ = CreateVideoWriter(container_, path_, video, error);
  if (!writer_) return error;
  limiter_.emplace(limits_, now_());
  running_ = true;
  session_.SetActivity(Activity::Recording, true);
  hook_ = session_.AddFrameHook(HookStage::Capture, [this](kavrel::Frame& frame) { OnFrame(frame); });
  connections_ = {
      connect(&session_, &LiveSession::GeometryAboutToChange, this, [this] { Stop(Tr("ids_capsizechanged")); }),
      connect(&session_, &LiveSession::AboutToStop, this, [this] { Stop(Tr("ids_capsourcegone")); }),
      connect(&session_, &LiveSession::Failed, this, [this] { Stop(Tr("ids_capsourcegone")); }),
  };
  timer_.start();
  return {};
}

void Recorder::OnFrame(kavrel::Frame& frame) {
  const std::scoped_lock lock(mutex_);
  if (!writer_ || stopPosted_) return;
  const SharedImage& picture = PictureOf(frame, format_);
  QString reason;
  if (!picture) {
    return;
  } else if (!limiter_->Admit(now_())) {
    reason = {};
  } else if (QString failure = writer_->Append(*picture); !failure.isEmpty()) {
    limiter_->Unadmit();
    reason = Tr("ids_caprecordfailed", failure);
  } else if (limits_.frames <= 0 || limiter_->Frames() < limits_.frames) {
    return;
  }
  // The frame limit is reached, or the file cannot take more: the user-interface thread finishes the file.
  stopPosted_ = true;
  failure_ = reason;
  QMetaObject::invokeMethod(
      this, [this] { Stop(); }, Qt::QueuedConnection);
}

void Recorder::Check() {
  bool timeUp = false;
  {
    const std::scoped_lock lock(mutex_);
    timeUp = limiter_ && limiter_->TimeIsUp(now_());
  }
  if (timeUp) return Stop();
  // A folder that was removed or a medium that was pulled out must not swallow the rest of the night unnoticed.
  if (!QFileInfo::exists(path_)) Stop(Tr("ids_capnofolder", QFileInfo(path_).absolutePath()));
}

int64_t Recorder::Frames() const {
  const std::scoped_lock lock(mutex_);
  return writer_ ? writer_->Frames() : 0;
}

void Recorder::Stop(const QString& reason) {
  if (!running_) return;
  running_ = false;
  timer_.stop();
  for (const QMetaObject::Connection& connection : connections_) disconnect(connection);
  // Letting go of the hook waits for a frame that is being written, so the lock is taken only afterwards.
  hook_.reset();
  QString message;
  int64_t frames = 0;
  {
    const std::scoped_lock lock(mutex_);
    frames = writer_->Frames();
    const QString finish = writer_->Finish();
    message = !failure_.isEmpty() ? failure_ : !reason.isEmpty() ? reason : finish;
    writer_.reset();
  }
  session_.SetActivity(Activity::Recording, false);
  emit Finished(path_, frames, message);
}

}  // namespace skylarq::capture
