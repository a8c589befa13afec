#pragma once

#include <QObject>
#include <QPointer>
#include <atomic>
#include <memory>

#include "viewer/document/frame_hooks.h"
#include "viewer/document/image_document.h"
#include "viewer/libs/pixwerk/live_focus.h"

namespace skylarq {

class LiveSession;
class Shell;

/// Focus stacking of the live camera into a window of its own, which shows the picture as it grows sharper. Stopping,
/// or closing the camera, leaves that window as an ordinary still that is yet to be saved.
class LiveFocusStacking : public QObject {
  Q_OBJECT

 public:
  explicit LiveFocusStacking(Shell& shell);
  ~LiveFocusStacking() override;

  bool On() const { return engine_ != nullptr; }
  /// While frozen, frames are not fused and the picture holds.
  bool Frozen() const { return *frozen_; }
  void SetFrozen(bool frozen) { *frozen_ = frozen; }

  void Start(LiveSession& session, pixwerk::LiveFocusMethod method);
  void Stop();

  /// The window's document, null until the first picture has come.
  DocumentPtr Document() const { return document_.lock(); }

 private:
  void Show(SharedImage fused, unsigned run);

  Shell& shell_;
  std::unique_ptr<pixwerk::LiveFocusStack> engine_;
  FrameHookHandle hook_;
  QPointer<LiveSession> session_;
  QMetaObject::Connection stopping_;
  std::weak_ptr<ImageDocument> document_;
  std::shared_ptr<std::atomic<bool>> frozen_ = std::make_shared<std::atomic<bool>>(false);
  unsigned run_ = 0;  ///< counts the starts, so that a picture of an earlier run opens no window
};

}  // namespace skylarq
