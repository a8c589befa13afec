#include "viewer/view/live_video.h"

#include <QApplication>
#include <QFileInfo>
#include <QTimer>
#include <QUrl>
#include <optional>

#include "viewer/base/jobs.h"
#include "viewer/libs/kavrel/video_source.h"
#include "viewer/libs/langpak/langpak.h"
#include "viewer/view/shell.h"
#include "viewer/widgets/messages.h"

namespace skylarq {
namespace {

using kavrel::CameraKind;

/// In the id of a network camera that was found but cannot be reached.
const QString kUnreachableMark = "(!)";

/// How often a failed camera looks whether the dialog that keeps it open has closed.
constexpr int kDialogPollMs = 100;

}  // namespace

LiveVideo::LiveVideo(Shell& shell) : shell_(shell) {
  connect(&shell, &Shell::Started, this, &LiveVideo::EnumerateCameras);
  connect(&shell, &Shell::DevicesChanged, this, &LiveVideo::EnumerateCameras);
  connect(&shell, &Shell::WindowClosing, this, &LiveVideo::OnWindowClosing);
}

LiveVideo::~LiveVideo() = default;

void LiveVideo::AddProvider(kavrel::SourceProvider provider) { providers_.push_back(std::move(provider)); }

void LiveVideo::EnumerateCameras() {
  searchAgain_ = searching_;
  if (std::exchange(searching_, true)) return;

  const auto search = [providers = providers_] {
    QList<kavrel::DeviceInfo> found;
    for (const kavrel::SourceProvider& provider : providers) found << provider.enumerate();
    return std::optional(found);
  };
  RunInBackground(this, search, [this](std::optional<QList<kavrel::DeviceInfo>> found) {
    searching_ = false;
    if (searchAgain_) EnumerateCameras();
    // A search that threw found nothing for sure: the cameras known stay listed, the one that runs among them.
    if (!found) found = devices_;
    if (std::exchange(searched_, true) && *found == devices_) return;
    devices_ = std::move(*found);
    emit DevicesChanged();
  });
}

void LiveVideo::OpenCamera(const kavrel::DeviceInfo& device) {
  if (window_ && device_.kind != CameraKind::File) return shell_.ActivateWindow(*window_);
  if (device.kind == CameraKind::Network && device.id.contains(kUnreachableMark)) return;
  const auto provider = std::ranges::find(providers_, device.kind, &kavrel::SourceProvider::kind);
  if (provider != providers_.end() && Close()) Begin(device, FrameKind::Live, provider->open);
}

void LiveVideo::OpenVideoFile(const QString& path) {
  Begin({CameraKind::File, QFileInfo(path).fileName(), path}, FrameKind::Playback, kavrel::OpenVideoFile);
}

void LiveVideo::OpenStream(const QString& url) {
  // The name is shown, so it must not hold the password.
  const QString name = QUrl(url).toDisplayString(QUrl::RemoveUserInfo);
  Begin({CameraKind::File, name.isEmpty() ? url.section('@', -1) : name, url}, FrameKind::Live,
        [](const kavrel::DeviceInfo& stream) { return kavrel::OpenVideoStream(stream, Oem().rtpOverRtsp); });
}

void LiveVideo::Begin(const kavrel::DeviceInfo& device, FrameKind kind, Open open) {
  if (window_) return;
  auto window = std::make_unique<LiveWindow>(shell_, device, kind);
  window->mayClose = [this] { return MayClose(); };
  device_ = device;
  window_ = window.get();
  shell_.AddWindow(std::move(window));

  // If the window is closed meanwhile, the source is dropped with the result.
  RunInBackground(
      window_,
      [open = std::move(open), device = device_] {
        // A source that threw as it opened did not open, and is told as one that failed.
        try {
          return open(device);
        } catch (...) {
          return kavrel::OpenResult{};
        }
      },
      [this, window = window_](kavrel::OpenResult opened) {
        if (window == window_) OnOpened(std::move(opened));
      });
}

void LiveVideo::OnOpened(kavrel::OpenResult opened) {
  if (!opened.source) return Fail(opened.failure, false);
  auto session = std::make_unique<LiveSession>(std::move(opened.source));
  if (const HRESULT result = session->Start(); result < 0) {
    session.reset();
    return Fail(result, false);
  }
  session_ = std::move(session);
  connect(session_.get(), &LiveSession::Failed, this, [this](HRESULT reason) { Fail(reason, true); });
  window_->Attach(*session_);
  emit Started(session_.get());
}

void LiveVideo::Fail(HRESULT reason, bool wasRunning) {
  // A dialog may be open over the camera's window or its settings; the code that opened it waits below on the stack
  // and uses the camera again when it returns. The camera is closed once that code has finished.
  if (QApplication::activeModalWidget()) {
    if (!std::exchange(failPending_, true)) {
      QTimer::singleShot(kDialogPollMs, this, [this, reason, wasRunning] {
        failPending_ = false;
        if (session_ || !wasRunning) Fail(reason, wasRunning);
      });
    }
    return;
  }
  const bool isFile = window_->Document()->Kind() == FrameKind::Playback;
  QString text = VideoFailure{isFile ? device_.id : device_.name, isFile, reason}.Text();
  if (wasRunning && reason == kavrel::kDisconnected) {
    text = device_.kind == CameraKind::File ? Tr("ids_streamended", device_.name) : Tr("ids_unplugged", device_.name);
  }

  failing_ = true;
  Close();
  failing_ = false;
  EnumerateCameras();
  // The box runs an event loop, which must not be inside a signal of the session or the window that has just gone.
  QMetaObject::invokeMethod(
      this, [text] { ShowWarning(text); }, Qt::QueuedConnection);
}

bool LiveVideo::Close() { return !window_ || shell_.CloseWindow(*window_); }

bool LiveVideo::MayClose() const {
  return failing_ || !session_ || std::ranges::all_of(closeGuards_, [](const auto& mayClose) { return mayClose(); });
}

void LiveVideo::OnWindowClosing(DocumentWindow* window) {
  if (window != window_) return;
  const bool wasRunning = session_ != nullptr;
  if (wasRunning) session_->Stop();
  session_.reset();
  window_ = nullptr;
  device_ = {};
  if (wasRunning) emit Stopped();
}

}  // namespace skylarq
