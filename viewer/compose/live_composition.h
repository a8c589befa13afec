#pragma once

#include <QObject>
#include <QPointer>
#include <atomic>
#include <functional>
#include <memory>

#include "viewer/base/settings.h"
#include "viewer/document/frame_hooks.h"
#include "viewer/document/image_document.h"
#include "viewer/document/live_session.h"
#include "viewer/view/status_field.h"

namespace skylarq {

class DocumentWindow;
class ImageWindow;
class LiveCanvas;
class LiveFrameOverlay;
class LiveInset;
class Shell;

/// A composition of the live camera's frames into a window of its own, which shows the picture as it grows. Stopping,
/// or closing the camera, leaves that window as an ordinary still that is yet to be saved.
class LiveComposition : public QObject {
  Q_OBJECT

 public:
  /// Hands a composed picture over, from any thread, with what the window's quality field is to show of it.
  using Sink = std::function<void(SharedImage picture, StatusValue quality)>;
  /// What composes: it takes a frame, or drops it when it is busy, and says false then. `owner` keeps it, and letting
  /// go of it waits for the frame it is composing.
  struct Engine {
    std::shared_ptr<void> owner;
    std::function<bool(SharedImage frame)> offer;
  };
  using MakeEngine = std::function<Engine(Sink sink)>;

  /// `section` holds the composition's settings; `name` is the text key of its windows' names, each followed by the
  /// window's number. The window opens at once on the camera's current frame; with `inset` it shows the live video in
  /// a corner while it composes.
  LiveComposition(Shell& shell, FrameKind kind, Activity activity, const QString& section, const char* name,
                  bool inset = false);
  ~LiveComposition() override;

  bool On() const { return engine_.owner != nullptr; }
  /// While frozen, frames are not composed and the picture holds.
  bool Frozen() const { return *frozen_; }
  void SetFrozen(bool frozen) { *frozen_ = frozen; }

  void Start(LiveSession& session, const MakeEngine& make);
  void Stop();

  /// The window's document, null until the first picture has come.
  DocumentPtr Document() const { return document_.lock(); }
  /// Whether it runs in `window`.
  bool RunsIn(const DocumentWindow* window) const;
  /// Whether `window` is one that a run opened: it stays the composition's window once the run has stopped.
  bool IsOwnWindow(const DocumentWindow* window) const;
  /// The live video's inset while it composes; null without one.
  const std::shared_ptr<LiveInset>& Inset() const { return inset_; }

 protected:
  /// The window has opened on the first picture.
  virtual void Opened(ImageWindow& /*window*/) {}
  /// A picture came for the open window, or null when the composition shows its picture its own way.
  virtual void Update(ImageWindow* window, ImageDocument& document, const SharedImage& picture);
  /// The frames offered have been handed over: the picture that the window is to keep, or null for the last shown.
  virtual SharedImage Finished(ImageWindow* /*window*/) { return nullptr; }
  /// Whether the window keeps the picture it shows when `Finished` gives none; else it closes.
  virtual bool KeepsShownPicture() const { return true; }
  /// What shows the live frames as they come, if anything.
  virtual std::shared_ptr<LiveFrameOverlay> FrameOverlay() const;
  /// How large the window opens on a frame of `frame` size: by default it fits the frame.
  virtual QSize OpeningExtent(QSize frame) const { return frame; }
  /// The grey level of the picture that the window opens on before the camera's first frame: by default black.
  virtual uint8_t OpeningLevel() const { return 0; }

  Shell& GetShell() const { return shell_; }
  /// Stops, and leaves the window and its document alone: the window is going, and keeps nothing.
  void StopForClosing();
  /// Asks whether to save `running`, the document of `window`, before the window closes, while no frame is taken:
  /// Cancel goes on composing and keeps the window, No stops and lets the window go unsaved, Yes stops and saves.
  /// Whether the window may close.
  bool AskBeforeClosing(ImageWindow& window, const DocumentPtr& running);

 private:
  void Show(SharedImage picture, const StatusValue& quality, unsigned run);

  Shell& shell_;
  const FrameKind kind_;
  const Activity activity_;
  const bool withInset_;
  std::shared_ptr<LiveInset> inset_;
  Engine engine_;
  FrameHookHandle hook_;
  QPointer<LiveSession> session_;
  QMetaObject::Connection stopping_;
  std::weak_ptr<ImageDocument> document_;
  QPointer<DocumentWindow> window_;
  QList<QPointer<DocumentWindow>> ownWindows_;  ///< those of every run that are still open
  std::shared_ptr<std::atomic<bool>> frozen_ = std::make_shared<std::atomic<bool>>(false);
  const Setting<int> keepsCalibration_;  ///< non-zero: the picture takes the live video's calibration
  const char* const name_;
  double resolution_ = 0;  ///< of the live video when the run started
  QString magnificationName_;
  bool monochrome_ = false;  ///< the camera of the run has no colour filter
  unsigned run_ = 0;         ///< counts the starts, so that a picture of an earlier run opens no window
  unsigned windows_ = 0;     ///< counts the windows opened, which are named by it
};

/// From any thread: stops `live` on the user-interface thread and warns with the text of `key`, unless it has gone or
/// stopped meanwhile. The picture so far stays.
void StopAfterFailure(const QPointer<LiveComposition>& live, const char* key);

/// Whether the active window is the live camera's: the commands of the live compositions then act on it alone.
bool LiveWindowInFront(const Shell& shell);
/// The camera whose window is active, when a live composition may start on it: it takes the frames as they come, so
/// not while the camera does `other` already, nor while it records, broadcasts or waits for a still.
LiveSession* LiveCameraInFront(Shell& shell, Activity other);

/// Live focus stacking: the picture grows sharper as the focus steps through the specimen.
class LiveFocusStacking : public LiveComposition {
  Q_OBJECT

 public:
  explicit LiveFocusStacking(Shell& shell)
      : LiveComposition(shell, FrameKind::LiveEdf, Activity::Edf, "Edf", "ids_edfname", true) {}

 protected:
  void Opened(ImageWindow& window) override;
};

/// Live stitching: the picture grows wider as the stage moves. While it runs, the window scrolls over the picture's
/// extent and shows only what is in view, read from the stitcher.
class LiveStitching : public LiveComposition {
  Q_OBJECT

 public:
  explicit LiveStitching(Shell& shell);
  ~LiveStitching() override;

  /// A new canvas for the run that starts.
  std::shared_ptr<LiveCanvas> NewCanvas();
  const std::shared_ptr<LiveCanvas>& Canvas() const { return canvas_; }

 protected:
  void Opened(ImageWindow& window) override;
  void Update(ImageWindow* window, ImageDocument& document, const SharedImage& picture) override;
  SharedImage Finished(ImageWindow* window) override;
  /// Until a frame is placed it shows the frame it opened on, which is no panorama.
  bool KeepsShownPicture() const override { return false; }
  std::shared_ptr<LiveFrameOverlay> FrameOverlay() const override;
  /// Room for the panorama to grow by a frame or so before the view must zoom out.
  QSize OpeningExtent(QSize frame) const override { return 2 * frame; }
  /// Before the camera's first frame, the canvas as no frame has covered it yet.
  uint8_t OpeningLevel() const override;

 private:
  std::shared_ptr<LiveCanvas> canvas_;
  QPoint followed_;  ///< the frame's place when the view last followed it
};

}  // namespace skylarq
