#pragma once

#include "viewer/view/live_window.h"

namespace skylarq {

/// The cameras that there are, and the one source that is running. Features reach it as `shell.Service<LiveVideo>()`.
class LiveVideo : public QObject {
  Q_OBJECT

 public:
  explicit LiveVideo(Shell& shell);
  ~LiveVideo() override;

  // The camera list.

  void AddProvider(kavrel::SourceProvider provider);
  const QList<kavrel::DeviceInfo>& Devices() const { return devices_; }
  /// Whether the first search has ended.
  bool HasSearched() const { return searched_; }
  /// Lists the cameras again in the background. It happens by itself at start-up and when devices come and go.
  void EnumerateCameras();

  // Opening. Each shows the live window at once, starts the source in the background and reports a failure itself.

  /// Takes the place of a video file. While a camera is running, it only brings that one's window to the front.
  void OpenCamera(const kavrel::DeviceInfo& device);
  /// These do nothing while there is a live window.
  void OpenVideoFile(const QString& path);
  void OpenStream(const QString& url);
  /// False when a guard refused.
  bool Close();
  /// Asked before the user closes the live window; false keeps it open. A source that fails does not ask.
  void AddCloseGuard(std::function<bool()> mayClose) { closeGuards_.push_back(std::move(mayClose)); }

  // What is running.

  /// Null unless a source is running.
  LiveSession* Session() const { return session_.get(); }
  /// It is there from the moment of opening, before the session.
  LiveWindow* Window() const { return window_; }
  /// What the window is for; `CameraKind::None` without one.
  const kavrel::DeviceInfo& CurrentDevice() const { return device_; }

 signals:
  /// The list differs from the last one, or the first search has ended.
  void DevicesChanged();
  /// The source is running, and `Session` and `Window` are there.
  void Started(skylarq::LiveSession* session);
  /// The source is closed and `Session` is null. `LiveSession::AboutToStop` came first, while it could still be used.
  void Stopped();

 private:
  using Open = std::function<kavrel::OpenResult(const kavrel::DeviceInfo&)>;

  void Begin(const kavrel::DeviceInfo& device, FrameKind kind, Open open);
  void OnOpened(kavrel::OpenResult opened);
  void Fail(HRESULT reason, bool wasRunning);
  void OnWindowClosing(DocumentWindow* window);
  bool MayClose() const;

  Shell& shell_;
  std::vector<kavrel::SourceProvider> providers_;
  QList<kavrel::DeviceInfo> devices_;
  bool searched_ = false;
  bool searching_ = false;
  bool searchAgain_ = false;

  std::vector<std::function<bool()>> closeGuards_;
  kavrel::DeviceInfo device_;
  LiveWindow* window_ = nullptr;
  std::unique_ptr<LiveSession> session_;
  bool failing_ = false;
  bool failPending_ = false;
};

}  // namespace skylarq
