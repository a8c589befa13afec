#include "viewer/compose/live_composition.h"

#include <QCoreApplication>

#include "viewer/view/document_window.h"
#include "viewer/view/live_video.h"
#include "viewer/view/shell.h"

namespace skylarq {

LiveSession* LiveCameraInFront(Shell& shell, Activity other) {
  const DocumentWindow* window = shell.ActiveWindow();
  if (!window || window->Kind() != WindowKind::Video) return nullptr;
  LiveSession* session = shell.Service<LiveVideo>().Session();
  return session && !session->IsDoing(other) ? session : nullptr;
}

LiveComposition::LiveComposition(Shell& shell, FrameKind kind, Activity activity)
    : shell_(shell), kind_(kind), activity_(activity) {}

LiveComposition::~LiveComposition() {
  // The hook goes first, so that no frame reaches the engine while it ends.
  hook_.reset();
  engine_ = {};
}

void LiveComposition::Start(LiveSession& session, const MakeEngine& make) {
  Stop();
  const unsigned run = ++run_;
  *frozen_ = false;
  engine_ = make([this, run](SharedImage picture, StatusValue quality) {
    QMetaObject::invokeMethod(
        this, [this, picture = std::move(picture), quality = std::move(quality), run] { Show(picture, quality, run); },
        Qt::QueuedConnection);
  });
  // The hook only hands the frame over; the engine drops it when it is busy.
  hook_ = session.AddFrameHook(HookStage::Camera, [offer = engine_.offer, frozen = frozen_](kavrel::Frame& frame) {
    if (!*frozen && frame.image) offer(frame.image);
  });
  session_ = &session;
  session.SetActivity(activity_, true);
  stopping_ = connect(&session, &LiveSession::AboutToStop, this, &LiveComposition::Stop);
}

void LiveComposition::Stop() {
  if (!On()) return;
  // Letting go of the hook waits for a frame that is being handed over; the engine then composes its last one.
  hook_.reset();
  engine_ = {};
  disconnect(stopping_);
  if (session_) session_->SetActivity(activity_, false);
  session_.clear();
  // Pictures still on their way belong to this run, and may show; the window then becomes a still to be saved.
  QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
  if (const DocumentPtr document = document_.lock()) {
    document->SetKind(FrameKind::Image);
    document->SetModified(true);
  }
  if (window_) window_->SetStatus(StatusField::Quality, {});
  document_.reset();
  window_.clear();
}

void LiveComposition::Show(SharedImage picture, const StatusValue& quality, unsigned run) {
  if (run != run_ || !picture) return;
  if (const DocumentPtr document = document_.lock()) {
    if (document->Kind() != kind_) return;
    document->ShowImage(std::move(picture));
    if (window_) window_->SetStatus(StatusField::Quality, quality);
    return;
  }
  if (!On()) return;
  DocumentWindow* window = shell_.OpenImageWindow({.image = std::move(picture), .captured = true, .kind = kind_});
  if (!window) return Stop();
  document_ = window->Document();
  window_ = window;
  window->SetStatus(StatusField::Quality, quality);
  // Closing the window ends the composition.
  connect(window, &QObject::destroyed, this, [this, run] {
    if (run == run_) Stop();
  });
}

}  // namespace skylarq
